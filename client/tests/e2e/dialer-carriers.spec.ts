// The real carriers' libraries in Chromium, with every outside host name
// unresolvable so that nothing leaves the machine: each library is fetched
// only by the first call that needs it, and a call that cannot reach its
// carrier ends idle with a carrier failure text and no uncaught error.

import { test, type Page } from '@playwright/test';
import { ADMIN, SLOW_TEST_MS, expect, fillSignIn, freshPlatformForEachTest, pageErrors } from './session';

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
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    ],
  },
});

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the carriers are loaded the same way from the bundle');
  test.setTimeout(2 * SLOW_TEST_MS);
});
freshPlatformForEachTest();

// Text that only each library's own code holds.
const TELNYX_MARK = 'rtc.telnyx.com';
const TWILIO_MARK = 'eventgw.twilio.com';

/** Every script the page fetched, with its text. */
function scripts(page: Page): Map<string, Promise<string>> {
  const seen = new Map<string, Promise<string>>();
  page.on('response', (r) => {
    if (r.request().resourceType() === 'script' || r.url().endsWith('.js')) seen.set(r.url(), r.text().catch(() => ''));
  });
  return seen;
}
async function holding(seen: Map<string, Promise<string>>, mark: string): Promise<string[]> {
  const out: string[] = [];
  for (const [url, body] of seen) if ((await body).includes(mark)) out.push(url);
  return out;
}

const FAILURES = /Call could not be completed by carrier|Call failed: |Could not initiate carrier call|Call disconnected: |Call ended: |Carrier authentication session expired|The recipient line is busy/;

test('each carrier library loads on its first call only and a carrier out of reach ends the call idle', async ({ page }) => {
  const errors = pageErrors(page);
  // Outside requests are tried (the Twilio library fetches its sounds) but none may get an answer.
  const answeredOutside: string[] = [];
  page.on('requestfinished', (r) => {
    if (!/^https?:\/\/127\.0\.0\.1[:/]/.test(r.url()) && !r.url().startsWith('data:') && !r.url().startsWith('blob:')) answeredOutside.push(r.url());
  });
  const seen = scripts(page);
  await page.goto('/#/signin');
  await fillSignIn(page, ADMIN);
  // Sign-in on a loaded two-core machine can outlast the usual wait.
  await expect(page).toHaveURL(/#\/chat$/, { timeout: 90_000 });
  await page.getByTestId('nav-dialpad').click();
  const pad = page.getByTestId('dialer-pad');
  await expect(pad).toBeVisible();
  // Signed in, on the chat page, with the pad open: no carrier code yet.
  expect(await holding(seen, TELNYX_MARK)).toEqual([]);
  expect(await holding(seen, TWILIO_MARK)).toEqual([]);

  // Notices leave after four seconds: keep every one shown.
  await page.evaluate(() => {
    const texts: string[] = ((window as unknown as { __notices: string[] }).__notices = []);
    const counted = new WeakSet<Element>();
    new MutationObserver(() => {
      for (const n of document.querySelectorAll('.q-notification')) {
        if (counted.has(n)) continue;
        counted.add(n);
        texts.push(n.textContent || '');
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  const failures = async () => (await page.evaluate(() => (window as unknown as { __notices: string[] }).__notices)).filter((t) => FAILURES.test(t));

  await pad.getByRole('textbox', { name: 'Phone number' }).fill('5551234567');
  await page.getByTestId('dialer-call').click();
  await expect.poll(failures, { timeout: 60_000 }).toHaveLength(1);
  await expect(page.getByTestId('dialer-call')).toBeVisible({ timeout: 60_000 });
  expect(await holding(seen, TELNYX_MARK)).toHaveLength(1);
  expect(await holding(seen, TWILIO_MARK)).toEqual([]);

  // The Twilio line: its library comes with its first call.
  await page.getByTestId('dialer-line').click();
  await page.getByRole('option', { name: /Demo Support Line/ }).click();
  await expect(page.getByTestId('dialer-caller')).toContainText('Demo Support Line');
  await page.getByTestId('dialer-call').click();
  await expect(page.getByTestId('dialer-status')).not.toContainText('Calling', { timeout: 60_000 });
  await expect(page.getByTestId('dialer-call')).toBeVisible();
  await expect.poll(failures, { timeout: 60_000 }).toHaveLength(2);
  expect(await holding(seen, TWILIO_MARK)).toHaveLength(1);

  expect(errors).toEqual([]);
  expect(answeredOutside).toEqual([]);
});
