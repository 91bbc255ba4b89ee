import { test } from '@playwright/test';
import { ADMIN, MANAGER, fillSignIn, pageErrors, signIn, signOutFromMenu, sim, simOrigin, storedKeys, expect, SLOW_TEST_MS } from './session';

test.beforeEach(async ({ request }) => {
  test.setTimeout(SLOW_TEST_MS);
  await sim(request, '/__sim/up');
  await sim(request, '/__sim/reset');
});

test('a demo user signs in and lands on the chat page', async ({ page }, info) => {
  const errors = pageErrors(page);
  await page.goto('/');
  await expect(page).toHaveTitle('Quillmere');
  // Signed out, the start route sends to the plain sign-in page.
  await expect(page).toHaveURL(/#\/signin$/);
  await page.screenshot({ path: info.outputPath('sign-in.png') });
  await fillSignIn(page, ADMIN);
  await expect(page).toHaveURL(/#\/chat$/);
  await expect(page.getByTestId('org-name')).toHaveText('Harbour & Pine Outfitters');
  await expect(page.getByTestId('page-chat')).toBeVisible();
  const [token, org, label] = await storedKeys(page, ['s_token', 'quillmere_active_uos', 's']);
  expect(token).toBeTruthy();
  expect(org).toBeTruthy();
  expect(label).toMatch(/ noisses$/); // "session …" stored reversed
  await page.screenshot({ path: info.outputPath('signed-in.png') });
  // Signed in, the sign-in page sends straight on to the chat page.
  await page.goto('/#/signin');
  await expect(page).toHaveURL(/#\/chat$/);
  expect(errors).toEqual([]);
});

test('a wrong password shows the platform\'s message and keeps the form filled', async ({ page }) => {
  await page.goto('/#/signin');
  await fillSignIn(page, { email: ADMIN.email, password: 'not-the-password' });
  await expect(page.getByTestId('signin-error')).toHaveText(/Invalid email or password\./);
  await expect(page.getByTestId('signin-email').locator('input')).toHaveValue(ADMIN.email);
  await expect(page).toHaveURL(/#\/signin$/);
});

test('the form checks its fields before sending', async ({ page }, info) => {
  test.skip(info.project.name !== 'live', 'nothing is sent: the checks are the same in both modes');
  await page.goto('/#/signin');
  const submit = page.getByTestId('signin-submit');
  await expect(submit).toBeDisabled();
  await page.getByTestId('signin-email').locator('input').fill('not-an-address');
  await page.getByTestId('signin-password').locator('input').fill('x');
  await expect(submit).toBeEnabled();
  await submit.click();
  await expect(page.getByText('Invalid email address')).toBeVisible();
  await expect(page).toHaveURL(/#\/signin$/);
  // The eye shows the password as typed.
  const pw = page.getByTestId('signin-password').locator('input');
  await expect(pw).toHaveAttribute('type', 'password');
  await page.getByTestId('signin-eye').click();
  await expect(pw).toHaveAttribute('type', 'text');
});

test('a requested page is reached after signing in; an rd naming another origin is ignored', async ({ page }) => {
  await page.goto('/#/settings');
  await expect(page).toHaveURL(/#\/signin\?rd=(\/|%2F)settings$/);
  await fillSignIn(page, ADMIN);
  await expect(page).toHaveURL(/#\/settings$/);
  await expect(page.getByTestId('page-settings')).toBeVisible();

  await signOutFromMenu(page);
  await expect(page).toHaveURL(/signin\?loggedout=1/);
  await page.goto('/#/signin?rd=' + encodeURIComponent('//elsewhere'));
  await fillSignIn(page, ADMIN);
  await expect(page).toHaveURL(/#\/chat$/);
});

test('roles: a manager reaches the team page but not the settings page', async ({ page }) => {
  await signIn(page, MANAGER);
  await page.goto('/#/team');
  await expect(page.getByTestId('page-team')).toBeVisible();
  await page.goto('/#/settings');
  await expect(page).toHaveURL(/#\/chat$/);
});

test('"Sign Out" clears the session keys and lands on the signed-out sign-in page', async ({ page, request }) => {
  const errors = pageErrors(page);
  await signIn(page);
  await request.delete(simOrigin + '/__sim/requests');
  // The next page life makes a fresh session label; a marked one shows the old label went.
  await page.evaluate(() => localStorage.setItem('s', 'marked'));
  await signOutFromMenu(page);
  await expect(page).toHaveURL(/\/signin\?loggedout=1/);
  await expect(page.getByText('Sign in to Quillmere')).toBeVisible();
  const [token, org, label] = await storedKeys(page, ['s_token', 'quillmere_active_uos', 's']);
  expect([token, org]).toEqual([null, null]);
  expect(label).not.toBe('marked');
  const log = (await (await request.get(simOrigin + '/__sim/requests?path=/signout')).json()) as { requests: unknown[] };
  expect(log.requests.length).toBe(1);
  // The session is gone: the chat page sends back to sign-in.
  await page.goto('/#/chat');
  await expect(page).toHaveURL(/#\/signin$/);
  expect(errors).toEqual([]);
});

test('the organisation\'s inactivity limit signs an idle user out', async ({ page, request }) => {
  await sim(request, '/__sim/set', { gvars: { AUTO_SIGNOUT_INACTIVE: true, AUTO_SIGNOUT_MINUTES: 1 } });
  await page.clock.install();
  await signIn(page);
  // The limit comes with the session record: the socket opens only once that record is in.
  await page.waitForFunction(() => (window as unknown as { __QUILLMERE_WS__?: WebSocket }).__QUILLMERE_WS__?.readyState === 1);
  await request.delete(simOrigin + '/__sim/requests');
  await page.clock.fastForward(71_000);
  await expect(page).toHaveURL(/\/signin\?reason=inactivity/);
  expect(await storedKeys(page, ['s_token'])).toEqual([null]);
  const reasons = async () => {
    const log = (await (await request.get(simOrigin + '/__sim/requests?path=/signout')).json()) as {
      requests: { query: Record<string, string> }[];
    };
    return log.requests.map((r) => r.query.reason);
  };
  await expect.poll(reasons).toEqual(['inactivity']);
  await sim(request, '/__sim/set', { gvars: { AUTO_SIGNOUT_INACTIVE: null, AUTO_SIGNOUT_MINUTES: null } });
});

test('the platform\'s sign-out command ends the session in the open window', async ({ page, request }) => {
  await signIn(page);
  await page.waitForFunction(() => (window as unknown as { __QUILLMERE_WS__?: WebSocket }).__QUILLMERE_WS__?.readyState === 1);
  await sim(request, '/__sim/push', { to: ADMIN.email, frame: { a: 'signout', reason: 'password changed' } });
  await expect(page).toHaveURL(/\/signin\?reason=password%20changed/);
  expect(await storedKeys(page, ['s_token', 'quillmere_active_uos'])).toEqual([null, null]);
});

test('an expired session lands on the sign-in page', async ({ page, request }) => {
  const errors = pageErrors(page);
  await signIn(page);
  await sim(request, '/__sim/set', { expire: { email: ADMIN.email } });
  await page.reload();
  await expect(page).toHaveURL(/#\/signin$/);
  await expect(page.getByText('Sign in to Quillmere')).toBeVisible();
  expect(errors).toEqual([]);
});

test.describe('bad answers and failures', () => {
  test('the platform unreachable at sign-in: the connection message', async ({ page, request }) => {
    const errors = pageErrors(page);
    await page.goto('/#/signin');
    await expect(page.getByText('Sign in to Quillmere')).toBeVisible();
    await sim(request, '/__sim/down');
    await fillSignIn(page, ADMIN);
    await expect(page.getByTestId('signin-error')).toHaveText(/Connection error\. Please check your network and try again\./);
    await sim(request, '/__sim/up');
    expect(errors).toEqual([]);
  });

  for (const [name, body, type] of [
    ['an HTML error page', '<html><body><h1>502 Bad Gateway</h1></body></html>', 'text/html'],
    ['malformed JSON', '{"ok": tr', 'application/json'],
    ['an empty answer', '', 'application/json'],
  ] as const) {
    test(`${name} from sign-in: a message, no uncaught error`, async ({ page }) => {
      const errors = pageErrors(page);
      await page.route('**/api/signinup', (route) => route.fulfill({ status: 502, contentType: type, body }));
      await page.goto('/#/signin');
      await fillSignIn(page, ADMIN);
      await expect(page.getByTestId('signin-error')).toHaveText(/Connection error/);
      expect(errors).toEqual([]);
    });

    test(`${name} for the session record: back to sign-in, no uncaught error`, async ({ page }) => {
      const errors = pageErrors(page);
      await signIn(page);
      await page.route('**/proc2/getvars**', (route) => route.fulfill({ status: 500, contentType: type, body }));
      await page.reload();
      await expect(page).toHaveURL(/#\/signin$/);
      expect(errors).toEqual([]);
    });
  }

  test('a record that refuses the new session keeps the user on sign-in with its text', async ({ page }) => {
    await page.route('**/proc2/getvars**', (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, err: 'Organisation suspended' }) }),
    );
    await page.goto('/#/signin');
    await fillSignIn(page, ADMIN);
    await expect(page.getByTestId('signin-error')).toHaveText(/Organisation suspended/);
    await expect(page).toHaveURL(/#\/signin$/);
  });
});
