// Contact details the customer gives in a conversation: the banner over the
// thread, its review, dismissal, and the composer's "Extract Contact Details".

import { test } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, SLOW_TEST_MS } from './session';
import { box, conversationsOf, inbound, openConversation, signIn, simGet } from './composeSteps';

freshPlatformForEachTest();
test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'CI time is limited: the assistant flows run in the live project');
  test.setTimeout(SLOW_TEST_MS);
});

test('the demo customer who gave her details gets the banner; a new message with details raises it live; dismissed, it stays hidden; the assistant extraction opens the review', async ({ page, request }, info) => {
  const errors = pageErrors(page);
  const banner = page.getByTestId('contact-details-banner');

  // The seeded customer wrote her name, company, e-mail, phone and budget.
  const seeded = (await conversationsOf(request, 'tw')).find((r) => r.n === '+1 415-555-4102')!;
  expect(seeded).toBeTruthy();
  // Older than the other demo rows, it is further down the list than the drawn rows: opened by address.
  await signIn(page);
  await page.goto(`/#/chat?id=${seeded.id}`);
  await expect(box(page)).toBeEnabled();
  await expect(page.getByTestId('thread-message').last()).toContainText('Bright Smile Dental');
  await expect(banner).toContainText('New Contact Details Detected');
  await expect(page.getByTestId('contact-details-match')).toHaveText('98% match');
  await expect(page.getByTestId('contact-details-summary')).toHaveText('Maria Lopez • maria.lopez@brightsmile.example • (415) 555-4188');
  await page.screenshot({ path: info.outputPath('banner.png') });
  // Reviewed and applied: a contact is made for the conversation with the accepted details.
  await page.getByTestId('contact-details-review').click();
  const dialog = page.getByRole('dialog');
  await expect(dialog).toContainText('Review Discovered CRM Updates');
  await dialog.getByRole('button', { name: 'Apply Selected Updates' }).click();
  await expect(page.getByText('Contact records successfully updated!')).toBeVisible();
  await expect(dialog).toHaveCount(0);
  await expect(banner).toHaveCount(0);
  const row = (await conversationsOf(request, 'tw')).find((r) => r.id === seeded.id) as unknown as { x: string; n: string };
  expect(row.x).toMatch(/^[0-9a-f]{24}$/);
  const { contact } = await simGet<{ contact: Record<string, unknown> }>(request, `/__sim/contact?id=${row.x}`);
  expect(contact).toMatchObject({ f: 'Maria', l: 'Lopez', e: 'maria.lopez@brightsmile.example', p: '(415) 555-4188' });

  // A conversation whose customer introduces himself while it is open.
  const id = await inbound(request, { channel: 'tw', handle: '+14155550191', text: 'Hello, do you do group bookings?' });
  await openConversation(page, id, true);
  await expect(page.getByTestId('thread-message').last()).toContainText('group bookings');
  await expect(banner).toHaveCount(0);
  await inbound(request, { channel: 'tw', handle: '+14155550191', text: "I'm Tom Baker, I work at Harbor Logistics" });
  await expect(page.getByTestId('contact-details-summary')).toHaveText('Tom Baker • Harbor Logistics');
  await expect(page.getByTestId('contact-details-match')).toHaveText('92% match');
  await inbound(request, { channel: 'tw', handle: '+14155550191', text: 'best address is tom@harbor.example' });
  await expect(page.getByTestId('contact-details-summary')).toHaveText('Tom Baker • tom@harbor.example • Harbor Logistics');
  await page.getByTestId('contact-details-dismiss').click();
  await expect(banner).toHaveCount(0);

  // The assistant reads the conversation instead.
  await page.getByTestId('composer-more').click();
  await page.getByTestId('menu-extract-contact').click();
  await expect(page.getByText('Contact details extracted!')).toBeVisible();
  await expect(page.getByRole('dialog')).toBeVisible();
  expect(errors).toEqual([]);
});
