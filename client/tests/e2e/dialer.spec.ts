// The dial pad against the simulator, with the test build's stand-in carrier
// (QUILLMERE_FAKE_CARRIER=1, switched on by the page): the test plays the far end through
// `window.__QUILLMERE_FAKE_CARRIER__`, the same events the carriers' libraries raise.

import { test, type Page } from '@playwright/test';
import { ADMIN, SLOW_TEST_MS, expect, fillSignIn, freshPlatformForEachTest, pageErrors, sim, simOrigin } from './session';

// A microphone for getUserMedia: Chromium's own stand-in device, allowed without a prompt.
test.use({
  launchOptions: {
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--use-fake-ui-for-media-stream',
      '--use-fake-device-for-media-stream',
      '--autoplay-policy=no-user-gesture-required',
    ],
  },
});

test.beforeEach(async ({ page }, info) => {
  test.skip(info.project.name !== 'live', 'the dialer behaves the same from the bundle');
  test.setTimeout(SLOW_TEST_MS);
  await page.addInitScript(() => ((window as unknown as { __QUILLMERE_FAKE_CARRIER_ON__: boolean }).__QUILLMERE_FAKE_CARRIER_ON__ = true));
});
freshPlatformForEachTest();

const OLIVIA = '683972005c75ab2b4176c22a';

type Fake = { actions: { carrier: string; op: string; arg?: unknown }[]; answer(): void; ring(): void; farHangup(e?: object): void };
const carrier = (page: Page, fn: (c: Fake) => unknown) =>
  page.evaluate((src) => new Function('c', `return (${src})(c)`)((window as unknown as { __QUILLMERE_FAKE_CARRIER__: Fake }).__QUILLMERE_FAKE_CARRIER__), fn.toString());
// The stand-in is loaded with the first call; until then there is nothing to read.
const carrierOps = (page: Page) =>
  page.evaluate(() => (window as unknown as { __QUILLMERE_FAKE_CARRIER__?: Fake }).__QUILLMERE_FAKE_CARRIER__?.actions.map((a) => a.op) ?? []);

async function signIn(page: Page): Promise<void> {
  await page.goto('/#/signin');
  await fillSignIn(page, ADMIN);
  await expect(page).toHaveURL(/#\/chat$/);
}

const pad = (page: Page) => page.getByTestId('dialer-pad');
const numberField = (page: Page) => pad(page).getByRole('textbox', { name: 'Phone number' });
const notice = (page: Page, text: string) => page.locator('.q-notification').filter({ hasText: text });

async function voice(request: Parameters<typeof sim>[0]): Promise<{ tokenRequests: Record<string, number>; callEnds: Record<string, unknown>[] }> {
  const res = await request.get(simOrigin + '/__sim/voice');
  return res.json();
}

test("a contact's number is dialled from the CRM, answered, and its outcome saved as a journal note", async ({ page, request }) => {
  const errors = pageErrors(page);
  await signIn(page);
  await page.goto('/#/crm');
  await page.getByTestId('filter-owner').click();
  await page.getByRole('option', { name: 'All Owners' }).click();
  await page.getByTestId('crm-search').fill('Olivia');
  const row = page.getByTestId('contacts-tab').getByRole('row').filter({ hasText: 'Olivia Hartley' });
  await row.getByRole('button', { name: '1-Click Call Contact', exact: true }).click();

  await expect(pad(page)).toBeVisible();
  await expect(page.getByTestId('dialer-contact')).toHaveText('Olivia Hartley');
  await expect(numberField(page)).toHaveValue('14155551000');
  await expect(numberField(page)).toBeFocused();
  await expect(page.getByTestId('dialer-caller')).toContainText('+1 (555) 010-0100 • Demo Sales Line');

  await page.getByTestId('dialer-call').click();
  await expect(page.getByTestId('dialer-status')).toHaveText(/Calling|Connecting/);
  await expect.poll(() => carrierOps(page)).toContain('newCall');
  expect(await carrier(page, (c) => c.actions.find((a) => a.op === 'newCall')?.arg)).toMatchObject({ destinationNumber: '+14155551000', callerNumber: '+15550100100' });

  await carrier(page, (c) => c.answer());
  await expect(page.getByTestId('dialer-status')).toContainText('Connected');
  // A key while connected sounds and goes to the carrier as a tone.
  await page.getByTestId('dialer-key-5').click();
  await expect.poll(() => carrier(page, (c) => c.actions.filter((a) => a.op === 'dtmf').map((a) => a.arg))).toEqual(['5']);
  // The end report is sent only for a call that lasted: wait for the first counted second.
  await expect(page.getByTestId('dialer-duration')).not.toHaveText('00:00');
  await page.getByTestId('dialer-hangup').click();

  await expect(page.getByTestId('dialer-disposition')).toBeVisible();
  await page.getByRole('radio', { name: 'Left Voicemail' }).click();
  await pad(page).getByRole('textbox', { name: 'Notes' }).fill('Asked for a call back on Friday');

  // The first save is refused by the platform: the notes stay and the user is told.
  await sim(request, '/__sim/fail-contact-writes', { count: 1, mode: 'refuse' });
  await page.getByTestId('dialer-save-log').click();
  await expect(notice(page, 'The call note could not be saved')).toBeVisible();
  await expect(pad(page).getByRole('textbox', { name: 'Notes' })).toHaveValue('Asked for a call back on Friday');

  await page.getByTestId('dialer-save-log').click();
  await expect(notice(page, 'Call logged & note added to Journal! (Left Voicemail)')).toBeVisible();
  await expect(pad(page)).toBeHidden();

  const notes = (await (await request.get(`${simOrigin}/__sim/journal-notes?contact=${OLIVIA}`)).json()).notes as { content: string }[];
  expect(notes.map((n) => n.content)).toEqual([
    expect.stringMatching(/^### 📞 Call Outreach Logged\n- \*\*Contact:\*\* Olivia Hartley \(14155551000\)\n- \*\*Outcome:\*\* Left Voicemail\n- \*\*Duration:\*\* \d\d:\d\d\n\n\*\*Discussion Notes:\*\*\nAsked for a call back on Friday$/),
  ]);
  const contact = (await (await request.get(`${simOrigin}/__sim/contact?id=${OLIVIA}`)).json()).contact;
  expect(contact.cm).toMatch(/^📞 Call \(\d\d:\d\d\) - Outcome: Left Voicemail\. Asked for a call back on Friday$/);
  const v = await voice(request);
  expect(v.callEnds).toEqual([{ caller_id: '+15550100100', destination: '+14155551000', duration: expect.any(Number), carrier: 'telnyx' }]);
  expect(v.callEnds[0].duration).toBeGreaterThan(0);
  expect(errors).toEqual([]);
});

test('a refused voice credential leaves the pad idle with a clear notice and reaches no carrier', async ({ page, request }) => {
  const errors = pageErrors(page);
  await signIn(page);
  // The opening prefetch and the call's own request are both refused.
  await sim(request, '/__sim/voice-token', { count: 5, mode: 'refuse' });
  await page.getByTestId('nav-dialpad').click();
  await expect(pad(page)).toBeVisible();
  await expect(page.getByTestId('dialer-contact')).toHaveText('Outbound Call');
  for (const k of ['5', '5', '5', '1', '2', '3', '4', '5', '6', '7']) await page.keyboard.press(k);
  await expect(numberField(page)).toHaveValue('5551234567');
  await page.keyboard.press('Enter');
  await expect(notice(page, 'Voice telephony service temporarily unavailable. Please try again or use your mobile device dialer.')).toBeVisible();
  await expect(page.getByTestId('dialer-call')).toBeVisible();
  expect((await voice(request)).tokenRequests.telnyx).toBeGreaterThanOrEqual(2);
  // No carrier library was loaded, so no stand-in either.
  expect(await page.evaluate(() => '__QUILLMERE_FAKE_CARRIER__' in window)).toBe(false);
  // Escape closes the idle pad.
  await page.keyboard.press('Escape');
  await expect(pad(page)).toBeHidden();
  expect(errors).toEqual([]);
});

test('hanging up a ringing call returns to the pad without a report; Escape ends an answered call', async ({ page, request }) => {
  const errors = pageErrors(page);
  await signIn(page);
  await page.getByTestId('nav-dialpad').click();
  await expect(pad(page)).toBeVisible();
  await numberField(page).fill('+44 20 7946 0958');
  await page.getByTestId('dialer-call').click();
  await expect.poll(() => carrierOps(page)).toContain('newCall');
  await carrier(page, (c) => c.ring());
  await page.getByTestId('dialer-hangup').click();
  await expect(page.getByTestId('dialer-call')).toBeVisible();
  expect(await carrierOps(page)).toContain('hangup');
  expect((await voice(request)).callEnds).toEqual([]);

  // Second call: the token is reused, so no further request.
  const before = (await voice(request)).tokenRequests.telnyx;
  await page.getByTestId('dialer-call').click();
  await expect.poll(async () => (await carrierOps(page)).filter((op) => op === 'newCall').length).toBe(2);
  await carrier(page, (c) => c.answer());
  await expect(page.getByTestId('dialer-status')).toContainText('Connected');
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('dialer-disposition')).toBeVisible();
  expect((await voice(request)).tokenRequests.telnyx).toBe(before);
  expect(errors).toEqual([]);
});
