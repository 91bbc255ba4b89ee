// Internal team chat between users signed in in separate browsers: direct
// messages arriving live, typing, read receipts and read state after a
// reload; a topic renamed and deleted for all by its creator; a private topic
// that outsiders never see; removal, the rejoin request and the only member's
// leaving; the smallest window; a dropped socket that loses nothing.

import { test, type Browser, type BrowserContext, type Page } from '@playwright/test';
import { ADMIN, MANAGER, expect, freshPlatformForEachTest, pageErrors, signIn, sim, simOrigin, SLOW_TEST_MS } from './session';

const AGENT = { email: 'agent@demo.quillmere.test', password: 'demo-agent-1' };

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the internal chat behaves the same in both modes');
});
freshPlatformForEachTest();

// Each user's browser context is closed after its test, so no signed-in page keeps running into the next ones.
const contexts: BrowserContext[] = [];
test.afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});

async function openAs(browser: Browser, user: { email: string; password: string }): Promise<{ page: Page; errors: string[] }> {
  const context = await browser.newContext();
  contexts.push(context);
  const page = await context.newPage();
  const errors = pageErrors(page);
  await signIn(page, user);
  await page.goto('/#/chat-internal');
  await expect(page.getByTestId('internal-sidebar')).toBeVisible();
  await expect(page.getByTestId('teammate-row').first()).toBeVisible();
  return { page, errors };
}

const teammate = (page: Page, name: string) => page.getByTestId('teammate-row').filter({ hasText: name });
const topic = (page: Page, name: string) => page.getByTestId('topic-row').filter({ hasText: name });
const composer = (page: Page) => page.getByRole('textbox', { name: 'Message', exact: true });

test('a direct message arrives live, shows typing and unread, and its bubble turns read when opened', async ({ browser }) => {
  test.setTimeout(SLOW_TEST_MS);
  const a = await openAs(browser, MANAGER);
  const b = await openAs(browser, AGENT);

  await teammate(a.page, 'Aggie Brennan').click();
  await expect(a.page.getByTestId('internal-title')).toHaveText('Aggie Brennan');
  await composer(a.page).fill('Are the returns sorted?');
  await expect(teammate(b.page, 'Milo Okafor').getByTestId('teammate-typing')).toBeVisible();
  await composer(a.page).press('Enter');
  await expect(composer(a.page)).toHaveValue('');

  const row = teammate(b.page, 'Milo Okafor');
  await expect(row.getByTestId('unread-badge')).toHaveText('1');
  await expect(b.page.getByTestId('nav-forum').locator('.q-badge')).toHaveText('1');
  await expect(b.page.getByText('Milo Okafor: Are the returns sorted?')).toBeVisible();
  // The title counts every unread message: the customers' and this one.
  const customers = Number((await b.page.getByTestId('nav-chat_bubble').locator('.q-badge').textContent()) ?? '0');
  await expect.poll(() => b.page.title(), { timeout: 10_000 }).toContain(`(${customers + 1})`);

  const bubble = a.page.getByTestId('chatMessagesList').getByText('Are the returns sorted?');
  await expect(bubble).toBeVisible();
  await row.click();
  await expect(b.page.getByTestId('chatMessagesList').getByText('Are the returns sorted?')).toBeVisible();
  await expect(row.getByTestId('unread-badge')).toHaveCount(0);
  await expect(a.page.getByTestId('status-mark').last()).toHaveAttribute('data-status', 'read');

  // Read in this browser: still read after a reload, whatever the platform reports.
  await b.page.reload();
  await expect(teammate(b.page, 'Milo Okafor')).toBeVisible();
  await expect(teammate(b.page, 'Milo Okafor').getByTestId('unread-badge')).toHaveCount(0);

  // The creator renames a topic, then deletes it for everyone; the member sees both.
  await a.page.getByTestId('create-topic').click();
  const form = a.page.getByTestId('topic-form-dialog');
  await form.getByRole('textbox', { name: 'Topic Name' }).fill('Returns desk');
  await form.getByTestId('topic-invitee').filter({ hasText: 'Aggie Brennan' }).click();
  await form.getByTestId('topic-submit').click();
  await expect(a.page.getByTestId('internal-title')).toHaveText('Returns desk');
  await expect(topic(b.page, 'Returns desk')).toBeVisible();
  await a.page.getByTestId('topic-options').click();
  await a.page.getByTestId('topic-edit').click();
  await form.getByRole('textbox', { name: 'Topic Name' }).fill('Returns & refunds');
  await form.getByRole('textbox', { name: 'Channel Description (Optional)' }).fill('Daily triage');
  await form.getByTestId('topic-submit').click();
  await expect(a.page.getByText('Group Topic updated successfully')).toBeVisible();
  await expect(a.page.getByTestId('internal-title')).toHaveText('Returns & refunds');
  await expect(a.page.getByTestId('internal-subtitle')).toHaveText('Daily triage');
  await expect(topic(b.page, 'Returns & refunds')).toBeVisible();
  await a.page.getByTestId('topic-options').click();
  await a.page.getByTestId('topic-delete').click();
  await a.page.getByTestId('confirm-delete-all').click();
  await expect(a.page.getByText('Group Topic deleted successfully')).toBeVisible();
  await expect(topic(a.page, 'Returns & refunds')).toHaveCount(0);
  await expect(b.page.getByText('Milo Okafor deleted the topic "Returns & refunds".')).toBeVisible();
  await expect(topic(b.page, 'Returns & refunds')).toHaveCount(0);
  expect([...a.errors, ...b.errors]).toEqual([]);
});

test('a private topic stays hidden from outsiders; removal, rejoin request and the only member leaving', async ({ browser, request }) => {
  test.setTimeout(SLOW_TEST_MS * 2);
  const admin = await openAs(browser, ADMIN);
  const member = await openAs(browser, MANAGER);
  const outsider = await openAs(browser, AGENT);
  const name = 'R&D #1 50% <img src=x onerror="window.__xss=1">';

  await admin.page.getByTestId('create-topic').click();
  const form = admin.page.getByTestId('topic-form-dialog');
  await form.getByRole('textbox', { name: 'Topic Name' }).fill(name);
  await form.getByRole('textbox', { name: 'Channel Description (Optional)' }).fill('Plans & <b>secrets</b>');
  await form.getByTestId('topic-private').click();
  await form.getByTestId('topic-invitee').filter({ hasText: 'Milo Okafor' }).click();
  await form.getByRole('textbox', { name: 'Initial Message (Optional)' }).fill('Welcome aboard <img src=x onerror="window.__xss=2"><script>window.__xss=3</script>');
  await form.getByTestId('topic-submit').click();
  await expect(admin.page.getByTestId('internal-title')).toHaveText(name);
  await expect(admin.page.getByTestId('internal-subtitle')).toHaveText('Plans & <b>secrets</b>');

  // The member hears of it live and reads the first message.
  await expect(topic(member.page, name)).toBeVisible();
  await topic(member.page, name).click();
  await expect(member.page.getByTestId('chatMessagesList').getByText('Welcome aboard')).toBeVisible();
  const topicId = await member.page.getByTestId('topic-row').filter({ hasText: name }).getAttribute('data-id');
  expect(topicId).toBeTruthy();

  // The outsider never sees it, also when a frame of it is pushed to them directly.
  const outsiderId = (await outsider.page.evaluate(() => new URLSearchParams(location.hash.split('?')[1] ?? '').get('id'))) ?? '';
  void outsiderId;
  await sim(request, '/__sim/push', {
    to: AGENT.email,
    frame: { c: topicId, i: 'leak-1', b: 'Secret launch date', oc: 'it', t: topicId, s: 'someone', is_group: true, private: true, gr: [] },
  });
  await sim(request, '/__sim/push', { to: AGENT.email, frame: { c: topicId, i: 'leak-2', b: 'Second secret', oc: 'it', t: topicId, s: 'someone', gr: ['x1', 'x2'] } });
  await expect(outsider.page.getByTestId('topic-row').first()).toBeVisible();
  await expect(outsider.page.getByText('R&D #1 50%')).toHaveCount(0);
  await expect(outsider.page.getByText('Secret launch date')).toHaveCount(0);
  await expect(outsider.page.getByTestId('nav-forum').locator('.q-badge')).toHaveCount(0);

  // The administrator removes the member, who is told and can ask to rejoin.
  await admin.page.getByTestId('member-menu').click();
  await admin.page.getByTestId('member-option').filter({ hasText: 'Milo Okafor' }).locator('.q-checkbox').click();
  await admin.page.keyboard.press('Escape');
  const removedRow = member.page.getByTestId('removed-topic-row').filter({ hasText: name });
  await expect(removedRow).toBeVisible();
  await expect(topic(member.page, name)).toHaveCount(0);
  await removedRow.click();
  await member.page.getByTestId('confirm-rejoin').click();
  await expect(admin.page.getByTestId('chatMessagesList').getByText(/^Milo( Okafor)? has requested to re-join this topic\.$/)).toBeVisible();

  // Now the only member: leaving asks to delete the topic instead.
  await admin.page.getByTestId('topic-options').click();
  await admin.page.getByTestId('topic-leave').click();
  await expect(admin.page.getByText('You are the only member of')).toBeVisible();
  await admin.page.getByTestId('confirm-delete-topic').click();
  await expect(admin.page.getByText('Topic and all messages have been deleted.')).toBeVisible();
  await expect(topic(admin.page, name)).toHaveCount(0);

  for (const p of [admin.page, member.page, outsider.page]) expect(await p.evaluate(() => (window as { __xss?: number }).__xss)).toBeUndefined();
  expect([...admin.errors, ...member.errors, ...outsider.errors]).toEqual([]);
});

test('with the socket down the text stays in the box, and is sent and stored once the socket is back', async ({ browser, request }) => {
  test.setTimeout(SLOW_TEST_MS);
  const a = await openAs(browser, MANAGER);
  // The desktop window's smallest size: the list or the conversation, with a way back.
  await a.page.setViewportSize({ width: 420, height: 600 });
  await teammate(a.page, 'Theo Marchetti').click();
  await expect(a.page.getByTestId('internal-title')).toHaveText('Theo Marchetti');
  await expect(a.page.getByTestId('internal-sidebar')).toBeHidden();
  await a.page.getByTestId('internal-back').click();
  await expect(a.page.getByTestId('internal-sidebar')).toBeVisible();
  await expect(a.page.getByTestId('internal-header')).toBeHidden();
  // Wide again: the rail (with its connection mark) is back beside the conversation.
  await a.page.setViewportSize({ width: 1280, height: 720 });
  await teammate(a.page, 'Theo Marchetti').click();
  await expect(a.page.getByTestId('internal-title')).toHaveText('Theo Marchetti');

  await sim(request, '/__sim/down');
  await sim(request, '/__sim/drop-sockets');
  await expect(a.page.getByTestId('connection-chip')).toBeVisible();
  await composer(a.page).fill('Can you cover Saturday?');
  await composer(a.page).press('Enter');
  await expect(a.page.getByText('Message not sent: the connection is down. Your text is still in the box.')).toBeVisible();
  await expect(composer(a.page)).toHaveValue('Can you cover Saturday?');

  await sim(request, '/__sim/up');
  await expect(a.page.getByTestId('connection-chip')).toBeHidden({ timeout: 60_000 });
  await composer(a.page).press('Enter');
  await expect(a.page.getByTestId('chatMessagesList').getByText('Can you cover Saturday?')).toBeVisible();
  await expect.poll(async () => {
    const res = await request.get(`${simOrigin}/__sim/internal-chat?c=${await a.page.evaluate(() => new URLSearchParams(location.hash.split('?')[1] ?? '').get('id'))}`);
    return ((await res.json()) as { messages: { b: string }[] }).messages.map((m) => m.b);
  }).toContain('Can you cover Saturday?');
  expect(a.errors).toEqual([]);
});
