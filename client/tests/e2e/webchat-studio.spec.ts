// The web-chat studio against the simulator: a new widget with its own colour
// and launcher opacity is created, reopened with its snippet and copied; its
// demo page draws the launcher in that colour, and a visitor's message there
// arrives in the chat list.

import { test, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, platformChannels, signIn, simOrigin, SLOW_TEST_MS } from './session';

freshPlatformForEachTest();

interface Channel {
  id: string;
  n: string;
  c: string;
  oc: string;
  st?: string;
  gn?: string;
  prefs?: Record<string, unknown>;
}

async function rowTool(page: Page, name: string, tool: string) {
  const row = page.getByRole('row').filter({ hasText: name });
  await row.hover();
  await row.getByRole('button', { name: tool }).click();
}

test('a new widget in its own colour is created, its snippet copied, and a visitor on its demo page reaches the chat list', async ({ page, request, context }, info) => {
  test.skip(info.project.name !== 'live', 'the studio behaves the same from the bundle');
  test.setTimeout(SLOW_TEST_MS * 2);
  const errors = pageErrors(page);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: simOrigin });
  await signIn(page);
  await page.goto('/#/channels');
  await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
  await page.getByRole('button', { name: 'Create Channel' }).click();
  await page.getByTestId('catalogue-tile-webchat').click();

  const studio = page.getByTestId('webchat-setup');
  await expect(studio.getByText('Web Chat Studio')).toBeVisible();
  // A new widget has no snippet yet.
  await expect(page.getByTestId('studio-snippet')).toHaveCount(0);
  await page.getByTestId('studio-name').fill('Storefront chat');
  await page.getByTestId('studio-cp').fill('#e4572e');
  const opacity = page.getByTestId('studio-bg-opacity');
  await opacity.focus();
  for (let i = 0; i < 4; i++) await opacity.press('PageDown');
  await expect(studio.getByText('Background Opacity: 60%')).toBeVisible();
  await expect(page.getByTestId('preview-launcher')).toHaveCSS('background-color', 'rgba(228, 87, 46, 0.6)');
  await expect(page.getByTestId('preview-header')).toHaveCSS('background-color', 'rgb(228, 87, 46)');
  await page.screenshot({ path: info.outputPath('studio-create.png') });
  await page.getByTestId('studio-save').click();
  await expect(page.getByText('Web Chat widget created successfully!')).toBeVisible();
  await expect(studio).toBeHidden();

  const widget = (await platformChannels<Channel>(request)).find((c) => c.n === 'Storefront chat')!;
  expect(widget).toMatchObject({ c: 'w', st: 'Active', gn: 'Main' });
  expect(widget.prefs).toMatchObject({ cp: '#e4572e', launcherOpacity: 60, t: 'Chat with us', launcherSize: 'standard' });

  // Reopened from the list: edit mode with the snippet, copied to the clipboard.
  await expect(page.getByRole('row').filter({ hasText: 'Storefront chat' })).toBeVisible();
  await rowTool(page, 'Storefront chat', 'Edit');
  await expect(studio.getByText('Edit Web Chat Widget')).toBeVisible();
  await expect(page.getByTestId('studio-name')).toHaveValue('Storefront chat');
  const snippet = `<script type="text/javascript" data-cfasync="false" async="true" src="${simOrigin}/live/${widget.oc}"></script>`;
  await expect(page.getByTestId('studio-snippet-text')).toHaveText(snippet);
  await page.getByTestId('studio-copy').click();
  await expect(page.getByText('Widget script copied to clipboard!')).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(snippet);
  await page.screenshot({ path: info.outputPath('studio-edit.png') });

  // "Test Live": the demo page draws the launcher from the published settings.
  const [demo] = await Promise.all([context.waitForEvent('page'), page.getByTestId('studio-test-live').click()]);
  await demo.waitForLoadState();
  expect(demo.url()).toBe(`${simOrigin}/webchat-demo/${widget.oc}`);
  expect(await demo.evaluate(() => window.opener)).toBeNull();
  const launcher = demo.locator('[data-quillmere-launcher]');
  await expect(launcher).toHaveCSS('background-color', 'rgba(228, 87, 46, 0.6)');
  await launcher.click();
  await demo.getByRole('textbox', { name: 'Message' }).fill('Do you ship to Canada?');
  await demo.getByRole('textbox', { name: 'Message' }).press('Enter');
  await expect(demo.locator('[data-state="sent"]')).toHaveText('Do you ship to Canada?');
  await demo.screenshot({ path: info.outputPath('demo-page.png') });
  await demo.close();

  await page.getByTestId('studio-cancel').click();
  await page.goto('/#/chat');
  await expect(page.getByText('Do you ship to Canada?').first()).toBeVisible();
  expect(errors).toEqual([]);
});
