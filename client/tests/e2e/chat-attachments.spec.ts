// Attachments and voice notes against the simulator: files picked and
// dropped, staged, sent with their bubbles and progress, a refused upload
// with Retry, and a voice note recorded from Chromium's fake microphone.

import { test, type Page, type Route } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, sim, simOrigin, SLOW_TEST_MS } from './session';
import { box, inbound, openConversation, simGet, storedReplies } from './composeSteps';

freshPlatformForEachTest();
test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the upload path is the same in both browser modes');
  test.setTimeout(SLOW_TEST_MS);
});

/** Picks files made in the page itself (a large file need not cross from the test). */
async function pickInPage(page: Page, name: string, type: string, size: number): Promise<void> {
  await page.getByTestId('uploader').evaluate(
    (input: HTMLInputElement, [n, t, s]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(s as number)], n as string, { type: t as string }));
      input.files = dt.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    },
    [name, type, size] as const,
  );
}

interface Upload {
  url: string;
  name: string;
  type: string;
  size: number;
  conversation: string;
  isVoiceNote: boolean;
  head: string;
}
const uploads = async (request: Parameters<typeof simGet>[0]) => (await simGet<{ uploads: Upload[] }>(request, '/__sim/uploads')).uploads;

const PDF = Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n');

/**
 * Picks a PDF and a noisy PNG photo (noise keeps it large), both made in the page at run
 * time, so megabytes need not cross from the test; resolves to the photo's size in bytes.
 */
async function pickPdfAndPhoto(page: Page, pdfName: string, width: number, height: number): Promise<number> {
  return page.getByTestId('uploader').evaluate(
    async (input: HTMLInputElement, [name, w, h]) => {
      const c = document.createElement('canvas');
      c.width = w as number;
      c.height = h as number;
      const ctx = c.getContext('2d')!;
      const img = ctx.createImageData(c.width, c.height);
      let seed = 7;
      for (let i = 0; i < img.data.length; i += 4) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        img.data[i] = seed & 255;
        img.data[i + 1] = (seed >> 8) & 255;
        img.data[i + 2] = (seed >> 16) & 255;
        img.data[i + 3] = 255;
      }
      ctx.putImageData(img, 0, 0);
      const png = await new Promise<Blob>((r) => c.toBlob((b) => r(b!), 'image/png'));
      const dt = new DataTransfer();
      dt.items.add(new File(['%PDF-1.4\n%%EOF\n'], name as string, { type: 'application/pdf' }));
      dt.items.add(new File([png], 'jacket.png', { type: 'image/png' }));
      input.files = dt.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      return png.size;
    },
    [pdfName, width, height] as const,
  );
}

const bubbles = (page: Page) => page.getByTestId('thread-message');

test('a picked photo and PDF are staged, sent with progress on their bubbles, and land under real ids', async ({ page, request }, info) => {
  const errors = pageErrors(page);
  const id = await inbound(request, { channel: 'tw', handle: '+14155550123', text: 'Can you send me the catalogue and a photo?' });
  await openConversation(page, id);
  test.setTimeout(3 * SLOW_TEST_MS);
  const photoBytes = await pickPdfAndPhoto(page, 'Каталог 2025 📎.pdf', 2400, 1200);
  expect(photoBytes).toBeGreaterThan(3_000_000);
  const staged = page.getByTestId('staged-file');
  await expect(staged).toHaveCount(2);
  await expect(staged.first()).toContainText('Каталог 2025 📎.pdf');
  await expect(staged.first()).toContainText('B');
  await expect(staged.nth(1).locator('img')).toBeVisible();
  // An unsupported file is refused with a notice and not staged.
  await page.getByTestId('uploader').setInputFiles([{ name: 'tool.exe', mimeType: 'application/x-msdownload', buffer: Buffer.from('MZ') }]);
  await expect(page.getByText('Unsupported file type: tool.exe')).toBeVisible();
  await expect(staged).toHaveCount(2);
  await page.screenshot({ path: info.outputPath('staged.png') });

  // The uploads are held until both bubbles have been seen on their way.
  const held: Route[] = [];
  await page.route('**/upload-convo/', (route) => void held.push(route));
  await box(page).fill('Here you go');
  await page.getByTestId('composer-send').click();
  await expect(staged).toHaveCount(0);
  // The photo is compressed first; on a loaded machine that takes a while.
  await expect.poll(() => held.length, { timeout: 90_000 }).toBe(2);
  const pdfBubble = bubbles(page).filter({ hasText: 'Here you go' });
  await expect(pdfBubble).toHaveAttribute('data-message-id', /^tmp-[A-Za-z0-9]{28}$/);
  await expect(page.getByTestId('upload-progress')).toHaveCount(2);
  await page.screenshot({ path: info.outputPath('uploading.png') });
  for (const route of held) await route.continue();
  await page.unroute('**/upload-convo/');

  await expect(page.locator('[data-testid="thread-message"][data-message-id^="tmp-"]')).toHaveCount(0, { timeout: 30_000 });
  await expect(page.getByTestId('upload-progress')).toHaveCount(0);
  const sent = await storedReplies(request, id);
  expect(sent).toHaveLength(2);
  expect(sent[0].b).toBe('Here you go');

  const stored = await uploads(request);
  expect(stored.map((u) => [u.name, u.type])).toEqual([
    ['Каталог 2025 📎.pdf', 'application/pdf'],
    ['jacket.jpg', 'image/jpeg'],
  ]);
  const jpeg = stored[1];
  expect(jpeg.head.startsWith('ffd8ff')).toBe(true);
  expect(jpeg.size).toBeLessThanOrEqual(819_200);
  const size = await page.evaluate(async (url) => {
    const bmp = await createImageBitmap(await (await fetch(url)).blob());
    return [bmp.width, bmp.height];
  }, simOrigin + jpeg.url);
  expect(size).toEqual([1600, 800]);
  // The thread shows the uploaded picture and the document card.
  await expect(page.getByTestId('document-card').filter({ hasText: 'Каталог 2025 📎.pdf' })).toBeVisible();
  await expect(page.locator(`[data-testid="image-media"][src$="jacket.jpg"]`)).toBeVisible();
  await page.screenshot({ path: info.outputPath('sent.png') });
  expect(errors).toEqual([]);
});

test('a refused upload keeps the file with Retry; a 30 MB file is refused at staging', async ({ page, request }) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550124', text: 'Where is my invoice?' });
  await openConversation(page, id);

  await pickInPage(page, 'huge.pdf', 'application/pdf', 30 * 1024 * 1024);
  await expect(page.getByText('File exceeds 25MB limit: huge.pdf')).toBeVisible();
  await expect(page.getByTestId('staged-file')).toHaveCount(0);

  await sim(request, '/__sim/attachments', { refuseNext: 'too-large' });
  await page.getByTestId('uploader').setInputFiles([{ name: 'invoice.pdf', mimeType: 'application/pdf', buffer: PDF }]);
  await box(page).fill('Your invoice');
  await page.getByTestId('composer-send').click();
  const failed = bubbles(page).filter({ hasText: 'Failed to upload invoice.pdf. Error: File too large (25MB max)' });
  await expect(failed).toBeVisible();
  await expect(failed.getByTestId('message-not-sent')).toBeVisible();
  expect(await storedReplies(request, id)).toHaveLength(0);

  await failed.getByTestId('message-retry').click();
  await expect(failed).toHaveCount(0);
  const sent = bubbles(page).filter({ hasText: 'Your invoice' });
  await expect(sent).toHaveAttribute('data-message-id', /^(?!tmp-)/);
  await expect(sent.getByTestId('document-card')).toBeVisible();
  const replies = await storedReplies(request, id);
  expect(replies.map((r) => r.b)).toEqual(['Your invoice']);

  // An answer of 200 without `ok` is a failure too, not a picture left as if sent.
  await sim(request, '/__sim/attachments', { refuseNext: 'no-ok' });
  await page.getByTestId('uploader').setInputFiles([{ name: 'second.pdf', mimeType: 'application/pdf', buffer: PDF }]);
  await page.getByTestId('composer-send').click();
  await expect(bubbles(page).filter({ hasText: 'Failed to upload second.pdf. Error: The platform did not accept the file' })).toBeVisible();
  expect(await storedReplies(request, id)).toHaveLength(1);
});

test('a file dropped on the thread is staged', async ({ page, request }) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550125', text: 'Photo please' });
  await openConversation(page, id);
  const transfer = await page.evaluateHandle(() => {
    const dt = new DataTransfer();
    dt.items.add(new File(['%PDF-1.4'], 'dropped.pdf', { type: 'application/pdf' }));
    return dt;
  });
  const target = page.getByTestId('thread-message').first();
  await target.dispatchEvent('dragenter', { dataTransfer: transfer });
  await expect(page.getByTestId('drop-zone')).toContainText('Drop files here to attach');
  await target.dispatchEvent('drop', { dataTransfer: transfer });
  await expect(page.getByTestId('drop-zone')).toHaveCount(0);
  await expect(page.getByTestId('staged-file')).toContainText('dropped.pdf');
  await page.getByTestId('staged-remove').click();
  await expect(page.getByTestId('staged-file')).toHaveCount(0);
});
