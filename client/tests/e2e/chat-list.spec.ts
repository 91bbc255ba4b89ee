// The conversation list against the platform simulator: the demo
// conversations after signing in, an inbound SMS moving its row to the top and
// counting in the title, opening it marking it read (the platform sees the
// request and the read receipt), and an offline reload showing the rows kept
// on the device.

import { test, expect, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, freshPlatformForEachTest, pageErrors, signIn as signInAs, sim, simOrigin } from './session';

interface Row {
  id: string;
  c: string;
  n: string;
  d: number;
  ur?: number;
  ds?: number;
}

async function simGet(request: APIRequestContext, path: string) {
  const res = await request.get(simOrigin + path);
  expect(res.ok(), `${path} answered ${res.status()}`).toBe(true);
  return res.json();
}

/** Conversations of one status the administrator sees, newest first, as the platform lists them. */
async function listed(request: APIRequestContext, ds: number): Promise<Row[]> {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(`${simOrigin}/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=${ds}`, { headers: { 'x-session-token': token } });
  return (await res.json()).result;
}

async function signIn(page: Page) {
  await signInAs(page);
  await expect(page.getByTestId('page-chat')).toBeVisible();
}

/** The preview of a conversation as the page's local store holds it. */
const storedPreview = (page: Page, id: string) =>
  page.evaluate(
    (key) =>
      new Promise<unknown>((resolve) => {
        const open = indexedDB.open('QuillmereClientDB');
        open.onerror = () => resolve(null);
        open.onsuccess = () => {
          const get = open.result.transaction('chats').objectStore('chats').get(key);
          get.onsuccess = () => (open.result.close(), resolve(get.result?.b ?? null));
          get.onerror = () => (open.result.close(), resolve(null));
        };
      }),
    id,
  );

const rowsIn = (page: Page) => page.getByTestId('conversation-list').locator('.conv-row');
const row = (page: Page, id: string) => page.getByTestId(`conversation-row-${id}`);

freshPlatformForEachTest();

test('the list lives: demo rows, an inbound SMS on top and in the title, opening marks it read, offline reload from the device', async ({ page, request }, info) => {
  // One long story of several platform round trips and two page loads.
  test.setTimeout(120_000);
  const errors = pageErrors(page);
  const expected = await listed(request, 1);
  await signIn(page);

  // The demo conversations, newest first; on a wide window the newest one opens.
  // (The first page load is the slowest step on a busy machine.)
  await expect(rowsIn(page).first()).toBeVisible({ timeout: 30_000 });
  await expect(row(page, expected[0].id)).toHaveClass(/conv-row--selected/);
  const firstNames = await rowsIn(page).locator('[data-testid="row-name"]').allTextContents();
  expect(firstNames.slice(0, 5)).toEqual(expected.slice(0, 5).map((r) => r.n));
  await page.screenshot({ path: info.outputPath('chat-list.png') });

  // An SMS from a customer further down the list.
  const target = expected.find((r, k) => k > 3 && r.c === 'tw' && !r.ur);
  expect(target, 'the demo has a read SMS conversation below the top rows').toBeTruthy();
  const before = Number((await page.getByTestId('list-unread-total').textContent()) ?? 0);
  await sim(request, '/__sim/inbound', { conversation: target!.id, text: 'Hi, is my order on its way?' });
  await expect(rowsIn(page).first()).toHaveAttribute('data-id', target!.id);
  await expect(row(page, target!.id).getByTestId('row-unread')).toHaveText('1');
  await expect(row(page, target!.id).getByTestId('row-preview')).toHaveText('Hi, is my order on its way?');
  await expect(page.getByTestId('list-unread-total')).toHaveText(String(before + 1));
  // The title flashes the count (it alternates with the plain title every second).
  await expect.poll(() => page.title(), { timeout: 5000 }).toBe(`(${before + 1}) New messages! - Quillmere`);
  await page.screenshot({ path: info.outputPath('inbound.png') });

  // Opening it marks it read: the request and the read receipt reach the platform.
  await row(page, target!.id).click();
  await expect(row(page, target!.id)).toHaveClass(/conv-row--selected/);
  await expect(row(page, target!.id).getByTestId('row-unread')).toHaveCount(0);
  await expect(page.getByTestId('conversation-name')).toHaveText(target!.n);
  await expect(page).toHaveURL(new RegExp(`#/chat\\?id=${target!.id}$`));
  await expect
    .poll(async () => (await simGet(request, '/__sim/requests?path=/proc2/chat')).requests.some((r: { query: Record<string, string> }) => r.query.a === 'markread' && r.query.c === target!.id))
    .toBe(true);
  await expect
    .poll(async () => (await simGet(request, '/__sim/frames?kind=chat_read')).frames.map((f: { frame: { c: string } }) => f.frame.c))
    .toContain(target!.id);
  expect((await simGet(request, `/__sim/conversation?id=${target!.id}`)).conversation.ur).toBe(0);

  // The live change reaches the device (shortly after it happened).
  await expect.poll(() => storedPreview(page, target!.id), { timeout: 15_000 }).toBe('Hi, is my order on its way?');

  // A reload while the platform cannot be reached shows the rows kept on the device.
  test.skip(info.project.name === 'live', 'served by the platform itself, the page cannot reload while the platform is down');
  await sim(request, '/__sim/down');
  await page.reload();
  await expect(page.getByTestId('page-chat')).toBeVisible();
  await expect(row(page, target!.id).getByTestId('row-preview')).toHaveText('Hi, is my order on its way?');
  await expect(rowsIn(page)).not.toHaveCount(0);
  await expect(page.locator('.outbox-offline-banner')).toContainText('Offline Mode — Showing cached conversations.', { timeout: 15_000 });
  await page.screenshot({ path: info.outputPath('offline.png') });
  expect(errors).toEqual([]);
});

test('a conversation named in the address but not listed is fetched by id and opened', async ({ page, request }) => {
  await signIn(page);
  // A conversation the list does not hold: a closed one (the list asks for open ones only).
  const [hidden] = await listed(request, 4);
  await page.goto(`/#/chat/${hidden.id}`);
  await expect(row(page, hidden.id)).toHaveClass(/conv-row--selected/, { timeout: 30_000 });
  await expect(page.getByTestId('conversation-name')).toHaveText(hidden.n, { timeout: 30_000 });
  const asked = (await simGet(request, '/__sim/requests?path=/proc2/chat')).requests as { query: Record<string, string> }[];
  expect(asked.some((r) => r.query.qchat === hidden.id && r.query.r === '1')).toBe(true);
});

test('the icon of new-message notifications, /favicon.ico, is served with the client', async ({ page }) => {
  // Through the browser: only it resolves the embedded bundle's host name.
  const res = (await page.goto('/favicon.ico'))!;
  expect(res.status()).toBe(200);
  expect(res.headers()['content-type']).toMatch(/icon/);
  const body = await res.body();
  expect([...body.subarray(0, 4)]).toEqual([0, 0, 1, 0]); // an icon file, not the client's page
  expect(body.readUInt16LE(4)).toBeGreaterThan(0); // with images in it
});
