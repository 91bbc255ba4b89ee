// The CRM page against the simulator: colleagues' new contacts arrive live,
// tabs follow the user's roles, and a delete the platform refuses is undone.

import { test, type Browser, type Page, type TestInfo } from '@playwright/test';
import { ADMIN, SLOW_TEST_MS, exposeStoresForTest, expect, fillSignIn, freshPlatformForEachTest, pageErrors, sim, storeField } from './session';

const THEO = { email: 'theo@demo.quillmere.test', password: 'demo-agent-2' };
const AGGIE = { email: 'agent@demo.quillmere.test', password: 'demo-agent-1' };
const SALES_LOCK = "Requires 'Sales Mode' permission. Turn on in Team & Roles or user permissions.";

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the CRM page behaves the same from the bundle');
  test.setTimeout(SLOW_TEST_MS);
});
freshPlatformForEachTest();

async function openCrm(page: Page, user: { email: string; password: string }, query = ''): Promise<void> {
  await exposeStoresForTest(page);
  await page.goto('/#/signin');
  await fillSignIn(page, user);
  await expect(page).toHaveURL(/#\/chat$/);
  await page.goto(`/#/crm${query}`);
  await expect(page.getByTestId('page-crm')).toBeVisible();
}

async function secondSession(browser: Browser, info: TestInfo, user: { email: string; password: string }): Promise<Page> {
  const ctx = await browser.newContext({ baseURL: info.project.use.baseURL });
  const page = await ctx.newPage();
  await openCrm(page, user);
  return page;
}

const grid = (page: Page) => page.getByTestId('contacts-tab');

/** The administrator is in sales mode, so the list starts on their own contacts: show everyone's. */
async function allOwners(page: Page): Promise<void> {
  await page.getByTestId('filter-owner').click();
  await page.getByRole('option', { name: 'All Owners' }).click();
  await expect(page.getByTestId('filter-owner')).toHaveValue('All Owners');
}
const row = (page: Page, name: string) => grid(page).getByRole('row').filter({ hasText: name });

test('a contact a colleague adds appears in both open sessions without a reload', async ({ page, browser, request }, info) => {
  // Two sessions sign in and load the book: twice the usual time on a busy machine.
  test.setTimeout(2 * SLOW_TEST_MS);
  const errors = pageErrors(page);
  await openCrm(page, ADMIN);
  const other = await secondSession(browser, info, ADMIN);
  for (const p of [page, other]) {
    await allOwners(p);
    await expect(row(p, 'Aiko Rossi')).toBeVisible();
    await expect.poll(() => storeField(p, 'global', 'connected')).toBe(true);
  }
  const navigations: string[] = [];
  page.on('framenavigated', (f) => navigations.push(f.url()));
  // The list is long and drawn in part: the page search narrows it to the names looked for.
  for (const p of [page, other]) await p.getByTestId('crm-search').fill('Wren');
  await expect(row(page, 'Aiko Rossi')).toHaveCount(0);

  await sim(request, '/__sim/contacts', { contact: { n: 'Wren Ashby', f: 'Wren', l: 'Ashby', p: '14155559911', ow: [] } });
  await expect(row(page, 'Wren Ashby')).toHaveCount(1);
  await expect(row(other, 'Wren Ashby')).toHaveCount(1);
  expect(navigations).toEqual([]);

  // A name carrying markup is shown as its text.
  await page.getByTestId('crm-search').fill('Vic');
  await expect(grid(page).getByText('<b>Vic</b> <img src=x onerror=alert(1)>')).toBeVisible();
  expect(await grid(page).locator('img[src="x"]').count()).toBe(0);
  await other.context().close();
  expect(errors).toEqual([]);
});

test('a delete the platform refuses brings the row back with a notice', async ({ page, request }) => {
  const errors = pageErrors(page);
  await openCrm(page, ADMIN);
  await allOwners(page);
  // The grid draws only the rows near the view: the search brings Liam's row into it.
  await page.getByTestId('crm-search').fill('Nguyen');
  await expect(row(page, 'Liam Nguyen')).toBeVisible();
  page.on('dialog', (d) => void d.accept());

  await sim(request, '/__sim/contacts/fail-next-write', { how: 'http' });
  await row(page, 'Liam Nguyen').hover();
  await row(page, 'Liam Nguyen').getByRole('button', { name: 'Delete' }).click();
  await expect(page.locator('.q-notification').filter({ hasText: 'The contact could not be deleted' })).toBeVisible();
  await expect(row(page, 'Liam Nguyen')).toHaveCount(1);

  // Accepted the second time: the row stays away, also after a reload.
  await row(page, 'Liam Nguyen').hover();
  await row(page, 'Liam Nguyen').getByRole('button', { name: 'Delete' }).click();
  await expect(row(page, 'Liam Nguyen')).toHaveCount(0);
  await page.reload();
  await allOwners(page);
  await page.getByTestId('crm-search').fill('Nguyen');
  await expect(row(page, 'Kwame Nguyen')).toBeVisible();
  await expect(row(page, 'Liam Nguyen')).toHaveCount(0);
  expect(errors).toEqual([]);
});

test('a user restricted to own contacts sees only those, and export, duplicates and the org timeline fall back', async ({ page }) => {
  const errors = pageErrors(page);
  await openCrm(page, THEO, '?tab=export');
  await expect(page.locator('.q-notification').filter({ hasText: 'Access restricted.' }).first()).toBeVisible();
  await expect(page).toHaveURL(/tab=contacts/);
  await expect(grid(page)).toBeVisible();
  // Owned by Theo in every stored form: a list, "admin|theo" text, JSON text, comma text.
  for (const name of ['Quinn Barlow', 'Rosa Imbert', 'Sam Achterberg', 'Tove Lindahl']) await expect(row(page, name)).toBeVisible();
  // Owned by the administrator only, or by nobody.
  await expect(row(page, '14155552006')).toHaveCount(0);
  await expect(row(page, 'Uma Castellanos')).toHaveCount(0);
  await expect(page.getByTestId('filter-owner')).toHaveCount(0);
  await row(page, 'Quinn Barlow').hover();
  await expect(row(page, 'Quinn Barlow').getByRole('button', { name: 'Delete' })).toHaveCount(0);
  await expect(row(page, 'Quinn Barlow').getByRole('button', { name: 'Merge Contact' })).toHaveCount(0);
  // The editor's actions offer no merge either.
  await row(page, 'Quinn Barlow').getByRole('cell').first().click();
  await page.getByTestId('contact-editor-actions').click();
  await expect(page.getByText('Clean & Normalize')).toBeVisible();
  await expect(page.getByTestId('contact-editor-merge')).toHaveCount(0);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);

  await page.getByTestId('crm-tab-duplicates').click();
  await expect(page.locator('.q-notification').filter({ hasText: 'Access restricted.' }).first()).toBeVisible();
  await expect(grid(page)).toBeVisible();
  await page.goto('/#/crm?tab=org-timeline');
  await expect(page).toHaveURL(/tab=timeline/);
  await expect(page.getByTestId('timeline')).toBeVisible();
  expect(errors).toEqual([]);
});

test('sales tabs open for a user in sales mode with their introduction once; without sales mode they stay locked', async ({ page, browser }, info) => {
  test.setTimeout(2 * SLOW_TEST_MS);
  const errors = pageErrors(page);
  await openCrm(page, ADMIN, '?tab=pipeline');
  const intro = page.getByTestId('sales-intro');
  await expect(intro).toBeVisible();
  await expect(intro).toContainText('Lead Pipeline');
  await expect(page.getByTestId('crm-search')).toHaveCount(0);
  await page.getByTestId('sales-intro-confirm').click();
  await expect(intro).toHaveCount(0);
  await expect(page.getByTestId('lead-pipeline')).toBeVisible();
  await page.reload();
  await expect(page.getByTestId('lead-pipeline')).toBeVisible();
  await expect(intro).toHaveCount(0);
  await page.getByTestId('crm-about-section').click();
  await expect(intro).toBeVisible();
  await page.getByTestId('sales-intro-confirm').click();
  // Another section chosen on the page has its own introduction.
  await page.getByTestId('crm-tab-daily-todo').click();
  await expect(intro).toContainText('Daily ToDo');
  await page.getByTestId('sales-intro-confirm').click();
  await expect(page).toHaveURL(/tab=daily-todo/);
  // The search comes back, empty, on the contacts tab.
  await page.getByTestId('crm-tab-contacts').click();
  await expect(page.getByTestId('crm-search')).toBeVisible();

  const aggie = await secondSession(browser, info, AGGIE);
  await aggie.getByTestId('crm-tab-pipeline').click();
  await expect(aggie.locator('.q-notification').filter({ hasText: SALES_LOCK }).first()).toBeVisible();
  await expect(aggie.getByTestId('contacts-tab')).toBeVisible();
  await aggie.goto('/#/crm?tab=daily-todo');
  await expect(aggie).toHaveURL(/tab=contacts/);
  await expect(aggie.getByTestId('sales-intro')).toHaveCount(0);
  await aggie.context().close();
  expect(errors).toEqual([]);
});

test('a contact added with the form and a merge reach a second open session without a reload', async ({ page, browser }, info) => {
  test.setTimeout(2 * SLOW_TEST_MS);
  const errors = pageErrors(page);
  await openCrm(page, ADMIN);
  const other = await secondSession(browser, info, ADMIN);
  await allOwners(other);
  await expect.poll(() => storeField(other, 'global', 'connected')).toBe(true);
  await expect.poll(() => storeField(page, 'global', 'connected')).toBe(true);
  const navigations: string[] = [];
  other.on('framenavigated', (f) => navigations.push(f.url()));
  await other.getByTestId('crm-search').fill('Yara');
  await expect(row(other, 'Yara')).toHaveCount(0);

  // Two contacts made with the add form in the first session…
  for (const [first, last, phone] of [['Yara', 'Prime', '4155550161'], ['Yara', 'Copy', '4155550162']]) {
    await page.getByTestId('crm-create-newContact').click();
    await page.getByTestId('add-contact-f').fill(first);
    await page.getByTestId('add-contact-l').fill(last);
    await page.getByTestId('add-contact-p').fill(phone);
    await page.getByTestId('add-contact-save').click();
    await expect(page.locator('.q-notification').filter({ hasText: 'Contact saved successfully' }).first()).toBeVisible();
    await expect(row(other, `${first} ${last}`)).toHaveCount(1);
  }

  // …and merged there: the second session loses the secondary.
  await page.goto('/#/crm?tab=contacts');
  await page.getByTestId('crm-search').fill('Yara Prime');
  const primary = grid(page).getByTestId('grid-row').filter({ hasText: 'Yara Prime' });
  await primary.hover();
  await primary.getByTestId('grid-tool-merge').click();
  await page.getByTestId('merge-secondary').locator('input').fill('Yara Copy');
  await page.getByRole('option', { name: /Yara Copy/ }).click();
  await page.getByTestId('merge-submit').click();
  await expect(page.locator('.q-notification').filter({ hasText: 'Contacts successfully merged into parent record!' })).toBeVisible();
  await expect(row(other, 'Yara Copy')).toHaveCount(0);
  await expect(row(other, 'Yara Prime')).toHaveCount(1);
  expect(navigations).toEqual([]);
  await other.context().close();
  expect(errors).toEqual([]);
});
