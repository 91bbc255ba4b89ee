// The frame of signed-in pages: the rail by role, the organisation switcher,
// the account menu's password change, and the first-run website prompt.

import { test, expect, type Page } from '@playwright/test';
import fs from 'node:fs';
import path from 'node:path';
import { ADMIN, MANAGER, fillSignIn, openAccountMenu, pageErrors, simOrigin } from './session';

// Every test here signs in afresh; on a busy machine that can take a while.
test.describe.configure({ timeout: 180_000 });

async function signIn(page: Page, user: { email: string; password: string }): Promise<void> {
  await page.goto('/#/signin');
  await fillSignIn(page, user);
  await expect(page).toHaveURL(/#\/chat$/, { timeout: 30_000 });
}

const AGENT = { email: 'agent@demo.quillmere.test', password: 'demo-agent-1' };
const SHOTS = process.env.QUILLMERE_LAYOUT_SHOTS || path.join('test-results', 'layout-shots');

const MAIN = ['chat_bubble', 'forum', 'campaign', 'contacts', 'dialpad', 'insights'];

async function railIcons(page: Page): Promise<string[]> {
  const visible: string[] = [];
  for (const icon of MAIN) if (await page.getByTestId('nav-' + icon).isVisible()) visible.push(icon);
  if (await page.getByTestId('nav-org-settings').isVisible()) visible.push('settings');
  return visible;
}

async function settingsTitles(page: Page): Promise<string[]> {
  await page.getByTestId('nav-org-settings').hover();
  const menu = page.getByTestId('settings-menu');
  await expect(menu).toBeVisible();
  return (await menu.locator('.q-item').allInnerTexts()).map((t) => t.replace(/^\S+\s*/, '').trim());
}

const cases = [
  { name: 'admin', user: ADMIN, rail: [...MAIN, 'settings'], settings: ['Channels', 'Inboxes', 'Integrations', 'Team & Roles', 'Billing', 'Organization Profile', 'Kiosk Subscribe Page'] },
  { name: 'manager', user: MANAGER, rail: [...MAIN, 'settings'], settings: ['Team & Roles'] },
  { name: 'agent', user: AGENT, rail: MAIN.filter((i) => i !== 'campaign'), settings: null },
];

for (const c of cases) {
  test(`the ${c.name} sees the rail entries of the role`, async ({ page }, info) => {
    test.skip(info.project.name !== 'live', 'the rail is the same in both modes; CI time is limited');
    const errors = pageErrors(page);
    await page.setViewportSize({ width: 1280, height: 800 });
    await signIn(page, c.user);
    await expect(page.getByTestId('nav-rail')).toBeVisible();
    await expect(page.getByTestId('org-name')).toHaveText('Harbour & Pine Outfitters');
    expect(await railIcons(page)).toEqual(c.rail);
    if (c.settings) expect(await settingsTitles(page)).toEqual(c.settings);
    // The demo background is a light gradient: dark rail items.
    await expect(page.getByTestId('nav-chat_bubble')).toHaveCSS('color', 'rgb(67, 67, 67)');
    await page.mouse.move(600, 400);
    fs.mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: path.join(SHOTS, `${info.project.name}-${c.name}.png`) });
    expect(errors).toEqual([]);
  });
}

test('switching organisation reloads into the other one, whose website prompt checks the domain', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, ADMIN);
  await page.getByTestId('org-switch-button').click();
  const menu = page.getByTestId('org-menu');
  await expect(menu.getByTestId('org-entry')).toHaveCount(6); // the inactive one is not offered
  await menu.getByTestId('org-search').fill('wholesale');
  await expect(menu.getByTestId('org-entry')).toHaveCount(1);
  await menu.getByTestId('org-search').fill('nothing like it');
  await expect(menu.getByText('No organizations found')).toBeVisible();
  await menu.getByTestId('org-search').fill('wholesale');
  await Promise.all([page.waitForEvent('load'), menu.getByTestId('org-entry').click()]);

  await expect(page.getByTestId('org-name')).toHaveText('Harbour & Pine Wholesale');
  expect(await page.evaluate(() => localStorage.getItem('quillmere_active_uos'))).toBe('66d820016d3f0c1bd6e362a1');

  // The sister organisation has no website yet: the prompt asks for one.
  const card = page.getByTestId('website-card');
  await expect(card).toBeVisible();
  await card.getByTestId('website-field').fill('not a domain');
  await card.getByTestId('website-save').click();
  await expect(card.getByTestId('website-error')).toHaveText('Please enter a valid domain format (example.com).');
  await card.getByTestId('website-field').fill('gone.invalid');
  await card.getByTestId('website-save').click();
  await expect(card.getByTestId('website-error')).toContainText("No DNS 'A' record");
  await card.getByTestId('website-field').fill('https://Shop.Example.com/about');
  await card.getByTestId('website-save').click();
  await expect(page.getByText('Organization website updated successfully!')).toBeVisible();
  await expect(card).toBeHidden();
  await page.reload();
  await expect(page.getByTestId('org-name')).toHaveText('Harbour & Pine Wholesale', { timeout: 30_000 });
  await expect(page.getByTestId('nav-rail')).toBeVisible();
  await expect(page.getByTestId('website-card')).toBeHidden();
});

test('the manager with two organisations gets the switcher without a search field', async ({ page }, info) => {
  test.skip(info.project.name !== 'live', 'the menu is the same in both modes; CI time is limited');
  await signIn(page, MANAGER);
  await page.getByTestId('org-switch-button').click();
  await expect(page.getByTestId('org-menu').getByTestId('org-entry')).toHaveCount(2);
  await expect(page.getByTestId('org-search')).toHaveCount(0);
});

test('changing the password refuses short passwords and codes, then succeeds', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'the dialog and its requests are the same in both modes; CI time is limited');
  await signIn(page, AGENT);
  await openAccountMenu(page);
  await page.getByTestId('menu-change-password').click();
  const dialog = page.getByTestId('password-dialog');
  await dialog.getByTestId('password-send').click();
  await expect(page.getByText('6-digit verification code sent to your email!')).toBeVisible();
  const { code } = (await (await request.get(`${simOrigin}/__sim/password-code?email=${AGENT.email}`)).json()) as { code: string };

  const fill = async (c: string, p: string) => {
    await dialog.getByTestId('password-code').fill(c);
    await dialog.getByTestId('password-new').fill(p);
    await dialog.getByTestId('password-confirm').fill(p);
  };
  const submit = dialog.getByTestId('password-submit');
  await fill(code, 'ninechars');
  await expect(submit).toBeDisabled();
  await fill(code.slice(0, 5), AGENT.password);
  await expect(submit).toBeDisabled();
  // The same password again keeps the demo user's sign-in for the other tests.
  await fill(code, AGENT.password);
  await expect(submit).toBeEnabled();
  await submit.click();
  await expect(dialog.getByText('Password Changed Successfully!')).toBeVisible();
});

test('the header shows the product logo, and its white variant for dark backgrounds is served', async ({ page }, info) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, ADMIN);
  const logo = page.getByTestId('product-logo');
  await expect(logo).toBeVisible();
  // The demo background is light: dark items, the logo with dark lettering.
  await expect(logo).toHaveAttribute('src', /\/img\/logo-with-icon-bg\.svg$/);
  await expect.poll(() => logo.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth > 0)).toBe(true);
  const box = await logo.boundingBox();
  expect(Math.round(box!.height)).toBe(32);
  // Fetched by the page, from the origin it was loaded from.
  for (const variant of ['/img/logo-with-icon-bg.svg', '/img/logo-with-icon-bg-white.svg']) {
    const res = await page.evaluate(async (url) => {
      const r = await fetch(url);
      return { status: r.status, type: r.headers.get('content-type') ?? '', text: await r.text() };
    }, variant);
    expect(res.status, variant).toBe(200);
    expect(res.type, variant).toMatch(/^image\/svg\+xml/);
    expect(res.text, variant).toContain('Quillmere');
  }
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, `${info.project.name}-header-logo.png`), clip: { x: 0, y: 0, width: 1280, height: 90 } });
});
