// The lead pipeline as a salesperson uses it against the simulator: a drag
// to "Qualified" reaches the contact, a won deal leaves a journal note, an
// archive is undone, a text is sent and a refused one is reported, and a
// reload keeps it all.

import { test, type APIRequestContext, type Locator, type Page } from '@playwright/test';
import { SLOW_TEST_MS, expect, fillSignIn, freshPlatformForEachTest, pageErrors, sim, simOrigin } from './session';

const THEO = { email: 'theo@demo.quillmere.test', password: 'demo-agent-2' };

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the board behaves the same from the bundle');
  test.setTimeout(2 * SLOW_TEST_MS);
});
freshPlatformForEachTest();

const card = (page: Page, name: string) => page.getByTestId('lead-card').filter({ hasText: name });
const column = (page: Page, stage: string) => page.getByTestId(`pipeline-column-${stage}`);
const notice = (page: Page, text: string | RegExp) => page.locator('.q-notification').filter({ hasText: text }).first();
const idOf = async (c: Locator) => String(await c.getAttribute('data-lead-id'));

async function simGet<T>(request: APIRequestContext, path: string): Promise<T> {
  const res = await request.get(simOrigin + path);
  expect(res.ok(), path).toBe(true);
  return (await res.json()) as T;
}
const contact = async (request: APIRequestContext, id: string) => (await simGet<{ contact: Record<string, unknown> }>(request, `/__sim/contact?id=${id}`)).contact;

async function cardAction(page: Page, name: string, action: string): Promise<void> {
  await card(page, name).getByTestId('lead-card-menu').click();
  await page.getByTestId(`lead-action-${action}`).click();
}

test('a salesperson moves, wins, archives and texts leads; the platform gets each change and a reload keeps them', async ({ page, request }) => {
  const errors = pageErrors(page);
  await page.goto('/#/signin');
  await fillSignIn(page, THEO);
  await expect(page).toHaveURL(/#\/chat$/);
  await page.goto('/#/crm?tab=pipeline');
  await page.getByTestId('sales-intro-confirm').click();

  // The seeded leads, in their columns, with the tab badge.
  await expect(column(page, 's1').getByText('Harper Quill')).toBeVisible();
  await expect(column(page, 's2').getByText('Ezra Vance')).toBeVisible();
  await expect(page.getByTestId('crm-tab-pipeline-badge')).toHaveText(/^\d+$/);

  // Drag to "Qualified": stage, value and date on the contact, and the stage change.
  const harper = await idOf(card(page, 'Harper Quill'));
  await card(page, 'Harper Quill').dragTo(column(page, 's3'));
  await expect(notice(page, 'Larkspur Dental moved to Qualified')).toBeVisible();
  await expect(column(page, 's3').getByText('Harper Quill')).toBeVisible();
  await expect.poll(async () => (await contact(request, harper)).stg).toBe('s3');
  const moved = await contact(request, harper);
  expect(moved.ls).toBe('3');
  expect(Math.abs(Number(moved.stg_cd) - Date.now() / 1000)).toBeLessThan(600);
  const { changes } = await simGet<{ changes: { stage: string }[] }>(request, `/__sim/pipeline/stage-changes?cid=${harper}`);
  expect(changes.map((c) => c.stage)).toEqual(['s3']);

  // Won, with its journal note.
  const ezra = await idOf(card(page, 'Ezra Vance'));
  await cardAction(page, 'Ezra Vance', 'won');
  await page.getByTestId('lead-outcome-dialog').getByLabel('Notes').fill('Signed the annual plan');
  await page.getByTestId('outcome-save').click();
  await expect(notice(page, '🎉 Deal WON! Copperline Studio ($12,500)')).toBeVisible();
  await expect(column(page, 's4').getByText('Ezra Vance')).toBeVisible();
  await expect.poll(async () => (await contact(request, ezra)).dst).toBe('won');
  const { notes } = await simGet<{ notes: { content: string }[] }>(request, `/__sim/journal-notes?contact=${ezra}`);
  expect(notes.map((n) => n.content).join('\n')).toContain('Signed the annual plan');

  // Archive and undo.
  const marisol = await idOf(card(page, 'Marisol Teague'));
  await cardAction(page, 'Marisol Teague', 'archive');
  await expect(card(page, 'Marisol Teague')).toHaveCount(0);
  await notice(page, 'Marisol Teague archived').getByTestId('lead-undo').click();
  await expect(card(page, 'Marisol Teague')).toBeVisible();
  await expect.poll(async () => (await contact(request, marisol)).la).toBe('0');

  // A text goes out; with sends failing the salesperson is told and the text stays in the box.
  await card(page, 'Dorian Pike').getByTestId('lead-card-sms').click();
  await page.getByTestId('lead-text-dialog').getByLabel('Message').fill('Hi Dorian, the revised quote is on its way.');
  await page.getByTestId('lead-text-send').click();
  await expect(notice(page, 'Dorian Pike: Text sent & note added to journal!')).toBeVisible();
  await sim(request, '/__sim/chat', { failSends: true });
  await card(page, 'Yara Ellison').getByTestId('lead-card-sms').click();
  await page.getByTestId('lead-text-dialog').getByLabel('Message').fill('Hi Yara, quick question about the pilot.');
  await page.getByTestId('lead-text-send').click();
  await expect(notice(page, 'Failed to send text: Carrier rejected the message')).toBeVisible();
  await expect(page.getByTestId('lead-text-dialog').getByLabel('Message')).toHaveValue('Hi Yara, quick question about the pilot.');
  await sim(request, '/__sim/chat', { failSends: false });
  await page.keyboard.press('Escape');

  await page.reload();
  await expect(column(page, 's3').getByText('Harper Quill')).toBeVisible();
  await expect(column(page, 's4').getByText('Ezra Vance')).toBeVisible();
  await expect(card(page, 'Marisol Teague')).toBeVisible();
  expect(errors).toEqual([]);
});
