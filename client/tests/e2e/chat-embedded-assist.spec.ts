// The assistant's streamed answer and an attachment upload in the embedded
// bundle, where the page comes from another origin and the request layer
// carries fetch and XMLHttpRequest across to the platform. The live project
// runs the same flows in chat-assist.spec.ts and chat-attachments.spec.ts.

import { test, type Route } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, sim, simOrigin, SLOW_TEST_MS } from './session';
import { box, inbound, openConversation, simGet, storedReplies } from './composeSteps';

freshPlatformForEachTest();
test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'embedded', 'the live project runs these flows in chat-assist and chat-attachments');
  test.setTimeout(2 * SLOW_TEST_MS);
});

test('polishing streams into reply cards, "Stop" closes a slow stream, and a PDF uploads with progress to its real id', async ({ page, request }) => {
  const errors = pageErrors(page);
  const id = await inbound(request, { channel: 'tw', handle: '+14155550186', text: 'Can you send the price list?' });
  await openConversation(page, id);
  expect(new URL(page.url()).origin).not.toBe(simOrigin);

  // A streamed answer read as it arrives.
  await box(page).fill('sure  i will send it tomorow');
  await page.getByTestId('composer-more').click();
  await page.getByTestId('menu-polish').click();
  const cards = page.getByTestId('ai-reply-card');
  await expect(cards).toHaveCount(2);
  await expect(cards.first().getByTestId('ai-reply-text')).toHaveText('Sure I will send it tomorow.');

  // A slow one, stopped after its first words: the platform sees the stream closed.
  await sim(request, '/__sim/assistant', { chunkDelayMs: 400 });
  await page.getByTestId('ai-quick-summarize').click();
  const answer = page.getByTestId('ai-answer').nth(1);
  await expect(answer).toContainText('Summary');
  await page.getByTestId('ai-stop').click();
  await expect(page.getByTestId('ai-stop')).toHaveCount(0);
  await expect.poll(async () => ((await (await request.get(`${simOrigin}/__sim/assistant`)).json()) as { aborted: number }).aborted).toBe(1);
  await expect(answer).not.toContainText('Contact:');
  await sim(request, '/__sim/assistant', { chunkDelayMs: 0 });

  // A PDF: its bubble shows progress while the upload is held, then takes the platform's id.
  await box(page).fill('');
  await page.getByTestId('uploader').setInputFiles([{ name: 'Price list.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n') }]);
  await expect(page.getByTestId('staged-file')).toHaveCount(1);
  const held: Route[] = [];
  await page.route('**/upload-convo/', (route) => void held.push(route));
  await box(page).fill('Here is the price list');
  await page.getByTestId('composer-send').click();
  await expect.poll(() => held.length).toBe(1);
  const bubble = page.getByTestId('thread-message').filter({ hasText: 'Here is the price list' });
  await expect(bubble).toHaveAttribute('data-message-id', /^tmp-/);
  await expect(bubble.getByTestId('upload-progress')).toBeVisible();
  await held[0].continue();
  await page.unroute('**/upload-convo/');
  await expect(page.locator('[data-testid="thread-message"][data-message-id^="tmp-"]')).toHaveCount(0, { timeout: 30_000 });
  await expect(bubble).toHaveAttribute('data-message-id', /^[0-9a-f]{24}$/);
  const { uploads } = await simGet<{ uploads: Array<{ name: string; type: string; conversation: string }> }>(request, '/__sim/uploads');
  expect(uploads).toEqual([expect.objectContaining({ name: 'Price list.pdf', type: 'application/pdf', conversation: id })]);
  const sent = await storedReplies(request, id);
  expect(sent.map((r) => r.b)).toEqual(['Here is the price list']);
  expect(errors).toEqual([]);
});
