// The SMS set-up against the simulator. The US road from the country to the
// last step: a P.O. box refused, the brand saved, closing mid-way and
// reopening offers the draft and resumes on its step, an area code without
// numbers, then a number provisioned and listed with its pending timer. The
// GB road with PDFs made here ends on the confirmation and leaves no draft.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, expect, freshPlatformForEachTest, pageErrors, sim, signIn, simOrigin, SLOW_TEST_MS } from './session';

freshPlatformForEachTest();

async function platform(request: APIRequestContext, path: string): Promise<Record<string, unknown>> {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(simOrigin + path, { headers: { 'x-session-token': token } });
  return (await res.json()) as Record<string, unknown>;
}

async function openWizard(page: Page) {
  await page.getByRole('button', { name: 'Create Channel' }).click();
  await page.getByTestId('catalogue-tile-sms').click();
  await expect(page.getByTestId('sms-setup').getByText('SMS & MMS Channel Setup')).toBeVisible();
}

const field = (page: Page, id: string) => page.getByTestId(id);

/** A small valid PDF of the given size (padding in a comment line). */
function pdf(size = 600): Buffer {
  const head = '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n';
  return Buffer.concat([Buffer.from(head), Buffer.alloc(Math.max(0, size - head.length), 0x25)]);
}

async function upload(page: Page, docType: string, name: string, buffer: Buffer) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByTestId(`intl-doc-${docType}`).getByRole('button', { name: 'Choose File' }).click()]);
  await chooser.setFiles({ name, mimeType: 'application/pdf', buffer });
}

test.describe('SMS number set-up (live)', () => {
  test.beforeEach(({ page: _page }, info) => {
    test.skip(info.project.name !== 'live', 'the wizard behaves the same from the bundle');
  });
  test.describe.configure({ timeout: SLOW_TEST_MS * 2 });

  test('US road: brand rules, a resumed draft, an empty area code, then a provisioned number pending in the list', async ({ page, request }, info) => {
    const errors = pageErrors(page);
    await signIn(page);
    await page.goto('/#/channels');
    await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
    await openWizard(page);

    // The platform's directory: more countries than the built-in list.
    await expect(page.getByTestId('sms-country-SE')).toBeVisible();
    await expect(page.getByTestId('badge-SE-mobile_sms_only')).toBeVisible();
    await expect(page.getByTestId('sms-country-summary')).toContainText('North American 10DLC & Hosted LOA Workflow');
    await page.getByTestId('sms-continue').click();

    await expect(page.getByText('Brand & Organization Information')).toBeVisible();
    // Prefilled from the platform's brand info.
    await expect(field(page, 'sms-legal-name')).toHaveValue('Harbour & Pine Outfitters');
    await field(page, 'sms-tax-id').fill('123456789');
    await expect(field(page, 'sms-tax-id')).toHaveValue('12-3456789');
    await field(page, 'sms-street').fill('P.O. Box 12');
    await field(page, 'sms-city').fill('San Francisco');
    await field(page, 'sms-state').fill('CA');
    await field(page, 'sms-postal').fill('94107');
    await field(page, 'sms-first-name').fill('Ada');
    await field(page, 'sms-last-name').fill('Lee');
    await field(page, 'sms-email').fill('ada@harbourpine.example');
    await page.getByTestId('sms-brand-next').click();
    await expect(page.getByText('Physical address required (P.O. Boxes not allowed)')).toBeVisible();
    await expect(page.getByText('Please fill in all required brand fields.')).toBeVisible();
    await field(page, 'sms-street').fill('500 Harbour Way');
    await page.screenshot({ path: info.outputPath('brand.png') });
    await page.getByTestId('sms-brand-next').click();
    await expect(page.getByText('Choose Your Phone Number Strategy')).toBeVisible();
    await expect(page.getByTestId('sms-save-status')).toContainText(/Saved \(\d\d:\d\d\)/);
    // "Saved" may still be an earlier save's: the draft of step 2 follows the auto-save's quiet time.
    await expect
      .poll(async () => ((await platform(request, '/proc/chan?a=getSmsDraft')) as { draft?: { current_step?: unknown } }).draft?.current_step)
      .toBe(2);
    const draft = await platform(request, '/proc/chan?a=getSmsDraft');
    expect(draft).toMatchObject({ hasDraft: true, draft: { country: 'US', current_step: 2, form_data: { street: '500 Harbour Way', legalName: 'Harbour & Pine Outfitters' } } });

    // Closed mid-way and reopened after a reload: the draft is offered and resumes on its step.
    await page.getByTestId('sms-close').click();
    await page.reload();
    await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
    await openWizard(page);
    await expect(page.getByTestId('sms-draft-offer')).toContainText('You have an unfinished application for United States saved on');
    await page.getByTestId('sms-draft-resume').click();
    await expect(page.getByText('Draft restored. You can continue right where you left off.')).toBeVisible();
    await expect(page.getByText('Choose Your Phone Number Strategy')).toBeVisible();
    await page.getByTestId('sms-strategy-next').click();

    // The first search runs for the default area code; 000 has nothing; 415 by Enter.
    await expect(page.getByTestId('sms-local-numbers')).toContainText('San Jose, SNJS');
    await field(page, 'sms-area-code').fill('000');
    await page.getByTestId('sms-area-search').click();
    await expect(page.getByTestId('sms-local-none')).toBeVisible();
    await expect(page.getByTestId('sms-provision-local')).toBeDisabled();
    await field(page, 'sms-area-code').fill('415');
    await field(page, 'sms-area-code').press('Enter');
    await expect(page.getByTestId('sms-local-numbers')).toContainText('+1 (415) 555-0200 — San Francisco, SNFC');
    await expect(page.getByTestId('sms-local-numbers').getByRole('radio').first()).toHaveAttribute('aria-checked', 'true');
    await expect(field(page, 'sms-inbox')).toHaveValue('Main');
    await page.getByTestId('sms-provision-local').click();

    await expect(page.getByText('SMS/MMS Channel Successfully Added!')).toBeVisible();
    await expect(page.getByTestId('sms-done-number')).toHaveText('+1 (415) 555-0200');
    await page.screenshot({ path: info.outputPath('done.png') });
    await page.getByTestId('sms-dashboard').click();
    const row = page.getByRole('row').filter({ hasText: 'SMS/MMS (0200)' });
    await expect(row).toContainText(/Pending \(\d+m \d\ds\)/);
    await expect(page.getByTestId('banner-provisioning')).toContainText('(415) 555-0200');
    expect(errors).toEqual([]);
  });

  test('GB road: identity, address, PDFs made here (a 9 MB one refused), number, pricing, confirmation and no draft left', async ({ page, request }, info) => {
    const errors = pageErrors(page);
    await signIn(page);
    await page.goto('/#/channels');
    await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
    await openWizard(page);
    await page.getByTestId('sms-country-search').fill('kingdom');
    await page.getByTestId('sms-country-GB').click();
    await expect(page.getByTestId('sms-country-summary')).toContainText('Requires Carrier Telecom Regulatory Verification');
    await page.getByTestId('sms-continue').click();

    await expect(page.getByText('Business Identity & Contact Details')).toBeVisible();
    await expect(page.getByText('Companies House Registration Number (CRN) *')).toBeVisible();
    await page.getByTestId('intl-next').click();
    await expect(page.getByText('Please fill in all required identity fields.')).toBeVisible();
    await field(page, 'intl-reg-number').fill('09876543');
    await field(page, 'intl-contact-name').fill('Oliver Grant');
    await field(page, 'intl-contact-email').fill('oliver@harbourpine.example');
    await page.getByTestId('intl-next').click();

    await expect(page.getByText('Official Registered Address')).toBeVisible();
    await field(page, 'intl-street').fill('post office box 9');
    await field(page, 'intl-city').fill('London');
    await field(page, 'intl-postal').fill('EC1A 1BB');
    await page.getByTestId('intl-next').click();
    await expect(page.getByText('Please fill in all required address fields.')).toBeVisible();
    await field(page, 'intl-street').fill('10 Clerkenwell Road');
    await page.getByTestId('intl-next').click();

    await expect(page.getByText('Upload Required Regulatory Compliance Documents')).toBeVisible();
    await upload(page, 'business_registration', 'too-big.pdf', pdf(9 * 1024 * 1024));
    await expect(page.getByText('Accepted: PDF, PNG, JPG (Max 8MB)').first()).toBeVisible();
    await expect(page.getByTestId('intl-doc-business_registration').getByText('Uploaded')).toHaveCount(0);
    await upload(page, 'business_registration', 'incorporation.pdf', pdf());
    await expect(page.getByTestId('intl-doc-business_registration').getByText('Uploaded')).toBeVisible();
    await page.getByTestId('intl-next').click();
    await expect(page.getByText('Please upload all required regulatory compliance documents.')).toBeVisible();
    await upload(page, 'proof_of_address', 'utility-bill.pdf', pdf());
    await expect(page.getByTestId('intl-doc-proof_of_address').getByText('Uploaded')).toBeVisible();
    await page.getByTestId('intl-next').click();

    await expect(page.getByText('Select International Number & Team Inbox')).toBeVisible();
    await expect(page.getByTestId('intl-numbers')).toContainText('London • SMS Enabled');
    await page.getByTestId('intl-number-type').getByRole('button', { name: 'Toll-Free' }).click();
    await expect(page.getByTestId('intl-no-numbers')).toBeVisible();
    await page.getByTestId('intl-number-type').getByRole('button', { name: 'Mobile' }).click();
    await expect(page.getByTestId('intl-numbers')).toContainText('London • SMS Enabled');
    await page.getByTestId('intl-next').click();

    await expect(page.getByTestId('intl-fee-activation')).toHaveText('$1.15');
    await expect(page.getByTestId('intl-fee-monthly')).toHaveText('$2.30');
    await expect(page.getByTestId('intl-rate-outbound')).toHaveText('$0.0460');
    await expect(page.getByTestId('intl-rate-inbound')).toHaveText('$0.0086');
    await expect(page.getByTestId('intl-card')).toContainText('Visa ending in 4242 (exp 08/29)');
    await expect(page.getByTestId('intl-submit')).toBeDisabled();
    await page.getByTestId('intl-consent').click();
    await page.screenshot({ path: info.outputPath('billing.png') });
    await page.getByTestId('intl-submit').click();

    await expect(page.getByText('Regulatory Verification Submitted Successfully!')).toBeVisible();
    await expect(page.getByTestId('sms-back')).toHaveCount(0);
    expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('quillmere_sms_draft_')))).toEqual([]);
    expect(await platform(request, '/proc/chan?a=getSmsDraft')).toMatchObject({ hasDraft: false });
    await page.getByTestId('sms-dashboard').click();
    await expect(page.getByRole('row').filter({ hasText: 'SMS/MMS (0000)' })).toContainText('Carrier Review Pending');
    expect(errors).toEqual([]);
  });
});
