// The composer against the platform simulator: snippets, the SMS segment
// counter, the compliance warning and its Auto-Fix, typographic characters
// made plain on the way out, a refused send, and the new-conversation dialog.
// The two stories of a reply (answered at once, and written while the
// platform is down) are at the end.

import { test, expect } from '@playwright/test';
import { freshPlatformForEachTest, pageErrors, sim } from './session';
import {
  box,
  bubbleWith,
  conversationsOf,
  countSounds,
  inbound,
  messageById,
  openConversation,
  sendReply,
  signIn,
  soundsPlayed,
  storedReplies,
} from './composeSteps';

// Signing in and loading the workspace take a while on a busy machine.
test.describe.configure({ timeout: 120_000 });

freshPlatformForEachTest();

test('a "/" snippet fills in the contact and organisation; counter, compliance and plain characters on the way out', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the snippets and the counter are the same in both modes; CI time is limited');
  const errors = pageErrors(page);
  // A customer known only by number: the snippet greets "there".
  const id = await inbound(request, { channel: 'tw', handle: '+14155550199', text: 'Do you ship to Canada?' });
  await openConversation(page, id);

  await box(page).click();
  await box(page).pressSequentially('/gre');
  const picker = page.getByTestId('snippet-picker');
  await expect(picker.getByTestId('snippet-option')).toHaveCount(1);
  await expect(picker.getByTestId('snippet-option')).toContainText('Welcome Message');
  await page.screenshot({ path: info.outputPath('snippet-picker.png') });
  await box(page).press('Enter');
  await expect(picker).toHaveCount(0);
  await expect(box(page)).toHaveValue('Hi there, thanks for contacting Harbour & Pine Outfitters! How can I assist you today? ');

  // No match.
  await box(page).fill('');
  await box(page).pressSequentially('/zzz');
  await expect(page.getByTestId('snippet-empty')).toContainText('No snippets matching "/zzz"');
  await box(page).press('Escape');
  await expect(picker).toHaveCount(0);

  // 161 characters of an SMS take two segments.
  await box(page).fill('x'.repeat(160));
  await expect(page.getByTestId('segment-counter')).toHaveText('1x');
  await box(page).fill('x'.repeat(161));
  await expect(page.getByTestId('segment-counter')).toHaveText('2x');

  // Thirty capital letters raise the capitals warning; Auto-Fix writes sentence case.
  await box(page).fill('PLEASE CALL US BACK ABOUT YOUR ORDER TODAY. THANKS');
  await expect(page.getByTestId('compliance-banner')).toContainText('Carrier Compliance Alert:');
  await expect(page.getByTestId('compliance-banner')).toContainText('Excessive uppercase text detected.');
  await page.screenshot({ path: info.outputPath('compliance.png') });
  await page.getByTestId('compliance-autofix').click();
  await expect(box(page)).toHaveValue('Please call us back about your order today. Thanks');
  await expect(page.getByTestId('compliance-banner')).toHaveCount(0);

  // A long link is offered for shortening and replaced by the short one.
  const long = 'https://shop.example.com/products/outdoor/jackets/storm-shell-2000?colour=forest';
  await box(page).fill(`Here it is: ${long}`);
  await expect(page.getByTestId('long-link-banner')).toContainText(long);
  // Notices stay 2.5 s: each is looked for from before the step that raises it, so a busy machine cannot miss it.
  const shortened = page.locator('.q-notification').filter({ hasText: /Link shortened to qmr\.link! Saved \d+ chars\./ }).waitFor();
  await page.getByTestId('shorten-link').click();
  await expect(box(page)).toHaveValue(/^Here it is: https:\/\/qmr\.link\/[\w-]{7}$/);
  await shortened;
  await expect(page.getByTestId('long-link-banner')).toHaveCount(0);

  // The emoji picker loads on first use and inserts at the caret. Its code arriving
  // late (a busy machine) must not leave its menu unplaced and hidden.
  await page.route('**/assets/emojiPicker-*', async (route) => {
    await new Promise((r) => setTimeout(r, 400));
    await route.continue();
  });
  await box(page).fill('Thanks ');
  await page.getByTestId('emoji-button').click();
  const search = page.getByPlaceholder('Search emojis...');
  await search.fill('thumbs up');
  await page.locator('.v3-emojis button').first().click();
  await expect(box(page)).toHaveValue('Thanks 👍');
  await page.keyboard.press('Escape');

  // Typographic quotation marks and a dash go out plain.
  await sendReply(page, '\u201CIt\u2019s shipped\u201D \u2014 arriving Tuesday\u2026');
  await expect.poll(async () => (await storedReplies(request, id)).map((r) => r.b)).toEqual(['"It\'s shipped" - arriving Tuesday...']);
  expect(errors).toEqual([]);
});

test('a refused send shows both error texts joined on the bubble and in a notice', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the send path is the same in both modes; CI time is limited');
  const [sms] = await conversationsOf(request, 'tw');
  await openConversation(page, sms.id);
  await sim(request, '/__sim/chat', { failSends: true });
  await sendReply(page, 'This one will bounce');
  const notice = page.locator('.q-notification').filter({ hasText: 'Carrier rejected the message: failure simulated by the platform simulator' });
  await expect(notice).toBeVisible();
  await expect(notice).toContainText('Error code 30007');
  const bubble = bubbleWith(page, 'This one will bounce');
  await expect(bubble.getByTestId('status-mark')).toHaveAttribute('data-status', 'failed');
  // Kept on the device, so the bubble says "Not sent" with the reason and offers Retry.
  await expect(bubble.getByTestId('message-not-sent')).toContainText('Not sent: Carrier rejected the message: failure simulated by the platform simulator');
});

test('the new-conversation dialog refuses 9 digits and opens the SMS conversation a number already has', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the dialog is the same in both modes; CI time is limited');
  const [sms] = await conversationsOf(request, 'tw');
  await openConversation(page, sms.id);
  // Another SMS conversation, whose number carries the country code 1.
  const target = (await conversationsOf(request, 'tw')).find((r) => r.id !== sms.id && /^1\d{10}$/.test(r.tc.replace(/\D/g, '')));
  expect(target, 'the demo has a second SMS conversation with a +1 number').toBeTruthy();
  const digits = target!.tc.replace(/\D/g, '');
  const before = (await conversationsOf(request, 'tw')).length;

  for (const recipient of [digits.slice(1), `+${digits}`]) {
    await page.getByTestId('create-chat').click();
    const dialog = page.getByTestId('new-chat-dialog');
    await expect(dialog).toContainText('Start New Chat');
    await dialog.getByTestId('new-chat-recipient').fill('415555010');
    await dialog.getByTestId('new-chat-body').fill('Checking in');
    await dialog.getByTestId('new-chat-submit').click();
    await expect(dialog).toContainText('Phone number must contain at least 10 numeric digits.');
    await page.screenshot({ path: info.outputPath('new-chat-9-digits.png') });

    await dialog.getByTestId('new-chat-recipient').fill(recipient);
    await dialog.getByTestId('new-chat-submit').click();
    await expect(dialog).toHaveCount(0);
    await expect(page).toHaveURL(new RegExp(`#/chat\\?id=${target!.id}$`));
    await expect(page.getByTestId(`conversation-row-${target!.id}`)).toHaveClass(/conv-row--selected/);
  }
  await expect.poll(async () => (await storedReplies(request, target!.id)).map((r) => r.b)).toEqual(['Checking in', 'Checking in']);
  expect((await conversationsOf(request, 'tw')).length).toBe(before);
});

test('an inbound SMS is counted and answered: the reply shows at once under a "tmp-" id and takes the real id with ticks', async ({ page, request }, info) => {
  const errors = pageErrors(page);
  await countSounds(page);
  const sms = await conversationsOf(request, 'tw');
  await signIn(page);
  const rows = page.getByTestId('conversation-list').locator('.conv-row');
  // The list's first load takes a while on a busy machine.
  await expect(rows.first()).toBeVisible({ timeout: 30_000 });
  // Not the newest SMS conversation, so that moving to the top shows.
  const target = sms[sms.length - 1];
  const before = Number((await page.getByTestId('list-unread-total').textContent()) ?? 0);
  const soundsBefore = await soundsPlayed(page);

  await inbound(request, { conversation: target.id, text: 'Is my parcel on its way?' });
  await expect(rows.first()).toHaveAttribute('data-id', target.id);
  await expect(page.getByTestId('list-unread-total')).toHaveText(String(before + 1));
  await expect.poll(() => page.title(), { timeout: 5000 }).toBe(`(${before + 1}) New messages! - Quillmere`);
  await expect.poll(() => soundsPlayed(page)).toBeGreaterThan(soundsBefore);

  // Opening it marks it read.
  await page.getByTestId(`conversation-row-${target.id}`).click();
  await expect(page.getByTestId(`conversation-row-${target.id}`).getByTestId('row-unread')).toHaveCount(0);
  await expect(bubbleWith(page, 'Is my parcel on its way?')).toBeVisible();

  // The send request is held until the temporary bubble has been seen.
  let release!: () => void;
  const held = new Promise<void>((r) => (release = r));
  await page.route('**/proc/sendexternal', async (route) => {
    await held;
    await route.continue();
  });
  await box(page).fill('Yes, it left our warehouse this morning.');
  await box(page).press('Enter');
  const reply = bubbleWith(page, 'Yes, it left our warehouse this morning.');
  await expect(reply).toHaveAttribute('data-message-id', /^tmp-[A-Za-z0-9]{28}$/);
  await expect(reply.getByTestId('status-mark')).toHaveAttribute('data-status', 'sending');
  await expect(box(page)).toHaveValue('');
  await page.screenshot({ path: info.outputPath('reply-sending.png') });
  release();

  // The real id, then the carrier's receipts ("delivered" is as far as SMS goes).
  await expect.poll(async () => (await storedReplies(request, target.id)).length).toBe(1);
  const [stored] = await storedReplies(request, target.id);
  await expect(messageById(page, stored.id)).toBeVisible();
  await expect(messageById(page, stored.id).getByTestId('status-mark')).toHaveAttribute('data-status', 'delivered');
  await expect(page.locator('[data-testid="thread-message"][data-message-id^="tmp-"]')).toHaveCount(0);
  await page.screenshot({ path: info.outputPath('reply-delivered.png') });
  expect(errors).toEqual([]);
});

test('with the platform down two replies wait in the outbox ("2 queued") and go out in order, once each, when it is back', async ({ page, request }, info) => {
  const [sms] = await conversationsOf(request, 'tw');
  await openConversation(page, sms.id);
  await sim(request, '/__sim/down');
  await sendReply(page, 'First, while you were away');
  await sendReply(page, 'Second, still away');
  for (const text of ['First, while you were away', 'Second, still away']) {
    await expect(bubbleWith(page, text).getByTestId('status-mark')).toHaveAttribute('data-status', 'sending');
  }
  // The amber notice appears once the socket has been gone for a while.
  const banner = page.getByRole('status').filter({ hasText: 'Offline Mode' });
  await expect(banner).toContainText('2 queued', { timeout: 15_000 });
  await page.screenshot({ path: info.outputPath('two-queued.png') });
  expect(await storedReplies(request, sms.id)).toEqual([]);

  await sim(request, '/__sim/up');
  // The socket comes back on its own schedule and the outbox empties behind it.
  await expect.poll(async () => (await storedReplies(request, sms.id)).map((r) => r.b), { timeout: 30_000 }).toEqual([
    'First, while you were away',
    'Second, still away',
  ]);
  for (const r of await storedReplies(request, sms.id)) {
    await expect(messageById(page, r.id).getByTestId('status-mark')).toHaveAttribute('data-status', /^(sent|delivered)$/);
  }
  await expect(banner).toHaveCount(0);
  await page.screenshot({ path: info.outputPath('both-sent.png') });
});

test('with the browser offline a reply is queued with the notice and stays "sending" until the outbox sends it', async ({ page, context, request }, info) => {
  const [sms] = await conversationsOf(request, 'tw');
  await openConversation(page, sms.id);
  await context.setOffline(true);
  const queuedNotice = page.locator('.q-notification').filter({ hasText: 'Offline: Message saved to outbox and will send once connected' }).waitFor();
  await sendReply(page, 'Written on the train');
  await queuedNotice;
  const bubble = bubbleWith(page, 'Written on the train');
  await expect(bubble.getByTestId('status-mark')).toHaveAttribute('data-status', 'sending');
  await page.waitForTimeout(1000);
  await expect(bubble.getByTestId('status-mark')).toHaveAttribute('data-status', 'sending');
  expect(await storedReplies(request, sms.id)).toEqual([]);

  await context.setOffline(false);
  await expect.poll(async () => (await storedReplies(request, sms.id)).map((r) => r.b)).toEqual(['Written on the train']);
  // The embedded copy moves itself to the live platform once the network is back; the
  // bubble is followed where the page stays.
  if (info.project.name !== 'live') return;
  const [stored] = await storedReplies(request, sms.id);
  await expect(messageById(page, stored.id).getByTestId('status-mark')).toHaveAttribute('data-status', /^(sent|delivered)$/);
});
