// Broadcast campaigns against the simulator: what the editor stores for a
// scheduled SMS and an e-mail, a "now" broadcast turning sent on the
// platform's frame, and the A/B results with a winner rolled out.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, SLOW_TEST_MS, expect, fillSignIn, freshPlatformForEachTest, pageErrors, sim, simOrigin } from './session';

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the campaigns page behaves the same from the bundle; the one difference (the logo origin) is a unit test');
  test.setTimeout(SLOW_TEST_MS);
});
freshPlatformForEachTest();

interface Stored {
  id: string;
  n: string;
  [key: string]: unknown;
}

async function stored(request: APIRequestContext, name: string): Promise<Stored | undefined> {
  const res = await request.get(simOrigin + '/__sim/campaigns');
  const body = (await res.json()) as { broadcasts: Stored[] };
  return body.broadcasts.find((b) => b.n === name);
}

async function openCampaigns(page: Page): Promise<void> {
  await page.goto('/#/signin');
  await fillSignIn(page, ADMIN);
  await expect(page).toHaveURL(/#\/chat$/);
  await page.goto('/#/campaigns');
  await expect(page.getByTestId('campaigns-page')).toBeVisible();
  await expect(page.getByTestId('broadcast-list')).toBeVisible();
}

/** Step 1 for a new broadcast: name, channel type, the VIP tag. */
async function audienceStep(page: Page, name: string, type: 'sms' | 'email'): Promise<void> {
  await page.getByTestId('campaigns-create').click();
  await page.getByTestId('bc-name').fill(name);
  await page.getByTestId(`bc-type-${type}`).click();
  await page.getByTestId('bc-tags').click();
  await page.getByRole('option', { name: 'VIP' }).click();
  await page.keyboard.press('Escape');
  await expect(page.getByTestId('bc-channels')).not.toHaveText(/^\s*Sender channel\s*$/);
  await page.getByTestId('bc-next-1').click();
}

const nextYear = new Date().getFullYear() + 1;

test.describe('a browser in Tokyo', () => {
  test.use({ timezoneId: 'Asia/Tokyo' });

  test('schedules an SMS broadcast for 09:30 in Chicago: stored as those integers with the zone', async ({ page, request }) => {
    const errors = pageErrors(page);
    await openCampaigns(page);
    await audienceStep(page, 'Chicago morning', 'sms');
    // Step 2 refuses an empty body.
    await page.getByTestId('bc-next-2').click();
    await expect(page.getByText('Message body is required')).toBeVisible();
    await page.getByTestId('bc-body').fill('Doors open at 10, {FIRST}!');
    await expect(page.getByTestId('bc-segments')).toContainText('1 segments · GSM-7');
    await page.getByTestId('bc-next-2').click();

    await page.getByRole('radio', { name: 'Schedule for later' }).click();
    // The zone starts as the browser's own.
    await expect(page.getByTestId('bc-zone')).toHaveValue('Asia/Tokyo');
    await page.getByTestId('bc-zone').fill('chicago');
    await page.getByRole('option', { name: 'America/Chicago' }).click();
    await page.getByTestId('bc-when').fill(`${nextYear}-03-09 09:30`);

    // A refused write keeps the editor open with the platform's reason.
    await sim(request, '/__sim/campaigns/refuse-next', { refuse: 'Sending quota exceeded' });
    await page.getByTestId('bc-save').click();
    await expect(page.getByText('Sending quota exceeded')).toBeVisible();
    await expect(page.getByTestId('broadcast-editor')).toBeVisible();
    expect(await stored(request, 'Chicago morning')).toBeUndefined();

    await page.getByTestId('bc-save').click();
    await expect(page.getByText('Broadcast saved successfully')).toBeVisible();
    await expect(page.getByTestId('broadcast-list')).toBeVisible();
    const rec = await stored(request, 'Chicago morning');
    expect(rec).toMatchObject({ r: 1, s: 0, sdy: nextYear, sdm: 3, sdd: 9, sth: 9, stm: 30, stz: 'America/Chicago', stz_strategy: 'stagger', tcpa_guard: 1, sms: 1, sme: 'GSM-7' });
    expect((rec?.ch as string[]).length).toBe(1);

    await page.getByTestId('campaigns-nav-s').click();
    const row = page.getByTestId('broadcast-row').filter({ hasText: 'Chicago morning' });
    await expect(row.getByTestId('broadcast-schedule')).toHaveText(`${nextYear}-03-09 09:30`);
    expect(errors).toEqual([]);
  });
});

test('an e-mail from the starter is stored as compiled HTML; a script in the MJML does not run in the preview', async ({ page, request }) => {
  const errors = pageErrors(page);
  await openCampaigns(page);
  await audienceStep(page, 'Spring letter', 'email');
  const preview = page.frameLocator('[data-testid="email-preview"]');
  await expect(preview.getByText('Special Announcement')).toBeVisible();

  const source = page.getByTestId('email-mjml');
  const mjml = await source.inputValue();
  await source.fill(mjml.replace('</mj-column>', '<mj-raw><script>parent.document.title = "pwned"; document.body.setAttribute("data-ran", "1")</script></mj-raw><mj-text>Script test</mj-text></mj-column>'));
  await expect(preview.getByText('Script test')).toBeVisible();
  await expect(preview.locator('body')).not.toHaveAttribute('data-ran', '1');
  await expect(preview.locator('script')).toHaveCount(0);
  expect(await page.title()).not.toBe('pwned');

  // A compile error is shown.
  await source.fill(mjml.replace('<mj-text align="center"', '<mj-text bogus-attribute="1" align="center"'));
  await expect(page.getByTestId('email-errors')).toContainText('bogus-attribute');
  await source.fill(mjml);
  await expect(page.getByTestId('email-errors')).toHaveCount(0);

  await page.getByTestId('bc-next-2').click();
  await expect(page.getByText('Email subject line is required')).toBeVisible();
  await page.getByTestId('bc-subject').fill('Spring is here');
  await page.getByTestId('bc-next-2').click();
  await page.getByTestId('bc-save-draft').click();
  await expect(page.getByText('Broadcast saved successfully')).toBeVisible();

  const rec = await stored(request, 'Spring letter');
  expect(rec).toMatchObject({ r: 0, s: 0, sub: 'Spring is here' });
  expect(String(rec?.b)).toMatch(/^<!doctype html>/i);
  expect(String(rec?.b)).toContain('Special Announcement');
  expect(String(rec?.b)).not.toContain('<mj-');
  expect(String(rec?.mjml)).toContain('<mjml>');
  expect(errors).toEqual([]);
});

test('"now" moves from Scheduled to Sent on the platform\'s frame', async ({ page, request }) => {
  await sim(request, '/__sim/campaigns/hold-sends', { on: true });
  await openCampaigns(page);
  await audienceStep(page, 'Flash sale now', 'sms');
  await page.getByTestId('bc-body').fill('Flash sale today only!');
  await page.getByTestId('bc-next-2').click();
  await expect(page.getByRole('radio', { name: 'Send now' })).toBeChecked();
  await page.getByTestId('bc-save').click();
  await expect(page.getByText('Broadcast saved successfully')).toBeVisible();
  expect(await stored(request, 'Flash sale now')).toMatchObject({ r: 1, s: 0 });

  await page.getByTestId('campaigns-nav-s').click();
  const row = page.getByTestId('broadcast-row').filter({ hasText: 'Flash sale now' });
  await expect(row).toBeVisible();
  await sim(request, '/__sim/campaigns/release');
  await expect(row).toHaveCount(0);
  await page.getByTestId('campaigns-nav-r').click();
  await expect(page.getByTestId('broadcast-row').filter({ hasText: 'Flash sale now' })).toBeVisible();
});

test('A/B results show the rates and the lift; the chosen winner is rolled out', async ({ page, request }) => {
  await openCampaigns(page);
  await page.getByTestId('campaigns-nav-r').click();
  const row = page.getByTestId('broadcast-row').filter({ hasText: 'Winter boots A/B' });
  await row.getByTestId('broadcast-ab').click();
  const dialog = page.getByTestId('ab-results');
  await expect(dialog.getByTestId('ab-metric')).toHaveText('Highest Reply Rate');
  await expect(dialog.getByTestId('ab-row-A').getByTestId('ab-reply-rate')).toHaveText('6.0%');
  await expect(dialog.getByTestId('ab-row-B').getByTestId('ab-reply-rate')).toHaveText('9.6%');
  await expect(dialog.getByTestId('ab-row-B').getByTestId('ab-lift')).toHaveText('+60%');

  await sim(request, '/__sim/campaigns/refuse-next', { refuse: 'Holdout still running' });
  await dialog.getByTestId('ab-choose-B').click();
  await expect(dialog.getByTestId('ab-error')).toHaveText('Holdout still running');

  await dialog.getByTestId('ab-choose-B').click();
  await expect(dialog.getByTestId('ab-row-B').getByTestId('ab-rolled-out')).toBeVisible();
  const ab = await stored(request, 'Winter boots A/B');
  const all = (await (await request.get(simOrigin + '/__sim/campaigns')).json()) as { abStats: Record<string, unknown> };
  expect(all.abStats[String(ab?.id)]).toMatchObject({ holdout_status: 'rolled_out', winner_variant_id: 'B' });

  // A sent broadcast without tracking figures says so instead of showing made-up ones.
  await page.keyboard.press('Escape');
  await page.getByTestId('broadcast-row').filter({ hasText: 'Holiday hours' }).getByTestId('broadcast-stats').click();
  await expect(page.getByTestId('link-stats-none')).toBeVisible();
});
