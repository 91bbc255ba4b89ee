// The salesperson's day: the daily to-do view lists an overdue lead, a logged
// call completes its cadence day (journal note on the platform, kept across a
// reload), and the timelines lay leads out by age: a 35-day lead sits in the
// user's overflow column and is absent from the organisation's timeline.

import { test, type Page } from '@playwright/test';
import { ADMIN, SLOW_TEST_MS, expect, fillSignIn, freshPlatformForEachTest, pageErrors, sim, simOrigin } from './session';

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the sales views behave the same from the bundle');
  test.setTimeout(SLOW_TEST_MS);
});
freshPlatformForEachTest();

const DAY_S = 86_400;

/**
 * Confirms the sales introduction whenever it shows. It opens on the first visit
 * of each section once its dialog has mounted, which can be after the section
 * itself is drawn, so it is handled whenever it gets in the way.
 */
async function confirmIntros(page: Page): Promise<void> {
  await page.addLocatorHandler(page.getByTestId('sales-intro-confirm'), async (confirm) => {
    await confirm.click();
  });
}

async function openTab(page: Page, tab: string): Promise<void> {
  await page.getByTestId(`crm-tab-${tab}`).click();
  await expect(page).toHaveURL(new RegExp(`tab=${tab}`));
}

test('the to-do view lists an overdue lead, a logged call completes its day; the timelines place a 35-day lead', async ({ page, request }) => {
  const errors = pageErrors(page);
  const now = Math.floor(Date.now() / 1000);
  const added = (await sim(request, '/__sim/contacts', {
    contacts: [
      { n: 'Olive Overdue', f: 'Olive', l: 'Overdue', p: '14155550181', ls: 1, stg: 's1', stg_cd: now - 3 * DAY_S },
      { n: 'Stan Stale', f: 'Stan', l: 'Stale', p: '14155550182', ls: 2, stg: 's2', stg_cd: now - 34 * DAY_S },
    ],
  })) as { contacts: Array<{ id: string }> };
  const [olive, stan] = added.contacts.map((c) => c.id) as [string, string];

  await page.goto('/#/signin');
  await fillSignIn(page, ADMIN);
  await expect(page).toHaveURL(/#\/chat$/);
  await confirmIntros(page);
  await page.goto('/#/crm?tab=daily-todo');

  // Day 4 without outreach: day 1 is three days late, and the tab's badge counts it.
  const item = page.getByTestId(`todo-item-${olive}`);
  await expect(item.getByTestId('todo-status')).toHaveText('Overdue (Day 1 · 3d late)');
  await expect(page.getByTestId('crm-todo-badge')).toBeVisible();
  const badgeBefore = Number(await page.getByTestId('crm-todo-badge').textContent());

  await item.getByTestId('todo-log-call').click();
  const dialog = page.getByTestId('todo-call-dialog');
  await expect(dialog.getByTestId('todo-call-notes')).toHaveValue(/^Day 1 introduction call to discuss requirements and next steps\./);
  await dialog.getByText('Left Voicemail').click();
  await dialog.getByTestId('todo-call-notes').fill('Day 1 introduction call to discuss requirements and next steps.\nAsked for pricing.');
  await dialog.getByTestId('todo-call-save').click();
  await expect(page.getByText('Call logged & note added to journal!')).toBeVisible();

  // Done for today: it leaves the default "action required" list and the badge goes down by one.
  await expect(item).toHaveCount(0);
  await expect(page.getByTestId('crm-todo-badge')).toHaveText(String(badgeBefore - 1));
  const notes = (await (await request.get(`${simOrigin}/__sim/journal-notes?contact=${olive}`)).json()) as { notes: Array<{ content: string }> };
  expect(notes.notes.map((n) => n.content)).toEqual([expect.stringMatching(/^### 📞 Call Outreach Logged[\s\S]*Left Voicemail[\s\S]*Day 1 - Initial Outreach[\s\S]*Asked for pricing\./)]);

  // A reload keeps the outreach: the lead is completed today; day 1 is ticked, and so is day 2,
  // the current cadence day, since the lead was contacted today; day 5 is still to come.
  await page.reload();
  await expect(page.getByTestId('daily-todo')).toBeVisible();
  await page.getByTestId('todo-filter-status').click();
  await page.getByRole('option', { name: 'Completed Today' }).click();
  await expect(item.getByTestId('todo-status')).toHaveText('Completed Today');
  await expect(item.getByTestId('todo-milestone-1')).toHaveAttribute('aria-pressed', 'true');
  await expect(item.getByTestId('todo-milestone-2')).toHaveAttribute('aria-pressed', 'true');
  await expect(item.getByTestId('todo-milestone-5')).toHaveAttribute('aria-pressed', 'false');
  await expect(item.getByTestId('todo-milestone-5')).toHaveAttribute('title', 'Scheduled');

  // The user's timeline: day 4 in its column, day 35 in the overflow.
  await openTab(page, 'timeline');
  await expect(page.getByTestId('timeline-day-4').getByTestId(`timeline-card-${olive}`)).toBeVisible();
  await expect(page.getByTestId('timeline-overflow').getByTestId(`timeline-card-${stan}`)).toContainText('35 days in pipeline');
  await expect(page.getByTestId('timeline-average')).not.toContainText('NaN');

  // The organisation's timeline stops at day 30.
  await openTab(page, 'org-timeline');
  await expect(page.getByTestId('org-timeline').getByTestId(`timeline-card-${olive}`)).toBeVisible();
  await expect(page.getByTestId('timeline-overflow')).toHaveCount(0);
  await expect(page.getByTestId(`timeline-card-${stan}`)).toHaveCount(0);
  expect(errors).toEqual([]);
});
