// Connecting mailboxes, relays and messaging apps from the channel page
// against the simulator: the platform's verdict is what the user sees, and
// no password or token shows up in a console line or an error report.

import { test, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, signIn, SLOW_TEST_MS } from './session';

freshPlatformForEachTest();

const SECRETS = ['p@ss&word=1', 'wrong-pass-1', 'relay-secret-9', 'AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1', 'line-secret-token'];

/** Console lines and error reports the page produced, to check for secrets. */
function watchLeaks(page: Page): string[] {
  const seen: string[] = [];
  page.on('console', (m) => seen.push(m.text()));
  page.on('pageerror', (e) => seen.push('pageerror ' + String(e)));
  page.on('request', (r) => {
    if (r.url().includes('/proc/jserror')) seen.push('jserror ' + r.url() + ' ' + (r.postData() ?? ''));
  });
  return seen;
}

async function openChannels(page: Page): Promise<void> {
  await signIn(page);
  await page.goto(page.url().replace(/#.*$/, '#/channels'));
  await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
}

async function openTile(page: Page, tile: string): Promise<void> {
  await page.getByRole('button', { name: 'Create Channel' }).click();
  await page.getByTestId(`catalogue-tile-${tile}`).click();
}

const field = (page: Page, id: string) => page.getByTestId(id);

test('Gmail: the consent pop-up adds the mailbox to the list', async ({ page }) => {
  test.setTimeout(SLOW_TEST_MS);
  await openChannels(page);
  await openTile(page, 'gmail');
  const dialog = page.getByTestId('email-setup');
  await expect(dialog.getByText('Google Workspace & Gmail 1-Click Integration')).toBeVisible();
  const popupOpened = page.waitForEvent('popup');
  await dialog.getByTestId('email-gmail-signin').click();
  const popup = await popupOpened;
  // The dialog closes first.
  await expect(dialog).toBeHidden();
  await expect(popup.getByTestId('simulated')).toBeVisible();
  const auth = new URL(popup.url());
  expect(auth.pathname).toBe('/sim/google/consent');
  expect(auth.searchParams.get('redirect_uri')).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/proc\/gmail$/);
  expect(auth.searchParams.get('access_type')).toBe('offline');
  await popup.getByLabel('Account').fill('ops.desk@gmail.com');
  await popup.getByRole('button', { name: 'Allow' }).click();
  await expect(page.getByText('Connected ops.desk@gmail.com successfully!')).toBeVisible();
  await expect(page.getByTestId('page-channels').getByText('ops.desk@gmail.com').first()).toBeVisible();
});

test.describe('e-mail and app connections (live)', () => {
  test.beforeEach(({ page: _page }, info) => {
    test.skip(info.project.name !== 'live', 'these flows behave the same from the bundle');
  });
  test.describe.configure({ timeout: SLOW_TEST_MS });

  test('IMAP with an iCloud address: completion, a refused password in the error panel, then connected; the relay notice goes on refusal and success', async ({ page }) => {
    const leaks = watchLeaks(page);
    await openChannels(page);
    await openTile(page, 'imap');
    const dialog = page.getByTestId('email-setup');
    await field(page, 'imap-user').fill('demo.mailbox@icloud.com');
    await field(page, 'imap-pass').fill('wrong-pass-1');
    await expect(field(page, 'imap-host')).toHaveValue('imap.mail.me.com');
    await expect(field(page, 'smtp-host')).toHaveValue('smtp.mail.me.com');
    await expect(field(page, 'smtp-user')).toHaveValue('demo.mailbox@icloud.com');
    await expect(field(page, 'imap-name')).toHaveValue('demo.mailbox@icloud.com');
    await field(page, 'smtp-port').fill('25');
    await dialog.getByTestId('imap-connect').click();
    await expect(page.getByText('Port 25 is blocked by ISPs and not supported. Please use port 587, 465, or 2525.')).toBeVisible();
    await field(page, 'smtp-port').fill('587');
    await dialog.getByTestId('imap-connect').click();
    const panel = page.getByTestId('email-error-panel');
    await expect(panel.getByTestId('email-error-title')).toHaveText('IMAP/SMTP Connection Failed');
    await expect(panel.getByTestId('email-error-details')).toContainText('AUTHENTICATIONFAILED');
    await page.screenshot({ path: test.info().outputPath('imap-error.png') });
    await panel.getByTestId('email-error-dismiss').click();
    await expect(panel).toBeHidden();
    await field(page, 'imap-pass').fill('p@ss&word=1');
    await dialog.getByTestId('imap-connect').click();
    await expect(page.getByText('IMAP/SMTP Mailbox connected successfully!')).toBeVisible();
    await expect(dialog).toBeHidden();
    await expect(page.getByTestId('page-channels').getByText('demo.mailbox@icloud.com').first()).toBeVisible();

    // Relay: an unknown host is refused after validation; the persistent notice goes either way.
    await openTile(page, 'smtp_broadcast');
    await field(page, 'relay-host').fill('relay.nowhere.invalid');
    await field(page, 'relay-pass').fill('relay-secret-9');
    await field(page, 'relay-from-email').fill('news@harbourpine.example');
    await dialog.getByTestId('relay-connect').click();
    const validating = page.getByText('Validating SMTP server and sending test email to', { exact: false });
    await expect(validating).toBeVisible();
    await expect(panel.getByTestId('email-error-title')).toHaveText('SMTP Verification Failed');
    await expect(panel.getByTestId('email-error-details')).toHaveText('getaddrinfo ENOTFOUND relay.nowhere.invalid');
    await expect(validating).toBeHidden();
    await panel.getByTestId('email-error-dismiss').click();
    await dialog.getByTestId('relay-preset-sendgrid').click();
    await expect(field(page, 'relay-user')).toHaveValue('apikey');
    await dialog.getByTestId('relay-connect').click();
    await expect(page.getByText(/SMTP verified and connected! Test message was accepted by/)).toBeVisible();
    await expect(validating).toBeHidden();
    await expect(page.getByTestId('page-channels').getByText('SMTP Broadcast - news@harbourpine.example')).toBeVisible();

    // The forms were kept between openings (the relay's host is still there).
    await openTile(page, 'smtp_broadcast');
    await expect(field(page, 'relay-host')).toHaveValue('smtp.sendgrid.net');
    await page.getByTestId('setup-close').click();

    for (const line of leaks) for (const secret of SECRETS) expect(line).not.toContain(secret);
  });

  test('Telegram, Slack and LINE connect; a refused token says why; "?t=fbadd" reopens the Meta tab and two accounts connect', async ({ page }) => {
    const leaks = watchLeaks(page);
    await openChannels(page);

    await openTile(page, 'telegram');
    const tg = page.getByTestId('telegram-setup');
    await field(page, 'tg-bot-token').fill('  123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1  ');
    await expect(tg.getByTestId('tg-bot-token-ok')).toBeVisible();
    await field(page, 'tg-bot-n').fill('Harbour support bot');
    await tg.getByTestId('tg-connect').click();
    await expect(page.getByText('Telegram Bot connected successfully!')).toBeVisible();
    await expect(page.getByTestId('page-channels').getByText('Harbour support bot')).toBeVisible();

    await openTile(page, 'slack');
    const slack = page.getByTestId('workplace-setup');
    await slack.getByTestId('workplace-connect').click();
    await expect(page.getByText('Please enter your Slack Bot Token or Channel ID')).toBeVisible();
    await field(page, 'slack-channel_id').fill('C0123456789');
    await field(page, 'slack-n').fill('#partner-collab');
    await slack.getByTestId('workplace-connect').click();
    await expect(page.getByText('Slack Connect channel connected!')).toBeVisible();
    await expect(page.getByTestId('page-channels').getByText('#partner-collab')).toBeVisible();

    await openTile(page, 'line');
    const apps = page.getByTestId('global-apps-setup');
    await field(page, 'line-token').fill('invalid-line-token');
    await apps.getByTestId('global-connect').click();
    const refusal = page.getByRole('dialog').filter({ hasText: 'LINE Connection Error' });
    await expect(refusal).toContainText('Error connecting LINE Channel: Authentication failed: invalid channel access token');
    await refusal.getByRole('button', { name: 'OK' }).click();
    await field(page, 'line-token').fill('line-secret-token');
    await field(page, 'line-n').fill('LINE Support');
    await apps.getByTestId('global-connect').click();
    await expect(page.getByText('LINE channel connected!')).toBeVisible();
    await expect(page.getByTestId('page-channels').getByText('LINE Support')).toBeVisible();

    // Back from Meta's login: the social dialog opens on its Meta tab with the offered accounts checked.
    await page.goto(page.url().replace(/\/?#.*$/, '/?t=fbadd#/channels'));
    const social = page.getByTestId('social-setup');
    await expect(social.getByTestId('setup-tab-meta')).toHaveAttribute('aria-selected', 'true');
    const accounts = social.getByTestId('meta-accounts');
    await expect(accounts.getByText('Harbour & Pine Outlet')).toBeVisible();
    // A name written with markup is shown as text.
    await expect(accounts.getByText('<b>harbourpine.outlet</b>')).toBeVisible();
    await expect(accounts.getByText('Instagram Direct')).toBeVisible();
    await expect(accounts.getByRole('checkbox')).toHaveCount(2);
    for (const box of await accounts.getByRole('checkbox').all()) await expect(box).toHaveAttribute('aria-checked', 'true');
    await page.screenshot({ path: test.info().outputPath('meta-tab.png') });
    await social.getByTestId('meta-connect').click();
    await expect(page.getByText('Channel(s) connected successfully!')).toBeVisible();
    await expect(page.getByTestId('page-channels').getByText('Harbour & Pine Outlet')).toBeVisible();
    await expect(page.getByTestId('page-channels').getByText('<b>harbourpine.outlet</b>')).toBeVisible();

    for (const line of leaks) for (const secret of SECRETS) expect(line).not.toContain(secret);
  });
});
