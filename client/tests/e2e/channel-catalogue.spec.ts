// The channel catalogue from the channel page: search, counts of connected
// channels, and a tile opening its set-up dialog with the "Main" inbox chosen.

import { test } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, signIn, SLOW_TEST_MS } from './session';

freshPlatformForEachTest();

test('the catalogue finds channels by keyword and a tile opens its set-up with "Main" preselected', async ({ page }, info) => {
  test.skip(info.project.name !== 'live', 'the catalogue and set-up dialogs behave the same from the bundle');
  test.setTimeout(SLOW_TEST_MS);
  const errors = pageErrors(page);
  await signIn(page);
  await page.goto('/#/channels');
  await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('channel-list.png') });
  // The grid shows the add button's "+ " as an icon.
  await page.getByRole('button', { name: 'Create Channel' }).click();

  const catalogue = page.getByTestId('channel-catalogue');
  const tiles = catalogue.locator('[data-testid^="catalogue-tile-"]');
  await expect(catalogue.getByText('Connect a Channel')).toBeVisible();
  await expect(tiles).toHaveCount(24);
  // The demo organisation has a Gmail mailbox and no Viber account.
  await expect(page.getByTestId('catalogue-caption-gmail')).toHaveText(/^\d+ Active$/);
  await expect(page.getByTestId('catalogue-caption-viber')).toHaveText('Global');
  await page.screenshot({ path: test.info().outputPath('catalogue.png') });

  const search = page.getByTestId('catalogue-search');
  await search.fill('mail');
  await expect(tiles).toHaveCount(5);
  await expect(page.getByTestId('catalogue-tile-linkedin')).toBeVisible();
  await search.fill('zzz');
  await expect(page.getByText('No channels match your search')).toBeVisible();
  await page.getByRole('button', { name: 'Show All Channels' }).click();
  await expect(tiles).toHaveCount(24);

  await page.getByTestId('catalogue-tile-o365').click();
  await expect(catalogue).toBeHidden();
  const dialog = page.getByTestId('email-setup');
  await expect(dialog.getByText('Connect Email Channel', { exact: true })).toBeVisible();
  await expect(dialog.getByRole('tab', { name: 'Microsoft 365' })).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByTestId('setup-inbox')).toHaveValue('Main');
  await expect(dialog.getByTestId('email-o365-signin')).toHaveText('Sign in with Microsoft 365 (1-Click OAuth)');
  await page.getByTestId('setup-close').click();
  await expect(dialog).toBeHidden();

  // A tile of a connector dialog opens it on its own tab.
  await page.getByRole('button', { name: 'Create Channel' }).click();
  await page.getByTestId('catalogue-tile-telegram_business').click();
  const telegram = page.getByTestId('telegram-setup');
  await expect(telegram.getByTestId('setup-tab-business')).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByTestId('setup-inbox')).toHaveValue('Main');
  await page.getByTestId('setup-close').click();
  await expect(telegram).toBeHidden();
  expect(errors).toEqual([]);
});
