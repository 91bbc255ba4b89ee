// Identity verification, payment requests and meeting booking against the
// simulator, in one signed-in page: a web-chat visitor's location and page,
// an SMS line's lookup adding a phone to the contact, markup and script
// addresses shown as text, "/pay" with the payment's own link turning paid,
// and a proposed slot answered by the customer.

import { test, type Page } from '@playwright/test';
import { SLOW_TEST_MS, expect, pageErrors, sim, simOrigin } from './session';
import { box, inbound, sendReply, signIn } from './composeSteps';

const WEB_AUSTIN = '68b615d033b83753d3e37009';
const WEB_SCRIPT_PAGE = '68c6f30024b8ecf827fb7a39';
const WEB_MARKUP = '68dac790925e522da429ad67';
const CAMILA_CHAT = '68d65480a551c0000000c501';
const CAMILA = '68a43b80a551c0000000e501';

const simGet = async (path: string) => (await (await fetch(simOrigin + path)).json()) as Record<string, unknown>;
const notice = (page: Page, text: string) => page.locator('.q-notification').filter({ hasText: text });

// Older conversations may be outside the drawn part of the list: each is opened by its address.
async function openVerifyTab(page: Page, id: string, name: string): Promise<void> {
  await page.goto(`/#/chat?id=${id}`);
  await expect(page.getByTestId('conversation-name')).toHaveText(name);
  await page.getByTestId('side-tab-verify').click();
  await expect(page.getByTestId('side-verify')).toBeVisible();
}

test.describe.serial('identity verification, payments and meetings', () => {
  test.describe.configure({ timeout: SLOW_TEST_MS });
  let page: Page;
  let errors: string[];
  const dialogs: string[] = [];

  test.beforeAll(async ({ browser, request }, info) => {
    test.skip(info.project.name !== 'live', 'these flows run the same code from the bundle');
    await sim(request, '/__sim/up');
    await sim(request, '/__sim/reset');
    page = await browser.newPage({ viewport: { width: 1500, height: 950 } });
    errors = pageErrors(page);
    // Markup that ran would open an alert.
    page.on('dialog', (d) => {
      dialogs.push(d.message());
      void d.dismiss();
    });
    await signIn(page);
  });
  test.afterAll(async () => {
    await page?.close();
  });

  test('a web-chat visitor shows city, flag, page and language, with no lookup error', async () => {
    await openVerifyTab(page, WEB_AUSTIN, 'Website visitor');
    const verify = page.getByTestId('side-verify');
    await expect(verify.getByTestId('verify-ip-city')).toHaveText('Austin, Texas');
    await expect(verify.getByTestId('verify-ip-country')).toHaveText('🇺🇸 United States');
    await expect(verify.getByTestId('verify-page-host')).toHaveText('harbourpine.example');
    await expect(verify.getByTestId('verify-page-url').getByRole('link')).toHaveAttribute('href', 'https://harbourpine.example/products/alpine-40l?ref=spring');
    await expect(verify.getByTestId('verify-language')).toHaveText('English (en)');
    await expect(verify.getByTestId('verify-lookup')).toHaveCount(0);

    // The larger view of the same address.
    await verify.getByTestId('verify-visitor-ip').click();
    await expect(page.getByTestId('ip-info-city')).toHaveText('🇺🇸 Austin');
    await expect(page.getByTestId('ip-info')).toContainText('AS64500 Lone Star Fiber');
    await page.keyboard.press('Escape');
    await expect(page.getByTestId('ip-info')).toHaveCount(0);
  });

  test('a script page address and markup in IP answers and visitor fields show as text', async () => {
    await openVerifyTab(page, WEB_SCRIPT_PAGE, 'Ingrid Hartley');
    let verify = page.getByTestId('side-verify');
    await expect(verify.getByTestId('verify-page-url')).toHaveText('javascript:alert(1)');
    await expect(verify.getByTestId('verify-page-url').locator('a')).toHaveCount(0);
    await expect(verify.getByTestId('verify-ip-failed')).toContainText('Unable to resolve IP intelligence.');

    // This visitor's details came with their newest message; the IP answer holds markup and wrong types.
    await openVerifyTab(page, WEB_MARKUP, 'Kwame Nguyen');
    verify = page.getByTestId('side-verify');
    await expect(verify.getByTestId('verify-ip-city')).toHaveText('<img src=x onerror=alert(1)>, 7');
    await expect(verify.getByTestId('verify-ip-country')).toHaveText('42');
    await expect(verify).toContainText('<img src=x onerror=alert(1)>');
    await expect(verify.getByTestId('verify-page-url').getByRole('link')).toHaveText('https://harbourpine.example/<b>help</b>');
    expect(await verify.locator('img').count()).toBe(0);
  });

  test('markup in a deep lookup answer shows as text', async ({ request }) => {
    const id = await inbound(request, { channel: 'tw', handle: '+14155552008', name: 'Vic Marku', text: 'Is my order ready?' });
    await openVerifyTab(page, id, 'Vic Marku');
    const owner = page.getByTestId('verify-owner-name');
    await expect(owner).toHaveText('<img src=x onerror=alert(1)> Vic');
    await expect(page.getByTestId('verify-deep')).toContainText('<script>alert(1)</script> 1 Main St');
    expect(await page.getByTestId('verify-deep').locator('img, script').count()).toBe(0);
  });

  test('an SMS line\'s lookup adds a second phone to the contact, and the same phone again is refused', async () => {
    await openVerifyTab(page, CAMILA_CHAT, 'Camila Reyes');
    await expect(page.getByTestId('verify-phone')).toHaveText('+1 (415) 555-4101');
    await expect(page.getByTestId('verify-owner-name')).toHaveText('Camila Reyes');
    await page.getByTestId('verify-add-phone-14155559876').click();
    await expect(notice(page, 'Added phone to Phone 2: 14155559876')).toBeVisible();
    await expect.poll(async () => ((await simGet(`/__sim/contact?id=${CAMILA}`)).contact as Record<string, unknown>).p2).toBe('14155559876');
    await page.getByTestId('verify-add-phone-14155554101').click();
    await expect(notice(page, 'Phone number already exists in contact')).toBeVisible();
  });

  test('"/pay" sends $50 with the payment\'s own link, and the card turns paid', async () => {
    // The "/" opens the snippet picker; Enter on the whole command still opens the payment request.
    await box(page).pressSequentially('/pay');
    await box(page).press('Enter');
    const dialog = page.getByTestId('payment-request-dialog');
    await expect(dialog).toBeVisible();
    await dialog.getByTestId('payment-quick-50').click();
    await expect(dialog.getByTestId('payment-preview')).toHaveText(/^Hi Camila Reyes, here is your secure link to pay \$50\.00 for Consultation Deposit: http.*\/pay\/pay_[0-9a-z]{6}$/);
    await dialog.getByTestId('payment-send').click();
    await expect(notice(page, 'Payment request for $50 sent!')).toBeVisible();
    await expect(dialog).toHaveCount(0);

    // The platform stored the message the page announced, under the payment's id, with its short link.
    let stored: Record<string, unknown> | undefined;
    await expect
      .poll(async () => {
        const messages = (await simGet(`/__sim/conversation?id=${CAMILA_CHAT}`)).messages as Array<Record<string, unknown>>;
        stored = messages.find((m) => m.ty === 'payment');
        return stored ? 'stored' : 'missing';
      })
      .toBe('stored');
    const payment = stored!.payment as { id: string; shortlink: string; amount: number };
    expect(payment.amount).toBe(50);
    expect(stored!.b).toBe(`Hi Camila Reyes, here is your secure link to pay $50.00 for Consultation Deposit: ${payment.shortlink}`);

    const message = page.getByTestId('thread-message').filter({ has: page.getByTestId('payment-card') });
    await expect(message).toHaveCount(1);
    await expect(message).toContainText(payment.shortlink);
    // Opened again, the thread shows the card the platform keeps.
    await page.goto(`/#/chat?id=${WEB_AUSTIN}`);
    await expect(page.getByTestId('conversation-name')).toHaveText('Website visitor');
    await page.goto(`/#/chat?id=${CAMILA_CHAT}`);
    await expect(page.getByTestId('conversation-name')).toHaveText('Camila Reyes');
    await expect(message).toHaveCount(1);
    await expect(message).toContainText(payment.shortlink);
    await expect(message.getByTestId('payment-status')).toHaveText('PENDING');
    // The composer still has the focus: it collapses as the press takes it, which must not
    // move the button away before the release.
    await expect(box(page)).toBeFocused();
    await message.getByTestId('payment-simulate').click();
    await expect(message.getByTestId('payment-status')).toHaveText('PAID');
    await expect
      .poll(async () => ((await simGet(`/__sim/conversation?id=${CAMILA_CHAT}`)).messages as Array<{ id: string; payment?: { status: string } }>).find((m) => m.id === payment.id)?.payment?.status)
      .toBe('paid');
  });

  test('proposed slots are sent; an "Option 2" answer shows the banner once and moves the lead', async ({ request }) => {
    await page.getByTestId('composer-more').click();
    await page.getByTestId('menu-meeting').click();
    const dialog = page.getByTestId('meeting-dialog');
    await expect(dialog).toBeVisible();
    await expect(dialog.getByTestId('meeting-slug')).toHaveValue('ada-15m');
    await dialog.getByTestId('meeting-tab-slots').click();
    await expect(dialog.getByTestId('meeting-slot')).toHaveCount(3);
    // A fourth slot is refused and the three stay.
    await dialog.getByTestId('meeting-time-09:30 AM').click();
    await expect(notice(page, 'You can select up to 3 slots for SMS efficiency.')).toBeVisible();
    await expect(dialog.getByTestId('meeting-slot')).toHaveCount(3);
    await dialog.getByTestId('meeting-insert').click();
    await expect(dialog).toHaveCount(0);
    await expect(box(page)).toHaveValue(/^Hi Camila, do any of these times work for a quick 15-min chat\?\n1\) Tomorrow \(.+\) at 02:00 PM EST\n2\) .+ at 10:30 AM EST\n3\) .+ at 01:00 PM EST\nReply 1, 2, or 3 and I'll send an invite!$/);
    await sendReply(page, await box(page).inputValue());

    await inbound(request, { conversation: CAMILA_CHAT, text: 'Option 2' });
    const banner = page.getByTestId('meeting-booked-banner');
    await expect(banner).toContainText('Meeting Booked: Customer selected Slot 2! Auto-confirmed & lead updated to Demo Scheduled.');
    await expect.poll(async () => ((await simGet(`/__sim/conversation?id=${CAMILA_CHAT}`)).conversation as Record<string, unknown>).stage).toBe('demo_scheduled');
    await page.getByTestId('meeting-booked-close').click();
    await expect(banner).toHaveCount(0);

    // Opening the conversation again looks at the same answer: it was handled already.
    await openVerifyTab(page, WEB_AUSTIN, 'Website visitor');
    await openVerifyTab(page, CAMILA_CHAT, 'Camila Reyes');
    await expect(page.getByTestId('thread-message').last()).toContainText('Option 2');
    await expect(banner).toHaveCount(0);
    const stageRequests = (await simGet('/__sim/requests?path=/proc/contacts')).requests as Array<{ query: { a?: string } }>;
    expect(stageRequests.filter((r) => r.query.a === 'update_stage')).toHaveLength(1);
    expect(errors).toEqual([]);
    expect(dialogs).toEqual([]);
  });
});
