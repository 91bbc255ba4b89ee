// The preferences on the profile page against the simulator: quiet hours set
// there silence the alert of a customer message while now is inside them,
// and not when now is outside.

import { test, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, SLOW_TEST_MS } from './session';
import { conversationsOf, countSounds, inbound, signIn, soundsPlayed } from './composeSteps';

test.describe.configure({ timeout: SLOW_TEST_MS * 2 });
freshPlatformForEachTest();

const playedSounds = (page: Page) => page.evaluate(() => (window as unknown as { __sounds: string[] }).__sounds);

/** "HH:MM" in the browser's time zone (the default zone of quiet hours), `minutes` from now. */
const clockIn = (page: Page, minutes: number) =>
  page.evaluate((m) => {
    const at = new Date(Date.now() + m * 60_000);
    return new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(at);
  }, minutes);

async function setQuietHours(page: Page, from: number, to: number): Promise<void> {
  await page.goto('/#/profile');
  const section = page.getByTestId('prefs-quiet-hours');
  await expect(section.getByRole('heading', { name: 'Quiet Hours' })).toBeVisible();
  const enabled = page.getByTestId('prefs-quiet-enabled');
  if ((await enabled.getAttribute('aria-checked')) !== 'true') await enabled.click();
  await expect(enabled).toHaveAttribute('aria-checked', 'true');
  await page.getByTestId('prefs-quiet-start').fill(await clockIn(page, from));
  await page.getByTestId('prefs-quiet-end').fill(await clockIn(page, to));
}

/**
 * A customer message on an SMS conversation, observed on the chat page until
 * the page has raised its alert (title and count); resolves to the number of
 * sounds the page started meanwhile.
 */
async function soundsForCustomerMessage(page: Page, conversation: string, text: string): Promise<string[]> {
  await page.goto('/#/chat');
  const rows = page.getByTestId('conversation-list').locator('.conv-row');
  await expect(rows.first()).toBeVisible();
  const before = Number((await page.getByTestId('list-unread-total').textContent()) ?? 0);
  const sounds = await soundsPlayed(page);
  await inbound(page.request, { conversation, text });
  await expect(rows.first()).toHaveAttribute('data-id', conversation);
  await expect(page.getByTestId('list-unread-total')).toHaveText(String(before + 1));
  // The sound is decided in the same step that sets the title, so once the title shows the count it has played or not.
  await expect.poll(() => page.title()).toBe(`(${before + 1}) New messages! - Quillmere`);
  return (await playedSounds(page)).slice(sounds);
}

test('quiet hours set on the profile page silence a customer message inside them, and not outside', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'quiet hours work the same in both modes; CI time is limited');
  const errors = pageErrors(page);
  await countSounds(page);
  const sms = await conversationsOf(request, 'tw');
  await signIn(page);

  // Now is inside: an hour ago until an hour from now.
  await setQuietHours(page, -60, 60);
  await expect(page.getByTestId('prefs-quiet-now')).toContainText('Quiet hours are on now.');
  await expect(page.getByTestId('quiet-hours-chip')).toBeVisible();
  await page.screenshot({ path: info.outputPath('profile.png') });
  expect(await soundsForCustomerMessage(page, sms[sms.length - 1].id, 'Are you open tonight?')).toEqual([]);

  // The chip leads back to the quiet-hours section.
  await page.getByTestId('quiet-hours-chip').click();
  await expect(page).toHaveURL(/#\/profile\?section=quiet-hours$/);
  await expect(page.getByTestId('prefs-quiet-hours')).toBeFocused();

  // Now is outside: from an hour until two hours from now.
  await setQuietHours(page, 60, 120);
  await expect(page.getByTestId('prefs-quiet-now')).toContainText('Alerts sound now.');
  await expect(page.getByTestId('quiet-hours-chip')).toHaveCount(0);

  // Another sound for customer messages, heard first through its preview button.
  await page.getByTestId('prefs-sound-customer').click();
  await page.getByRole('option', { name: 'Crystal Bell (High Ring)' }).click();
  await expect(page.getByTestId('prefs-sound-customer')).toHaveValue('Crystal Bell (High Ring)');
  const beforePreview = await soundsPlayed(page);
  await page.getByTestId('prefs-preview-customer').click();
  await expect.poll(async () => (await playedSounds(page)).slice(beforePreview)).toEqual([expect.stringMatching(/\/audio\/crystal-bell\.mp3$/)]);
  expect(await soundsForCustomerMessage(page, sms[sms.length - 2].id, 'And tomorrow morning?')).toEqual([expect.stringMatching(/\/audio\/crystal-bell\.mp3$/)]);
  expect(errors).toEqual([]);
});
