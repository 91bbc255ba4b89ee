// The chat page while its list is reloaded and its socket comes and goes:
// the open conversation, the text being typed and the kept drafts stay through
// a Status change; a reload that fails offline keeps the list; a reconnect
// reads again what was missed; a network that swallows the session check
// does not stop reconnection. Also the small openings of the page: the
// contact's other channels in the header and "newContactId" in the address.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, expect, freshPlatformForEachTest, pageErrors, sim, simOrigin } from './session';
import { box, bubbleWith, inbound, openConversation, signIn, simGet } from './composeSteps';

interface Row {
  id: string;
  c: string;
  n: string;
  x: string;
  ds?: number;
}

/** Conversations of one status the administrator sees, newest first, as the platform lists them. */
async function listed(request: APIRequestContext, ds: number): Promise<Row[]> {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(`${simOrigin}/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=${ds}`, { headers: { 'x-session-token': token } });
  return (await res.json()).result;
}

const row = (page: Page, id: string) => page.getByTestId(`conversation-row-${id}`);
const rowsIn = (page: Page) => page.getByTestId('conversation-list').locator('.conv-row');
const boxValue = (page: Page) => box(page).inputValue();

async function chooseStatus(page: Page, label: string): Promise<void> {
  await page.getByTestId('filter-status').click();
  await page.getByRole('menuitem').or(page.locator('.q-menu .q-item')).filter({ hasText: new RegExp(`^\\s*${label}\\s*$`) }).click();
}

/** Whether the page's realtime socket is open. */
const socketOpen = (page: Page) =>
  page.waitForFunction(() => (window as unknown as { __QUILLMERE_WS__?: WebSocket | null }).__QUILLMERE_WS__?.readyState === 1, undefined, { timeout: 45_000 });

freshPlatformForEachTest();

test('a Status change while typing keeps the text, the open thread and the drafts of other conversations', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the reload and the socket work the same in both modes; CI time is limited');
  test.setTimeout(150_000);
  const errors = pageErrors(page);
  const [a, b] = await listed(request, 1);
  const closed = await listed(request, 4);
  expect(closed.length).toBeGreaterThan(0);

  await openConversation(page, b.id);
  // The composer brings the snippets with it, before any "/" is typed.
  await expect
    .poll(async () => (await simGet<{ requests: unknown[] }>(request, '/__sim/requests?path=/proc/canned')).requests.length)
    .toBeGreaterThan(0);
  await box(page).fill('A draft kept for later');
  await row(page, a.id).click();
  await expect(page.getByTestId('conversation-name')).toHaveText(a.n);
  await expect(box(page)).toHaveValue('');
  await box(page).fill('Half of a reply being typed');

  // The Closed page is held back: meanwhile the open conversation stays listed
  // and open (the other open rows are hidden by the Status filter at once).
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  let asked = false;
  await page.route(
    (url) => url.searchParams.get('a') === 'listchat' && url.searchParams.get('ds') === '4',
    async (route) => {
      asked = true;
      await gate;
      await route.continue();
    },
  );
  await chooseStatus(page, 'Closed');
  await expect.poll(() => asked).toBe(true);
  await expect(row(page, a.id)).toHaveClass(/conv-row--selected/);
  await expect(page.getByTestId('select-conversation')).toHaveCount(0);
  await expect(page.getByTestId('conversation-name')).toHaveText(a.n);
  expect(await boxValue(page)).toBe('Half of a reply being typed');

  release();
  await expect(row(page, closed[0].id)).toBeVisible({ timeout: 30_000 });
  // The open conversation is not closed, yet it stays listed and open, and so does its text.
  await expect(row(page, a.id)).toHaveClass(/conv-row--selected/);
  await expect(row(page, b.id)).toHaveCount(0);
  await expect(page.getByTestId('conversation-name')).toHaveText(a.n);
  await expect(box(page)).toHaveValue('Half of a reply being typed');

  await chooseStatus(page, 'Open');
  await row(page, b.id).click();
  await expect(page.getByTestId('conversation-name')).toHaveText(b.n);
  await expect(box(page)).toHaveValue('A draft kept for later');
  await row(page, a.id).click();
  await expect(box(page)).toHaveValue('Half of a reply being typed');
  expect(errors).toEqual([]);
});

test('a reload that fails offline keeps the list and the open conversation', async ({ page, request }) => {
  test.setTimeout(120_000);
  const [a] = await listed(request, 1);
  await openConversation(page, a.id);
  await box(page).fill('Still here');
  const shown = await rowsIn(page).count();
  expect(shown).toBeGreaterThan(1);

  await sim(request, '/__sim/down');
  const failed = page.waitForEvent('requestfailed', (r) => r.url().includes('a=listchat') && r.url().includes('ds=0'));
  await chooseStatus(page, 'All Statuses');
  await failed;
  await expect(page.getByTestId('filter-status')).toContainText('All Statuses');
  await expect(rowsIn(page)).toHaveCount(shown);
  await expect(page.getByText('No conversations match your filters')).toHaveCount(0);
  await expect(row(page, a.id)).toHaveClass(/conv-row--selected/);
  await expect(page.getByTestId('conversation-name')).toHaveText(a.n);
  await expect(box(page)).toHaveValue('Still here');
});

test('after a reconnect the open thread and the list show a message that came while the socket was down', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the reload and the socket work the same in both modes; CI time is limited');
  test.setTimeout(150_000);
  const [a] = await listed(request, 1);
  await openConversation(page, a.id);
  await socketOpen(page);

  await sim(request, '/__sim/down');
  const text = 'Written while your connection was down';
  await inbound(request, { conversation: a.id, text });
  await sim(request, '/__sim/up');

  await socketOpen(page);
  await expect(bubbleWith(page, text)).toBeVisible({ timeout: 30_000 });
  await expect(row(page, a.id)).toContainText(text);
});

test('a session check swallowed by a silent network gives up in time, and reconnection goes on', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the reload and the socket work the same in both modes; CI time is limited');
  test.setTimeout(150_000);
  await signIn(page);
  await socketOpen(page);
  // Requests still in flight when the network goes silent are held for good and
  // take the browser's few connections to the platform: let the page finish
  // opening its conversation first.
  await page.waitForLoadState('networkidle');

  // The check after the close is taken and never answered; the client gives
  // up on it and tries the socket again, which the silent network holds too.
  // Whether the check reaches the platform or waits in the browser behind the
  // other requests the silence holds (six to a host over HTTP/1.1), it never
  // gets an answer: what counts is that it was asked.
  const check = page.waitForRequest((r) => new URL(r.url()).pathname === '/proc2/amiloggedin', { timeout: 30_000 });
  await sim(request, '/__sim/down', { blackhole: true });
  type Health = { held: { requests: number; sockets: number } };
  await check;
  await expect.poll(async () => (await simGet<Health>(request, '/__sim/health')).held.sockets, { timeout: 60_000 }).toBeGreaterThan(0);

  await sim(request, '/__sim/up');
  await socketOpen(page);
});

test('the header switches between the contact\'s conversations; newContactId opens the new-conversation dialog', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the reload and the socket work the same in both modes; CI time is limited');
  test.setTimeout(120_000);
  const open = await listed(request, 1);
  const byContact = new Map<string, Row[]>();
  for (const r of open) if (r.x) byContact.set(r.x, [...(byContact.get(r.x) ?? []), r]);
  const pair = [...byContact.values()].find((rows) => rows.length > 1);
  expect(pair, 'a demo contact with two conversations').toBeTruthy();
  const [newest, other] = pair!;

  // Opened through the address: its row may be far down the list, outside what is drawn.
  await signIn(page);
  await page.goto(`/#/chat?id=${other.id}`);
  await expect(page.getByTestId('conversation-name')).toHaveText(other.n);
  await page.getByTestId('contact-channels').click();
  const choices = page.getByTestId('contact-channel');
  await expect(choices).toHaveCount(2);
  await expect(choices.first()).toContainText('(Recent)');
  const channel = (await choices.first().locator('.q-item__label').first().innerText()).replace('(Recent)', '').trim();
  await choices.first().click();
  await expect(page).toHaveURL(new RegExp(`id=${newest.id}`));
  await expect(page.getByTestId('contact-channels')).toContainText(channel);

  await page.goto(`/#/chat?newContactId=${newest.x}`);
  await expect(page.getByTestId('new-chat-dialog')).toBeVisible();
});
