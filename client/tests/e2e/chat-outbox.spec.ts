// What the outbox does with a reply against the platform simulator: a social
// card written offline reaches the platform with everything it carried, and a
// reply the platform refuses shows "Not sent" with Retry and Discard without
// holding back the replies written after it.

import { test, expect } from '@playwright/test';
import { freshPlatformForEachTest, pageErrors, sim, simOrigin } from './session';
import { box, bubbleWith, conversationsOf, inbound, messageById, openConversation, sendReply, signIn, storedReplies } from './composeSteps';

test.describe.configure({ timeout: 120_000 });

freshPlatformForEachTest();

test('a product card written offline arrives with its social fields when the connection returns', async ({ page, context, request }, info) => {
  test.skip(info.project.name !== 'live', 'the outbox behaves the same in both modes');
  const errors = pageErrors(page);
  // A Facebook customer who wrote just now: inside the messaging window.
  const id = await inbound(request, { channel: 'fb', handle: 'psid-outbox-1', name: 'Maren Holt', text: 'Do you have the shell in green?' });
  await openConversation(page, id);
  await expect(box(page)).toBeEnabled();

  await context.setOffline(true);
  await page.getByTestId('meta-actions-button').click();
  const actions = page.getByTestId('meta-quick-actions');
  await expect(actions).toBeVisible();
  await actions.getByTestId('meta-action-send').click();
  await expect(actions).toHaveCount(0);
  const card = page.getByTestId('thread-message').filter({ hasText: '[Product Card]' });
  await expect(card.getByTestId('status-mark')).toHaveAttribute('data-status', 'sending');
  await expect(card).toContainText('Waiting to send');
  expect(await storedReplies(request, id)).toEqual([]);
  await page.screenshot({ path: info.outputPath('card-queued.png') });

  await context.setOffline(false);
  await expect.poll(async () => (await storedReplies(request, id)).length, { timeout: 30_000 }).toBe(1);
  const [reply] = await storedReplies(request, id);
  // Sent with the composer's own request (its temporary id), not reduced to its text.
  expect(reply.via).toBe('sendexternal');
  expect(reply.tempId).toMatch(/^tmp-/);
  const stored = (await (await request.get(`${simOrigin}/__sim/conversation?id=${id}`)).json()) as { messages: Array<Record<string, unknown>> };
  const message = stored.messages.find((m) => m.id === reply.id)!;
  expect(message.b).toMatch(/^\[Product Card\] /);
  expect(message.meta_product).toMatchObject({ title: expect.any(String) });
  expect(String((message.meta_product as { title: string }).title)).not.toBe('');
  await expect(messageById(page, reply.id).getByTestId('status-mark')).toHaveAttribute('data-status', /^(sent|delivered|read)$/);
  expect(errors).toEqual([]);
});

test('a reply the platform refuses shows "Not sent" with Retry, does not hold the next one, and Retry sends it', async ({ page, context, request }, info) => {
  test.skip(info.project.name !== 'live', 'the outbox behaves the same in both modes');
  const errors = pageErrors(page);
  const [sms] = await conversationsOf(request, 'tw');
  await openConversation(page, sms.id);

  // Both written offline; the platform refuses the first when they go out.
  await context.setOffline(true);
  await sendReply(page, 'Your order ships Monday');
  await sendReply(page, 'Tracking follows by e-mail');
  await sim(request, '/__sim/chat', { refuseNext: 1 });
  await context.setOffline(false);

  const refused = bubbleWith(page, 'Your order ships Monday');
  const notSent = refused.getByTestId('message-not-sent');
  await expect(notSent).toContainText('Not sent');
  await expect(notSent).toContainText('Carrier rejected the message');
  await expect(refused.getByTestId('status-mark')).toHaveAttribute('data-status', 'failed');
  // The reply written after it went out all the same.
  await expect.poll(async () => (await storedReplies(request, sms.id)).map((r) => r.b), { timeout: 30_000 }).toEqual(['Tracking follows by e-mail']);
  await page.screenshot({ path: info.outputPath('refused.png') });

  const retry = notSent.getByRole('button', { name: 'Retry' });
  await expect(notSent.getByRole('button', { name: 'Discard' })).toBeVisible();
  await retry.focus();
  await page.keyboard.press('Enter');
  await expect.poll(async () => (await storedReplies(request, sms.id)).map((r) => r.b), { timeout: 30_000 }).toEqual([
    'Tracking follows by e-mail',
    'Your order ships Monday',
  ]);
  const replies = await storedReplies(request, sms.id);
  await expect(messageById(page, replies[1].id).getByTestId('status-mark')).toHaveAttribute('data-status', /^(sent|delivered)$/);
  await expect(page.getByTestId('message-not-sent')).toHaveCount(0);
  await expect(page.getByText('Waiting to send')).toHaveCount(0);
  expect(errors).toEqual([]);
});

test('Discard takes a refused reply away for good', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the outbox behaves the same in both modes');
  const [sms] = await conversationsOf(request, 'tw');
  await openConversation(page, sms.id);
  await sim(request, '/__sim/chat', { refuseNext: 1 });
  await sendReply(page, 'Sent to the wrong customer');
  const refused = bubbleWith(page, 'Sent to the wrong customer');
  await expect(refused.getByTestId('message-not-sent')).toContainText('Carrier rejected the message');
  // Kept on the device: after a reload it is shown again, still offering Retry and Discard.
  await page.reload();
  await expect(refused.getByTestId('message-not-sent')).toContainText('Carrier rejected the message', { timeout: 30_000 });
  // A pointer click while the composer has the focus (it collapses when it loses it).
  await box(page).click();
  await expect(box(page)).toBeFocused();
  await refused.getByRole('button', { name: 'Discard' }).click();
  await expect(bubbleWith(page, 'Sent to the wrong customer')).toHaveCount(0);
  // Nothing of it is left on the device to be sent later, or shown again.
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await sendReply(page, 'Sorry, ignore that');
  await expect.poll(async () => (await storedReplies(request, sms.id)).map((r) => r.b), { timeout: 30_000 }).toEqual(['Sorry, ignore that']);
  await page.reload();
  await expect(bubbleWith(page, 'Sorry, ignore that')).toBeVisible({ timeout: 30_000 });
  await expect(bubbleWith(page, 'Sent to the wrong customer')).toHaveCount(0);
  const left = await page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const open = indexedDB.open('QuillmereClientDB');
        open.onsuccess = () => {
          const all = open.result.transaction('outbox').objectStore('outbox').getAll();
          all.onsuccess = () => resolve(all.result.length);
        };
      }),
  );
  expect(left).toBe(0);
});

test('the assistant answers on "/chat-ai"; a message written while the socket is closed shows "Not sent" until Retry', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the socket behaves the same in both modes');
  const errors = pageErrors(page);
  const { token } = (await sim(request, '/__sim/login', { email: 'admin@demo.quillmere.test' })) as { token: string };
  const listed = await request.get(`${simOrigin}/proc2/chat?a=listchat&lf=50&l=100&p=1&c=ai`, { headers: { 'x-session-token': token } });
  const ai = ((await listed.json()) as { result: Array<{ id: string }> }).result[0].id;
  // Lets the test see when the page's socket is closed.
  await page.addInitScript(() => {
    const Native = window.WebSocket;
    const made: WebSocket[] = [];
    (window as unknown as { __openSockets: () => number }).__openSockets = () => made.filter((s) => s.readyState === Native.OPEN).length;
    window.WebSocket = class extends Native {
      constructor(url: string | URL, protocols?: string | string[]) {
        super(url, protocols);
        made.push(this);
      }
    };
  });
  await signIn(page);
  await page.goto(`/#/chat-ai?id=${ai}`);
  await expect(page.getByTestId(`conversation-row-${ai}`)).toHaveClass(/conv-row--selected/, { timeout: 20_000 });
  await expect(box(page)).toBeEnabled();

  await sendReply(page, 'Which customers wait longest?');
  await expect(page.getByTestId('message-bubble').filter({ hasText: 'You asked: "Which customers wait longest?"' })).toBeVisible();
  expect((await storedReplies(request, ai)).map((r) => [r.b, r.via])).toEqual([['Which customers wait longest?', 'socket']]);

  // The platform goes away and takes the socket with it: the frame cannot leave.
  await sim(request, '/__sim/down');
  await expect.poll(() => page.evaluate(() => (window as unknown as { __openSockets: () => number }).__openSockets())).toBe(0);
  await sendReply(page, 'And today?');
  const unsent = bubbleWith(page, 'And today?');
  await expect(unsent.getByTestId('message-not-sent')).toContainText('Not sent');
  await page.screenshot({ path: info.outputPath('assistant-not-sent.png') });

  await sim(request, '/__sim/up');
  // Once the socket is back (it retries on its own schedule), Retry sends it under the same id.
  await expect
    .poll(
      async () => {
        await unsent.getByRole('button', { name: 'Retry' }).click({ timeout: 2000 }).catch(() => undefined);
        return (await storedReplies(request, ai)).map((r) => r.b);
      },
      { timeout: 60_000, intervals: [1000] },
    )
    .toEqual(['Which customers wait longest?', 'And today?']);
  await expect(page.getByTestId('message-bubble').filter({ hasText: 'You asked: "And today?"' })).toBeVisible();
  await expect(page.getByTestId('message-not-sent')).toHaveCount(0);
  expect(errors).toEqual([]);
});

test('a conversation started while the platform is down takes the platform\'s id once its first message goes out', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the outbox behaves the same in both modes');
  const errors = pageErrors(page);
  const [sms] = await conversationsOf(request, 'tw');
  await openConversation(page, sms.id);
  const before = (await conversationsOf(request, 'tw')).length;

  await page.getByTestId('create-chat').click();
  const dialog = page.getByTestId('new-chat-dialog');
  await expect(dialog).toContainText('Start New Chat');
  await dialog.getByTestId('new-chat-recipient').fill('+1 415 555 0321');
  await dialog.getByTestId('new-chat-body').fill('Your fitting is booked for Friday');
  // The platform goes away just before the first message leaves.
  await sim(request, '/__sim/down');
  await dialog.getByTestId('new-chat-submit').click();
  await expect(dialog).toHaveCount(0);
  await expect(page).toHaveURL(/#\/chat\?id=ch-[A-Za-z0-9]{21}$/);
  const temporary = new URL(page.url().replace('#/', '')).searchParams.get('id')!;
  await expect(bubbleWith(page, 'Your fitting is booked for Friday')).toContainText('Waiting to send');

  await sim(request, '/__sim/up');
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await expect.poll(async () => (await conversationsOf(request, 'tw')).length, { timeout: 30_000 }).toBe(before + 1);
  const created = (await conversationsOf(request, 'tw')).find((r) => r.tc.replace(/\D/g, '').endsWith('4155550321'))!;
  expect((await storedReplies(request, created.id)).map((r) => r.b)).toEqual(['Your fitting is booked for Friday']);
  // The row, the selection, the address and the thread follow the platform's id.
  await expect(page).toHaveURL(new RegExp(`#/chat\\?id=${created.id}$`));
  await expect(page.getByTestId(`conversation-row-${created.id}`)).toHaveClass(/conv-row--selected/);
  await expect(page.getByTestId(`conversation-row-${temporary}`)).toHaveCount(0);
  await expect(bubbleWith(page, 'Your fitting is booked for Friday')).not.toContainText('Waiting to send');
  expect(errors).toEqual([]);
});
