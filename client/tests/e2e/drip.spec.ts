// Drip sequences against the simulator: a sequence built, reordered and saved; a status
// change the platform refuses comes back with its message; the audience time-zone dialog
// at a fixed clock.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, signIn, sim, simOrigin, SLOW_TEST_MS } from './session';

interface StoredStep {
  b: string;
  delay_value: number;
  delay_unit: string;
}
interface StoredDrip {
  id: string;
  n: string;
  status: string;
  tags: string[];
  ch: string[];
  ty: string;
  steps: StoredStep[];
}

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'drip sequences behave the same in both modes; one is enough');
  test.setTimeout(SLOW_TEST_MS);
});
freshPlatformForEachTest();

async function storedDrips(request: APIRequestContext): Promise<StoredDrip[]> {
  const res = await request.get(simOrigin + '/__sim/drips');
  return ((await res.json()) as { data: StoredDrip[] }).data;
}

async function openSequences(page: Page): Promise<void> {
  await page.goto('/#/campaigns');
  // Drip sequences have their own entry in the campaigns page's menu.
  await page.getByTestId('campaigns-nav-drip').click();
  await expect(page.getByTestId('drip-row').first()).toBeVisible();
}

const row = (page: Page, name: string) => page.getByTestId('drip-row').filter({ hasText: name });

async function pick(page: Page, testId: string, option: string | RegExp): Promise<void> {
  await page.getByTestId(testId).click();
  await page.getByRole('option', { name: option }).click();
  await page.keyboard.press('Escape');
}

test('a drip sequence is built, its steps reordered, and saved as shown', async ({ page, request }) => {
  const errors = pageErrors(page);
  await signIn(page);
  await openSequences(page);
  await page.getByRole('button', { name: 'Create Drip Sequence' }).first().click();
  const editor = page.getByTestId('drip-editor');
  await expect(editor).toBeVisible();

  await page.getByTestId('drip-name').fill('Spring reactivation');
  await pick(page, 'drip-tags', 'Newsletter');
  await pick(page, 'drip-channels', /Main SMS line/);

  const add = page.getByTestId('drip-add-step');
  await add.click();
  await add.click();
  const steps = page.getByTestId('drip-step');
  await expect(steps).toHaveCount(2);
  await steps.nth(0).getByTestId('drip-step-body').fill('Welcome back, {FIRST}!');
  await steps.nth(1).getByTestId('drip-step-body').fill('Our spring prices end Friday €');
  // An SMS sender: segment counts per step ("€" takes two places).
  await expect(steps.nth(1).getByTestId('drip-step-segments')).toContainText('31 characters · 1 segments · GSM-7');

  await steps.nth(1).getByRole('button', { name: 'Move step up' }).click();
  await expect(steps.nth(0).getByTestId('drip-step-body')).toHaveValue('Our spring prices end Friday €');
  await expect(steps.nth(0).getByRole('button', { name: 'Move step up' })).toBeDisabled();

  await page.getByTestId('drip-save').click();
  await expect(page.getByText('Drip campaign saved successfully')).toBeVisible();
  await expect(editor).toBeHidden();
  await expect(row(page, 'Spring reactivation')).toContainText('Newsletter');

  const saved = (await storedDrips(request)).find((d) => d.n === 'Spring reactivation');
  expect(saved).toBeDefined();
  expect(saved!.ty).toBe('drip');
  expect(saved!.status).toBe('active');
  expect(saved!.steps.map((s) => [s.b, s.delay_value, s.delay_unit])).toEqual([
    ['Our spring prices end Friday €', 2, 'days'],
    ['Welcome back, {FIRST}!', 0, 'days'],
  ]);
  expect(errors).toEqual([]);
});

test('a status change the platform refuses is turned back with its message', async ({ page, request }) => {
  await signIn(page);
  await openSequences(page);
  const toggle = row(page, 'New Lead Welcome').getByRole('switch');
  await expect(toggle).toHaveAttribute('aria-checked', 'true');

  await sim(request, '/__sim/drip/refuse-next-write', { err: 'Carrier registration pending' });
  await toggle.click();
  await expect(page.getByText('Failed to update campaign status')).toBeVisible();
  await expect(toggle).toHaveAttribute('aria-checked', 'true');
  expect((await storedDrips(request)).find((d) => d.n === 'New Lead Welcome')!.status).toBe('active');

  // The next change goes through and is stored.
  await toggle.click();
  await expect(page.getByText('Drip campaign paused')).toBeVisible();
  await expect(toggle).toHaveAttribute('aria-checked', 'false');
  expect((await storedDrips(request)).find((d) => d.n === 'New Lead Welcome')!.status).toBe('inactive');
});

test.describe('the audience time-zone dialog', () => {
  // The browser's own zone must not matter: the dialog reads each recipient's clock.
  test.use({ timezoneId: 'Pacific/Auckland' });

  test('at a fixed clock it counts each region and its quiet hours', async ({ page }) => {
    // A Monday, 13:30 UTC: 09:30 in New York, 08:30 in Chicago, 06:30 in Los Angeles.
    await page.clock.setFixedTime(new Date('2026-06-15T13:30:00Z'));
    await signIn(page);
    await openSequences(page);
    await row(page, 'New Lead Welcome').getByRole('button', { name: /Edit/ }).click();
    await page.getByTestId('drip-analyze-tz').click();
    const dialog = page.getByTestId('tz-distribution');
    await expect(dialog).toBeVisible();

    const cells = async (region: string) =>
      (await dialog.locator(`[data-region="${region}"] td`).allTextContents()).map((t) => t.trim());
    await expect(dialog.getByTestId('tz-totals')).toContainText('Total contacts: 45');
    expect(await cells('eastern')).toEqual(['16', '36%', '0']);
    expect(await cells('central')).toEqual(['9', '20%', '9']);
    expect(await cells('mountain')).toEqual(['7', '16%', '7']);
    expect(await cells('pacific')).toEqual(['8', '18%', '8']);
    expect(await cells('alaska_hawaii')).toEqual(['2', '4%', '2']);
    expect(await cells('other')).toEqual(['3', '7%', '2']);
    await expect(dialog.getByTestId('tz-totals')).toContainText('In quiet hours: 28');
    await expect(dialog.getByTestId('tz-simulation')).toContainText('9:00 AM – 6:00 PM');
    await expect(dialog.getByTestId('tz-simulation')).toContainText('Dispatch Mode: Stagger by Recipient Local Time (Recommended)');
  });
});

test('a generated sequence replaces the steps with the assistant\'s three', async ({ page }) => {
  await signIn(page);
  await openSequences(page);
  await page.getByRole('button', { name: 'Create Drip Sequence' }).first().click();
  await page.getByTestId('drip-name').fill('Trial follow-up');
  await page.getByTestId('drip-add-step').click();
  await page.getByRole('button', { name: 'Generate Sequence' }).click();
  await expect(page.getByText('3-Step drip sequence generated and populated!')).toBeVisible();
  const steps = page.getByTestId('drip-step');
  await expect(steps).toHaveCount(3);
  await expect(steps.nth(0).getByTestId('drip-step-body')).toHaveValue(/^Step 1 of "Trial follow-up"/);
  await expect(steps.nth(2).getByTestId('drip-step-body')).toHaveValue(/^Step 3 of "Trial follow-up"/);
  await expect(steps.nth(1).getByRole('spinbutton', { name: 'Wait' })).toHaveValue('1');
});
