// The inboxes page against the platform simulator: create, rename and delete
// an inbox, a refused delete showing the platform's reason, and a new inbox
// reaching the chat page's inbox filter without a page reload.

import fs from 'node:fs';
import path from 'node:path';
import { test, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, expect, freshPlatformForEachTest, pageErrors, signIn, sim, simOrigin, SLOW_TEST_MS } from './session';

const SHOTS = process.env.QUILLMERE_LAYOUT_SHOTS || path.join('test-results', 'layout-shots');

interface InboxRow {
  id: string;
  n: string;
  chanCnt: number;
  userCnt: number;
}

/** The inboxes as the platform lists them. */
async function platformInboxes(request: APIRequestContext): Promise<InboxRow[]> {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(`${simOrigin}/proc/inboxes?a=r`, { headers: { 'x-session-token': token } });
  return res.json();
}

/** Opens the inboxes page through the settings menu of the rail (no page load). */
async function openInboxesPage(page: Page): Promise<void> {
  await page.getByTestId('nav-org-settings').hover();
  await page.getByTestId('settings-menu').getByText('Inboxes', { exact: true }).click();
  await expect(page.getByTestId('page-inboxes')).toBeVisible();
}

const grid = (page: Page) => page.getByTestId('inboxes-grid');
const gridRow = (page: Page, name: string) =>
  grid(page).locator('tr, [role="row"]').filter({ has: page.getByText(name, { exact: true }) });

/** Presses a row's tool (shown on the hovered row). */
async function rowTool(page: Page, name: string, tool: 'Edit' | 'Delete'): Promise<void> {
  const row = gridRow(page, name);
  await row.hover();
  await row.getByRole('button', { name: tool }).click();
}

async function saveName(page: Page, name: string): Promise<void> {
  const dialog = page.getByRole('dialog');
  const field = dialog.getByLabel('Inbox Name');
  await field.fill(name);
  await field.press('Enter');
  await expect(dialog).toBeHidden();
}

freshPlatformForEachTest();

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the inboxes page behaves the same in both modes');
});

test('an administrator creates, renames and deletes an inbox; a refused delete shows the platform\'s reason', async ({ page, request }, info) => {
  test.setTimeout(SLOW_TEST_MS);
  const errors = pageErrors(page);
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page);
  await openInboxesPage(page);
  for (const name of ['Main', 'Sales', 'Support']) await expect(gridRow(page, name)).toHaveCount(1);

  // Create: the dialog's field is the inbox's name, stored exactly as typed (trimmed).
  await page.getByRole('button', { name: /Create Inbox/ }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('heading')).toHaveText('Add Inbox');
  await dialog.getByLabel('Inbox Name').fill('   ');
  await dialog.getByLabel('Inbox Name').press('Enter');
  await expect(dialog.getByRole('alert')).toHaveText('Error: Name is required');
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, `${info.project.name}-inbox-dialog.png`) });
  await saveName(page, '  R&D / Support #2  ');
  await expect(gridRow(page, 'R&D / Support #2')).toHaveCount(1);
  const created = (await platformInboxes(request)).find((b) => b.n === 'R&D / Support #2');
  expect(created).toMatchObject({ chanCnt: 0, userCnt: 1 });

  await page.mouse.move(900, 700);
  await page.screenshot({ path: path.join(SHOTS, `${info.project.name}-inboxes.png`) });

  // Rename.
  await rowTool(page, 'R&D / Support #2', 'Edit');
  await expect(page.getByRole('dialog').getByRole('heading')).toHaveText('Edit Inbox');
  await expect(page.getByRole('dialog').getByLabel('Inbox Name')).toHaveValue('R&D / Support #2');
  await saveName(page, 'Sales & Support #1 ✨');
  await expect(gridRow(page, 'Sales & Support #1 ✨')).toHaveCount(1);
  await expect(gridRow(page, 'R&D / Support #2')).toHaveCount(0);
  expect((await platformInboxes(request)).find((b) => b.id === created!.id)?.n).toBe('Sales & Support #1 ✨');

  // Refused: "Main" still has channels; the platform's text is shown as it comes and the row stays.
  await rowTool(page, 'Main', 'Delete');
  const confirm = page.getByRole('dialog');
  await expect(confirm).toContainText('Confirm Delete');
  await expect(confirm).toContainText('Are you sure you want to DELETE this item?');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  // The confirmation may still be fading out when the refusal opens: pick the refusal by its text.
  const refusal = page.getByRole('dialog').filter({ hasText: 'still has' });
  await expect(refusal).toContainText('Error');
  await expect(refusal).toContainText(/"Main" still has \d+ channels\. Move them to another inbox before deleting it\./);
  await refusal.getByRole('button', { name: 'OK' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await expect(gridRow(page, 'Main')).toHaveCount(1);

  // Delete the new one.
  await rowTool(page, 'Sales & Support #1 ✨', 'Delete');
  await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
  await expect(gridRow(page, 'Sales & Support #1 ✨')).toHaveCount(0);
  expect((await platformInboxes(request)).map((b) => b.n)).toEqual(['Main', 'Sales', 'Support']);
  expect(errors).toEqual([]);
});

test('a new inbox reaches the chat page\'s inbox filter without a reload', async ({ page }) => {
  test.setTimeout(SLOW_TEST_MS);
  const errors = pageErrors(page);
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page);
  await expect(page.getByTestId('page-chat')).toBeVisible();
  const inboxFilter = page.getByTestId('filter-inboxes');
  // The filter offers every inbox and topic of the groups map the user may use.
  await expect(inboxFilter).toContainText(/\(\d+\/\d+\)/);
  const offered = Number(/\/(\d+)\)/.exec((await inboxFilter.textContent()) ?? '')![1]);
  // A mark on the window that a reload would wipe.
  await page.evaluate(() => Object.assign(window, { __sameDocument: true }));

  await openInboxesPage(page);
  await page.getByRole('button', { name: /Create Inbox/ }).click();
  await saveName(page, 'Night shift');
  await expect(gridRow(page, 'Night shift')).toHaveCount(1);

  await page.getByTestId('nav-chat_bubble').click();
  await expect(page.getByTestId('page-chat')).toBeVisible();
  await expect(inboxFilter).toContainText(`/${offered + 1})`);
  await inboxFilter.click();
  await expect(page.getByRole('menu').or(page.locator('.q-menu')).getByText('Night shift', { exact: true })).toBeVisible();
  expect(await page.evaluate(() => (window as { __sameDocument?: boolean }).__sameDocument)).toBe(true);
  expect(errors).toEqual([]);
});
