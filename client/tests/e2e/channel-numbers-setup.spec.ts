// Signal and RCS set-ups from the channel page against the simulator: a
// controlled number registered with its captured code, an external number
// through consent and the security challenge, and an RCS brand submitted for
// review. One signed-in page walks the stories in order.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { expect, platformChannels, sharedSignedInPage, simOrigin, SLOW_TEST_MS } from './session';

interface Channel {
  id: string;
  n: string;
  c: string;
  oc: string;
  st?: string;
  g?: string;
  sig_reg_pin?: string;
  rcs_config?: Record<string, unknown>;
  [k: string]: unknown;
}

async function signalCode(request: APIRequestContext, phone: string): Promise<string> {
  const res = await request.get(simOrigin + '/__sim/signal');
  const { registrations } = (await res.json()) as { registrations: { phone: string; code: string }[] };
  return registrations.find((r) => r.phone === phone)?.code ?? '';
}

const row = (page: Page, name: string) => page.getByRole('row').filter({ hasText: name });

test.describe.serial('Signal and RCS set-up (live)', () => {
  test.describe.configure({ timeout: SLOW_TEST_MS });

  const shared = sharedSignedInPage('/#/channels', async (page) => {
    await expect(row(page, 'Main SMS line')).toBeVisible();
  }, 'the set-ups behave the same from the bundle');

  test('"+ Add Signal" on an SMS row registers its number: the code is captured and filled, and the channel is listed', async ({ request }) => {
    const { page } = shared;
    await row(page, 'Main SMS line').getByTestId('channel-chip-sig').click();
    const dialog = page.getByTestId('signal-setup');
    await expect(dialog.getByTestId('signal-controlled')).toHaveValue('+1 (415) 555-0100 · Main SMS line');
    await expect(dialog.getByText('Auto-OTP Ready')).toBeVisible();
    await dialog.getByTestId('signal-register').click();
    await expect(dialog.getByTestId('signal-capturing')).toContainText('Quillmere is monitoring incoming SMS on your number for the Signal verification code...');
    const code = await signalCode(request, '14155550100');
    expect(code).toMatch(/^\d{6}$/);
    // The platform receives Signal's text on its own number a few seconds later; the dialog picks it up.
    await expect(page.getByText(`1-Click Auto-Intercepted OTP: ${code}`)).toBeVisible();
    await expect(dialog.getByTestId('signal-profile')).toBeVisible();
    await expect(dialog.getByTestId('signal-name')).toHaveValue('Signal (0100)');
    await dialog.getByTestId('signal-pin-toggle').click();
    await page.screenshot({ path: test.info().outputPath('signal-profile.png') });
    const pin = await dialog.getByTestId('signal-pin').inputValue();
    expect(pin).toMatch(/^[1-9]\d{5}$/);
    await dialog.getByTestId('signal-finish').click();
    await expect(page.getByText("Signal Channel 'Signal (0100)' activated with Anti-Takeover Lock!")).toBeVisible();
    await expect(dialog).toHaveCount(0);
    await expect(row(page, 'Signal (0100)')).toBeVisible();
    await expect(row(page, 'Main SMS line').getByTestId('channel-chip-sig')).toHaveText(/Signal Active/);
    const made = (await platformChannels<Channel>(request)).find((c) => c.n === 'Signal (0100)')!;
    expect({ c: made.c, oc: made.oc, st: made.st, pin: made.sig_reg_pin }).toEqual({ c: 'sig', oc: '14155550100', st: 'Active', pin });
  });

  test('an external number needs consent, passes the security challenge and takes a typed code', async ({ request }) => {
    const { page } = shared;
    await page.getByRole('button', { name: 'Create Channel' }).click();
    await page.getByTestId('catalogue-tile-signal').click();
    const dialog = page.getByTestId('signal-setup');
    await dialog.getByText('External Mobile / Landline').click();
    await dialog.getByTestId('signal-external').fill('+1 415 555 0166');
    await expect(dialog.getByTestId('signal-register')).toBeDisabled();
    await dialog.getByTestId('signal-consent').click();
    await dialog.getByTestId('signal-register').click();
    await expect(dialog.getByTestId('signal-challenge')).toContainText('Signal Security Challenge Required');
    await dialog.getByTestId('signal-challenge-token').fill('"signalcaptcha://e2e.token-1"');
    await dialog.getByTestId('signal-challenge-submit').click();
    await expect(dialog.getByTestId('signal-code')).toContainText('+1 (415) 555-0166');
    const code = await signalCode(request, '14155550166');
    await dialog.getByTestId('signal-code-input').fill(`${code.slice(0, 3)} ${code.slice(3)}`);
    await expect(dialog.getByTestId('signal-profile')).toBeVisible();
    await dialog.getByTestId('signal-finish').click();
    await expect(row(page, 'Signal (0166)')).toBeVisible();
  });

  test('"+ RCS" preselects the number, refuses a script address, and the submitted brand shows the review banner', async ({ request }) => {
    const { page } = shared;
    await row(page, 'Main SMS line').getByTestId('channel-chip-rcs').click();
    const dialog = page.getByTestId('rcs-setup');
    await expect(dialog.getByTestId('rcs-select')).toHaveValue('+1 (415) 555-0100 · Main SMS line');
    await expect(dialog.getByTestId('rcs-name')).toHaveValue('RCS (0100)');
    await dialog.getByTestId('rcs-next').click();
    await expect(dialog.getByTestId('rcs-website')).toHaveValue('https://harbourpine.example');
    await expect(dialog.getByTestId('rcs-privacy')).toHaveValue('https://harbourpine.example/privacy');
    await dialog.getByTestId('rcs-website').fill('javascript:alert(document.cookie)');
    await expect(dialog.getByTestId('rcs-problem')).toHaveText('Website and privacy policy addresses must start with http:// or https://.');
    await expect(dialog.getByTestId('rcs-next')).toBeDisabled();
    await expect(dialog.getByTestId('rcs-preview-website')).toHaveCount(0);
    await dialog.getByTestId('rcs-website').fill('harbourpine.example:8443');
    await dialog.getByRole('radio', { name: '#00897b' }).click();
    await page.screenshot({ path: test.info().outputPath('rcs-brand.png') });
    await dialog.getByTestId('rcs-next').click();
    await expect(dialog.getByTestId('rcs-submit')).toBeDisabled();
    await dialog.getByTestId('rcs-consent').click();
    await dialog.getByTestId('rcs-submit').click();
    await expect(
      page.getByText('RCS Channel "RCS (0100)" submitted for carrier verification (Status: REVIEWING). Outbound messages route safely via SMS fallback until carrier review completes.'),
    ).toBeVisible();
    await expect(dialog).toHaveCount(0);
    await expect(page.getByTestId('banner-rcs')).toContainText('RCS (0100)');
    await expect(row(page, 'Main SMS line').getByTestId('channel-chip-rcs')).toHaveText(/RCS Pending/);
    const made = (await platformChannels<Channel>(request)).find((c) => c.n === 'RCS (0100)')!;
    expect({ c: made.c, oc: made.oc, st: made.st }).toEqual({ c: 'rcs', oc: '14155550100', st: 'Reviewing' });
    expect(made.rcs_config).toMatchObject({ brand_status: 'REVIEWING', website: 'https://harbourpine.example', privacy_url: 'https://harbourpine.example/privacy', color: '#00897b' });
  });
});
