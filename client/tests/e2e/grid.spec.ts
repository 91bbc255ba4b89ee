// The data grid on the developer grid page (super users only): search over a
// field that is not a column, sorting with missing values, row tools with a
// condition, the events the grid sends, and 50 000 rows in the virtual scroller.

import { test, type Page } from '@playwright/test';
import { ADMIN, expect, freshPlatformForEachTest, pageErrors, signIn, sim } from './session';

test.describe.configure({ timeout: 180_000 });
freshPlatformForEachTest();

test.beforeEach(async ({ request }, info) => {
  test.skip(info.project.name !== 'live', 'the grid draws the same in both modes');
  await sim(request, '/__sim/super', { email: ADMIN.email });
});

const rows = (page: Page) => page.getByTestId('grid-row');
const total = (page: Page) => page.getByTestId('grid-total');
const last = (page: Page) => page.getByTestId('testgrid-last');
const nameOfFirst = (page: Page) => rows(page).first().locator('td').nth(2);
const phoneOfFirst = (page: Page) => rows(page).first().locator('td').nth(3);

async function openGrid(page: Page) {
  await signIn(page, ADMIN);
  await page.goto('/#/testgrid');
  await expect(total(page)).toHaveText('Total Records: 100');
}

test('searches, sorts and reports clicks', async ({ page }) => {
  const errors = pageErrors(page);
  await openGrid(page);

  // The e-mail is not a column, yet the search finds it.
  const search = page.getByTestId('grid-search');
  await search.fill('marchetti6@');
  await expect(total(page)).toHaveText('Total Records: 1');
  await expect(nameOfFirst(page)).toHaveText('Greta Marchetti');
  await search.fill('lagos');
  await expect(total(page)).toHaveText('Total Records: 17');
  await search.fill('');
  await expect(total(page)).toHaveText('Total Records: 100');

  const byName = page.getByTestId('grid-sort-n');
  await byName.click();
  await expect(nameOfFirst(page)).toHaveText('Ada Haddad');
  await expect(page.locator('th[aria-sort="ascending"]')).toContainText('Name');
  await byName.click();
  await expect(nameOfFirst(page)).toHaveText('Luca Silva');
  await expect(page.locator('th[aria-sort="descending"]')).toContainText('Name');

  // Rows without a phone come last ascending and first descending.
  const byPhone = page.getByTestId('grid-sort-p');
  await byPhone.click();
  await expect(phoneOfFirst(page)).toHaveText('+1 (415) 555-0000');
  await byPhone.click();
  await expect(phoneOfFirst(page)).toHaveText('');

  // Tools show on the hovered row, the delete tool only where its condition allows.
  await page.getByTestId('grid-sort-rank').click(); // rank 1 first: r1 (a primary contact), then r98
  const first = rows(page).first();
  await first.hover();
  await expect(first.getByRole('button', { name: 'Edit' })).toBeVisible();
  await expect(first.getByRole('button', { name: 'Delete' })).toHaveCount(0);
  const second = rows(page).nth(1);
  await second.hover();
  await expect(second.getByRole('button', { name: 'Delete' })).toBeVisible();
  await expect(first.getByRole('button', { name: 'Edit' })).toHaveCount(0);
  await second.getByRole('button', { name: 'Delete' }).click();
  await expect(last(page)).toHaveText('Last action: delete,r98');

  await first.locator('td').nth(2).click();
  await expect(last(page)).toHaveText('Last action: row,r1');
  await first.getByTitle('1-Click Call Contact via WebRTC').click();
  await expect(last(page)).toHaveText('Last action: call,r1');
  await first.getByTitle('Click to view IP geolocation details').click();
  await expect(page.getByTestId('ip-info')).toContainText('203.0.113.0');
  await expect(last(page)).toHaveText('Last action: ip,203.0.113.0,[object Object]');
  await page.keyboard.press('Escape');

  // Rows are reachable from the keyboard.
  await first.focus();
  await page.keyboard.press('Enter');
  await expect(last(page)).toHaveText('Last action: row,r1');
  expect(errors).toEqual([]);
});

test('50 000 rows stay virtual and scroll to the last one', async ({ page }) => {
  await openGrid(page);
  await page.getByTestId('testgrid-count').getByRole('button', { name: '50,000' }).click();
  await expect(total(page)).toHaveText('Total Records: 50,000');
  expect(await rows(page).count()).toBeLessThan(200);
  await page.locator('.grid-page__table').evaluate((el) => el.scrollTo(0, el.scrollHeight));
  // The last sample row has rank 45 (49 999 mod 97, plus one).
  await expect(rows(page).last().locator('td').nth(8)).toHaveText('#45');
  await expect(total(page)).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('grid-50000.png') });
});
