// The conversation header and side panel against the simulator: binding a
// web-chat visitor to a contact, editing the profile, closing, transfer with
// the assistant down, the journal and its assistant, the escalation banner,
// resolving with a survey, and deleting down to an empty list. One sign-in
// walks the whole story.

import { test, type Page } from '@playwright/test';
import { SLOW_TEST_MS, expect, pageErrors, sim, simOrigin } from './session';
import { openConversation, signIn } from './composeSteps';

const VISITOR_CHAT = '68e0e080302e76b1c543eda1';
const MAYA = '68bfeb00baeca80ba6208373';
const OLIVIA_CHAT = '68cd1978b2bc83affd9c3d95';
const OLIVIA = '683972005c75ab2b4176c22a';
const LIAM_CHAT = '68da41b75b13490b6d81cf74';
const INBOX_MAIN = '6769250059c17686b0eff5a7';
const THEO = '675fea801956002d4c82c800';
const HANA_CHAT = '68d4d9e9d452937009f061d2';
const NOAH_RCS_CHAT = '68cd1a0057df5e8b426e953d';
const xss = (page: Page) => page.evaluate(() => (window as unknown as { __xss?: number }).__xss);

const notice = (page: Page, text: string) => page.locator('.q-notification').filter({ hasText: text });
const field = (page: Page, label: string) => page.getByTestId('contact-profile').getByRole('textbox', { name: label, exact: true });
// The simulator's own records, read from the test process.
const simGet = async (path: string) => {
  const res = await fetch(simOrigin + path);
  return res.ok ? ((await res.json()) as Record<string, unknown>) : null;
};
const simRow = async (_page: Page, id: string) => ((await simGet(`/__sim/conversation?id=${id}`))?.conversation as Record<string, unknown> | undefined) ?? null;

test.describe.serial('conversation header and side panel', () => {
  test.describe.configure({ timeout: SLOW_TEST_MS });
  let page: Page;
  let errors: string[];

  test.beforeAll(async ({ browser, request }, info) => {
    test.skip(info.project.name !== 'live', 'the panel behaves the same from the bundle');
    await sim(request, '/__sim/up');
    await sim(request, '/__sim/reset');
    page = await browser.newPage({ viewport: { width: 1500, height: 900 } });
    errors = pageErrors(page);
  });
  test.afterAll(async () => {
    await page?.close();
  });

  test('a web-chat "Visitor" with an e-mail handle is bound to the contact with that address', async () => {
    await signIn(page);
    // An older conversation may be outside the drawn part of the list: it is opened by its address.
    await page.goto(`/#/chat?id=${VISITOR_CHAT}`);
    await expect(page.getByTestId('conversation-name')).toHaveText('Visitor');
    await expect(page.getByTestId('conversation-handle')).toHaveText('maya.lindgren@example.com');
    await expect(field(page, 'First Name')).toHaveValue('Maya');
  });

  test('a profile edit is written whole, "&" and "#" included', async () => {
    await field(page, 'Company').fill('Bolts & Nuts #2');
    await field(page, 'Company').blur();
    await expect
      .poll(async () => ((await simGet(`/__sim/contact?id=${MAYA}`))?.contact as Record<string, unknown> | undefined)?.cp)
      .toBe('Bolts & Nuts #2');
  });

  test('closing updates the row at once and keeps it listed under Open while selected', async () => {
    await openConversation(page, OLIVIA_CHAT, true);
    await page.getByTestId('status-closed').click();
    await expect(page.getByTestId('status-closed')).toHaveAttribute('aria-pressed', 'true');
    await expect.poll(async () => (await simRow(page, OLIVIA_CHAT))?.ds).toBe(4);
    await expect(page.getByTestId(`conversation-row-${OLIVIA_CHAT}`)).toBeVisible();
    await page.getByTestId('status-open').click();
    await expect.poll(async () => (await simRow(page, OLIVIA_CHAT))?.ds).toBe(1);
  });

  test('a transfer with the assistant down files the fallback note and hands visibility to the teammate', async ({ request }) => {
    await sim(request, '/__sim/assistant', { fail: '500', times: 5 });
    // The journal is open beside the thread: the note filed by the transfer must appear in it by itself.
    await page.getByTestId('side-tab-notes').click();
    await expect(page.getByTestId('chat-notes')).toBeVisible();
    await page.getByTestId('header-transfer').click();
    const dialog = page.getByTestId('transfer-dialog');
    await expect(dialog).toBeVisible();
    await dialog.getByTestId('transfer-teammate').click();
    await page.getByRole('option', { name: 'Theo Marchetti' }).click();
    const note = dialog.getByRole('textbox', { name: 'Handoff note' });
    await expect(note).toHaveValue(/^📋 \*\*Handoff Summary for @Theo Marchetti:\*\*\n• \*\*Inquiry:\*\* Customer \(Olivia Hartley\) asked about: "/);
    await dialog.getByTestId('transfer-confirm').click();
    await expect(notice(page, 'Conversation transferred to Theo Marchetti!')).toBeVisible();
    await expect.poll(async () => (await simRow(page, OLIVIA_CHAT))?.gr).toEqual([INBOX_MAIN, THEO]);
    const notes = (await simGet(`/__sim/journal-notes?contact=${OLIVIA}`))!.notes as Array<{ content: string; chat_id: string }>;
    expect(notes.map((n) => n.content)).toEqual([expect.stringContaining('• **Status:** Conversation transferred for specialized follow-up.')]);
    expect(notes[0]!.chat_id).toBe('');
    await sim(request, '/__sim/assistant', { fail: null });
  });

  test('the open journal shows the transfer note at once; a posted note is Markdown, shown safe', async () => {
    const journal = page.getByTestId('chat-notes');
    await expect(journal.getByText('Conversation transferred for specialized follow-up.', { exact: false })).toBeVisible();
    await journal.getByTestId('notes-new').click();
    await journal.getByRole('textbox', { name: 'Journal entry' }).fill('**Called back** <img src=x onerror="window.__xss=1"><script>window.__xss=2</script>');
    await journal.getByRole('textbox', { name: 'Journal entry' }).press('Control+Enter');
    await expect(notice(page, 'Journal entry posted!')).toBeVisible();
    const posted = journal.getByTestId('note-content').filter({ hasText: 'Called back' });
    await expect(posted.locator('strong')).toHaveText('Called back');
    await expect(posted.locator('img[onerror], script')).toHaveCount(0);
    expect(await page.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();
  });

  test("the assistant's summary of a note and its answer to a question are shown safe", async () => {
    const journal = page.getByTestId('chat-notes');
    const card = journal.locator('[data-testid^="journal-note-"]').filter({ hasText: 'Called back' });
    await card.getByTestId('note-summarize').click();
    // The simulator's summary quotes the note's first line, payload included.
    const summary = card.getByTestId('note-summary');
    await expect(summary).toContainText('AI Note Summary');
    await expect(summary.getByTestId('note-summary-text').locator('strong').first()).toHaveText('Key takeaway:');
    await expect(summary.locator('img[onerror], script')).toHaveCount(0);

    await journal.getByTestId('notes-ask').click();
    const dialog = page.getByTestId('notes-ask-dialog');
    await dialog.getByRole('textbox', { name: 'Ask AI' }).fill('<img src=x onerror="window.__xss=3">What was promised?');
    await dialog.getByRole('textbox', { name: 'Ask AI' }).press('Enter');
    await expect(dialog.getByTestId('notes-ask-answer')).toContainText('What was promised?');
    await expect(dialog.locator('img[onerror], script')).toHaveCount(0);
    expect(await xss(page)).toBeUndefined();
    await dialog.getByRole('button', { name: 'Close' }).click();
    await expect(dialog).toBeHidden();
  });

  test('an escalating customer message raises the banner, which leads to the transfer and can be dismissed', async ({ request }) => {
    await openConversation(page, HANA_CHAT, true);
    const banner = page.getByTestId('escalation-banner');
    await expect(page.getByTestId('conversation-name')).toHaveText('Hana Tanaka');
    await expect(banner).toHaveCount(0);
    await sim(request, '/__sim/thread-message', { conversation: HANA_CHAT, message: { b: 'This is unacceptable, the jacket arrived torn.' } });
    await expect(banner).toContainText('Customer Sentiment Alert: Urgent Escalation');
    await expect(banner).toContainText('High priority detected (keyword: "unacceptable")');
    await expect(banner).toContainText('Recommended: Fast response or hand off to manager.');
    await banner.getByTestId('escalation-assign').click();
    const transfer = page.getByTestId('transfer-dialog');
    await expect(transfer).toBeVisible();
    await transfer.getByRole('button', { name: 'Cancel' }).click();
    await expect(transfer).toBeHidden();
    await banner.getByTestId('escalation-dismiss').click();
    await expect(banner).toHaveCount(0);
  });

  test('resolving with a survey sends its text with the tokens filled and closes the conversation', async () => {
    await page.getByTestId('header-resolve').click();
    const dialog = page.getByTestId('csat-dialog');
    await dialog.getByRole('textbox', { name: 'Survey message' }).fill('Thanks {Contact.Name}! How did {agent.name} do? Reply 1-5.');
    await expect(dialog.getByTestId('csat-preview')).toHaveText('Thanks Hana Tanaka! How did Ada Lindqvist do? Reply 1-5.');
    await dialog.getByTestId('csat-send').click();
    await expect(notice(page, 'CSAT survey sent and chat marked resolved!')).toBeVisible();
    await page.getByTestId('side-tab-profile').click();
    await expect(page.getByTestId('status-closed')).toHaveAttribute('aria-pressed', 'true');
    await expect
      .poll(async () => {
        const r = await simGet(`/__sim/conversation?id=${HANA_CHAT}`);
        const sent = ((r?.messages as Array<{ b?: string; s?: string }> | undefined) ?? []).filter((m) => m.s && m.s !== 'bot');
        return [(r?.conversation as { ds?: number } | undefined)?.ds, sent.at(-1)?.b];
      })
      .toEqual([4, 'Thanks Hana Tanaka! How did Ada Lindqvist do? Reply 1-5.']);
  });

  test('deleting the selected conversation selects the next and forgets it on the platform', async () => {
    await openConversation(page, LIAM_CHAT, true);
    await page.getByTestId('side-tab-profile').click();
    await page.getByTestId('conversation-delete').click();
    await expect(page.getByText('Are you sure you want to delete "Liam Nguyen"?')).toBeVisible();
    await page.getByRole('button', { name: 'Delete' }).last().click();
    await expect(notice(page, 'Conversation deleted')).toBeVisible();
    await expect(page.getByTestId(`conversation-row-${LIAM_CHAT}`)).toHaveCount(0);
    await expect(page.getByTestId('conversation-name')).not.toHaveText('Liam Nguyen');
    expect(await simRow(page, LIAM_CHAT)).toBeNull();
  });

  test('on a narrow screen, deleting the only conversation listed goes back to the list', async () => {
    await page.setViewportSize({ width: 700, height: 900 });
    // The open conversation fills the narrow window; its Back button leads to the list.
    await page.getByTestId('conversation-head').getByRole('button', { name: 'Back' }).click();
    await page.getByTestId('filter-channel').click();
    await page.getByRole('button', { name: 'RCS', exact: true }).getByRole('checkbox').click();
    await page.keyboard.press('Escape');
    const rows = page.locator('[data-testid^="conversation-row-"]');
    await expect(rows).toHaveCount(1);
    await page.getByTestId(`conversation-row-${NOAH_RCS_CHAT}`).click();
    await expect(page.getByTestId('conversation-name')).toHaveText('Noah Dubois');
    await expect(page.getByTestId('create-chat')).toBeHidden();

    await page.getByTestId('header-contact').click();
    await page.getByTestId('side-tab-profile').click();
    await page.getByTestId('conversation-delete').click();
    await expect(page.getByText('Are you sure you want to delete "Noah Dubois"?')).toBeVisible();
    await page.getByRole('button', { name: 'Delete' }).last().click();
    await expect(notice(page, 'Conversation deleted')).toBeVisible();
    // The list is what shows now: no conversation is open and none is listed under this filter.
    await expect(page.getByTestId('create-chat')).toBeVisible();
    await expect(rows).toHaveCount(0);
    await expect(page.getByTestId('conversation-head')).toHaveCount(0);
    await expect.poll(async () => simRow(page, NOAH_RCS_CHAT)).toBeNull();
    expect(errors).toEqual([]);
  });
});

test.describe.serial('journal rights of an agent', () => {
  test.describe.configure({ timeout: SLOW_TEST_MS });
  const EMMA_CHAT = '68d79891b5036b97c6bd32a4';
  let page: Page;

  test.beforeAll(async ({ browser, request }, info) => {
    test.skip(info.project.name !== 'live', 'the journal behaves the same from the bundle');
    await sim(request, '/__sim/reset');
    page = await browser.newPage({ viewport: { width: 1500, height: 900 } });
  });
  test.afterAll(async () => {
    await page?.close();
  });

  test("an agent edits their own note, sees another agent's as read-only, and a refused edit says why", async () => {
    await page.goto('/#/signin');
    await page.getByTestId('signin-email').locator('input').fill('agent@demo.quillmere.test');
    await page.getByTestId('signin-password').locator('input').fill('demo-agent-1');
    await page.getByTestId('signin-submit').click();
    await expect(page.getByTestId('page-chat')).toBeVisible({ timeout: 30_000 });
    await page.goto(`/#/chat?id=${EMMA_CHAT}`);
    await page.getByTestId('side-tab-notes').click();
    const journal = page.getByTestId('chat-notes');
    // Cards are found by their text once, then by their id (an edited card shows a text box instead).
    const cardOf = async (text: string) => {
      const card = journal.locator('[data-testid^="journal-note-"]').filter({ hasText: text });
      await expect(card).toHaveCount(1);
      return journal.getByTestId((await card.getAttribute('data-testid'))!);
    };
    const own = await cardOf('Promised a quote by Friday');
    const other = await cardOf('Sent the quote');
    await expect(own.getByTestId('note-edit')).toBeVisible();
    await expect(other.getByTestId('note-readonly')).toBeVisible();
    await expect(other.getByTestId('note-edit')).toHaveCount(0);

    await own.getByTestId('note-edit').click();
    await own.getByRole('textbox', { name: 'Edit note' }).fill('Quote promised for Friday (confirmed).');
    await own.getByTestId('note-save').click();
    await expect(page.locator('.q-notification').filter({ hasText: 'Note updated!' })).toBeVisible();
    await expect(journal.getByText('Quote promised for Friday (confirmed).')).toBeVisible();

    // The platform refuses another agent's note even when asked directly.
    const refused = await page.evaluate(async (id) => {
      const res = await fetch('/proc/notes', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ action: 'update', id, content: 'x' }) });
      return res.json();
    }, Number((await other.getAttribute('data-testid'))!.slice('journal-note-'.length)));
    expect(refused).toMatchObject({ ok: false, error: expect.stringContaining('Only admins, managers, and the note author') });
  });
});
