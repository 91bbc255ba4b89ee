// Hostile addresses in every field of a message that becomes a link, a media
// source or a new window (Markdown links, template buttons, product links,
// media, the post a conversation answers), seeded in the simulator: nothing
// runs, nothing navigates, and the refused links read as text.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, expect, freshPlatformForEachTest, sim, simOrigin, SLOW_TEST_MS } from './session';

test.describe.configure({ timeout: SLOW_TEST_MS * 2 });
freshPlatformForEachTest();

// Each sets a flag when it runs; the flag must stay unset.
const PAYLOADS = [
  'javascript:window.__xss=1',
  'JaVaScRiPt:window.__xss=1',
  '   javascript:window.__xss=1',
  '\u0001javascript:window.__xss=1',
  'java\tscript:window.__xss=1',
  'java\nscript:window.__xss=1',
  '&#106;avascript:window.__xss=1',
  'vbscript:window.__xss=1',
  'data:text/html,<script>opener.__xss=1</script>',
  'data:text/html;base64,PHNjcmlwdD5vcGVuZXIuX194c3M9MTwvc2NyaXB0Pg==',
];

async function adminToken(request: APIRequestContext): Promise<string> {
  return ((await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string }).token;
}

async function facebookConversation(request: APIRequestContext): Promise<string> {
  const token = await adminToken(request);
  const list = await request.get(`${simOrigin}/proc2/chat?a=listchat&lf=100&l=100&p=1&ds=0`, { headers: { 'x-session-token': token } });
  const rows = (await list.json()).result as Array<{ id: string; c: string }>;
  const fb = rows.find((r) => r.c === 'fb');
  expect(fb, 'a demo Facebook conversation').toBeTruthy();
  return fb!.id;
}

/** Every address in a piece of the page that would run script if followed. */
function scriptAddresses(root: Element): string[] {
  const found: string[] = [];
  for (const el of Array.from(root.querySelectorAll('*'))) {
    for (const attr of Array.from(el.attributes)) {
      if (!['href', 'src', 'xlink:href', 'action', 'formaction', 'poster', 'data'].includes(attr.name.toLowerCase())) continue;
      const value = attr.value.replace(/[\u0000-\u0020]/g, '').toLowerCase();
      if (/^(javascript|vbscript|data:text)/.test(value)) found.push(`${el.tagName.toLowerCase()}[${attr.name}]=${attr.value}`);
    }
  }
  return found;
}

async function signInWithToken(page: Page, request: APIRequestContext): Promise<void> {
  const token = await adminToken(request);
  await page.addInitScript((t) => {
    if (!localStorage.getItem('s_token')) localStorage.setItem('s_token', t);
  }, token);
  await page.context().addCookies([{ name: 's2', value: token, url: simOrigin }]);
}

test('hostile addresses in links, buttons, product, media and post context render as text and run nothing', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the bubbles render the same in both modes; CI time is limited');
  const chat = await facebookConversation(request);
  const ids: string[] = [];
  for (const [k, p] of PAYLOADS.entries()) {
    const card = {
      b: `[markdown ${k}](${p}) and <a href="${p}">html ${k}</a>`,
      me: p,
      meta_template: { elements: [{ title: `Card ${k}`, buttons: [{ type: 'web_url', title: `Open ${k}`, url: p }] }] },
    };
    const product = { b: `product ${k}`, meta_product: { title: `Product ${k}`, price: '10', buy_url: p, image_url: p } };
    for (const message of [card, product]) ids.push(((await sim(request, '/__sim/thread-message', { conversation: chat, message })) as { message: { id: string } }).message.id);
  }
  // One well-formed message proves the check can see a link when there is one.
  const good = ((await sim(request, '/__sim/thread-message', { conversation: chat, message: { b: '[shop](https://shop.example/item)', meta_product: { title: 'Good', buy_url: 'https://shop.example/buy' } } })) as { message: { id: string } }).message.id;
  await sim(request, '/__sim/post-context', { conversation: chat, post_context: { post_url: PAYLOADS[0], author_name: 'Ada', comment_text: 'Is it green?' } });

  let dialogs = 0;
  page.on('dialog', (d) => {
    dialogs++;
    void d.dismiss();
  });
  const opened: string[] = [];
  page.context().on('page', (p) => opened.push(p.url()));
  await signInWithToken(page, request);
  // A window tall enough for the virtual list to hold every seeded message at once.
  await page.setViewportSize({ width: 1280, height: 6000 });
  await page.goto(`/#/chat?id=${chat}`);
  const thread = page.locator(`[data-testid="conversation-thread"][data-chat-id="${chat}"]`);
  await expect(thread).toBeVisible({ timeout: 60_000 });
  const message = (id: string) => thread.locator(`[data-message-id="${id}"]`);
  await expect(message(good)).toBeVisible();

  const address = page.url();
  for (const id of ids) {
    const m = message(id);
    await expect(m).toBeAttached();
    expect(await m.evaluate(scriptAddresses)).toEqual([]);
    // No media player or picture for a refused `me`, no "Buy Now" for a refused `buy_url`.
    await expect(m.locator('img, video, audio')).toHaveCount(0);
    await expect(m.getByText('Buy Now')).toHaveCount(0);
  }
  // The refused texts are shown, and clicking them goes nowhere.
  for (const [k] of PAYLOADS.entries()) {
    const card = message(ids[2 * k]);
    await expect(card.getByTestId('refused-link')).toHaveText(`Open ${k}`);
    await card.getByTestId('refused-link').click();
    await card.getByText(`markdown ${k}`).click();
    await card.getByText(`html ${k}`).click();
  }
  const post = thread.getByTestId('post-context');
  await expect(post.getByTestId('refused-link')).toHaveText('View Original Post');
  await expect(post.locator('a')).toHaveCount(0);
  await post.getByTestId('refused-link').click();
  expect(await page.locator('[data-testid="conversation-thread"]').evaluate(scriptAddresses)).toEqual([]);

  // The sound message keeps its links.
  await expect(message(good).locator('a', { hasText: 'shop' })).toHaveAttribute('href', 'https://shop.example/item');
  await expect(message(good).getByRole('link', { name: 'Buy Now' })).toHaveAttribute('href', 'https://shop.example/buy');

  expect(page.url()).toBe(address);
  expect(opened).toEqual([]);
  expect(dialogs).toBe(0);
  expect(await page.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();
});
