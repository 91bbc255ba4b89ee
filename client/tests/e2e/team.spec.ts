// The team page against the platform simulator: an administrator adds a
// teammate who then appears and can work; a role change reaches the member's
// own session; a refused write keeps the form and says why; a manager cannot
// give billing rights and the platform refuses it when forced; members of a
// deleted role come back as Support Specialists; an own avatar upload
// refreshes the rail picture; an agent is kept out.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, MANAGER, expect, freshPlatformForEachTest, pageErrors, signIn, sim, simOrigin, SLOW_TEST_MS } from './session';

const AGENT = { email: 'agent@demo.quillmere.test', password: 'demo-agent-1' };
const THEO_EMAIL = 'theo@demo.quillmere.test';

// Nothing here differs between the live client and the embedded bundle.
test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'one browser mode is enough for the team page');
});
freshPlatformForEachTest();

interface MemberRow {
  id: string;
  nf: string;
  nl: string;
  e: string;
  role: string;
  r: string[];
}

async function platformMembers(request: APIRequestContext): Promise<MemberRow[]> {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(`${simOrigin}/proc2/process?a=r&aa=u`, { headers: { 'x-session-token': token } });
  return res.json();
}

async function openTeamPage(page: Page): Promise<void> {
  await page.getByTestId('nav-org-settings').hover();
  await page.getByTestId('settings-menu').getByText('Team & Roles', { exact: true }).click();
  await expect(page.getByTestId('page-team')).toBeVisible();
  await expect(page.getByTestId('grid-row').first()).toBeVisible();
}

const row = (page: Page, text: string) => page.getByTestId('grid-row').filter({ hasText: text });

async function fillNewMember(page: Page, m: { nf: string; nl: string; e: string }): Promise<void> {
  await page.getByTestId('grid-add').click();
  const dialog = page.getByTestId('member-dialog');
  await expect(dialog).toBeVisible();
  await dialog.getByTestId('member-nf').fill(m.nf);
  await dialog.getByTestId('member-nl').fill(m.nl);
  await dialog.getByTestId('member-e').fill(m.e);
}

async function chooseRole(page: Page, name: string): Promise<void> {
  await page.getByTestId('member-dialog').getByTestId('member-role').click();
  await page.getByRole('option', { name, exact: true }).click();
}

test("an administrator adds a Sales Specialist, who is invited, listed and found by the list's search", async ({ page, request }) => {
  test.setTimeout(SLOW_TEST_MS);
  const errors = pageErrors(page);
  await signIn(page, ADMIN);
  await openTeamPage(page);
  await expect(row(page, 'Theo')).toContainText('Support Specialist (Custom) • Sales');

  await fillNewMember(page, { nf: 'Rosa', nl: 'Delgado', e: 'rosa.delgado@demo.quillmere.test' });
  await chooseRole(page, 'Sales Specialist');
  await page.getByTestId('member-save').click();
  await expect(page.getByText('Teammate invite sent')).toBeVisible();
  await expect(page.getByText('An email invite link was sent to rosa.delgado@demo.quillmere.test')).toBeVisible();
  await page.getByRole('button', { name: 'OK' }).click();
  await expect(row(page, 'Rosa')).toContainText('Sales Specialist');

  const rosa = (await platformMembers(request)).find((m) => m.e === 'rosa.delgado@demo.quillmere.test');
  expect(rosa).toMatchObject({ nf: 'Rosa', nl: 'Delgado', role: 'sales', r: ['c', 'ct', 't', 'co', 'coa', 'sm'] });

  // The list's own search finds her by role and by e-mail.
  await page.getByTestId('team-search').fill('sales spec');
  await expect(page.getByTestId('grid-row')).toHaveCount(1);
  await page.getByTestId('team-search').fill('DELGADO@demo');
  await expect(page.getByTestId('grid-row')).toHaveCount(1);
  expect(errors).toEqual([]);
});

test('a role change made by an administrator reaches the member\'s own session on its next load', async ({ page, browser, request }) => {
  test.setTimeout(SLOW_TEST_MS);
  await signIn(page, ADMIN);
  await openTeamPage(page);
  await row(page, 'Aggie').click();
  await chooseRole(page, 'Manager');
  await page.getByTestId('member-save').click();
  await expect(page.getByTestId('member-dialog')).toBeHidden();
  await expect(row(page, 'Aggie')).toContainText('Manager');
  const aggie = (await platformMembers(request)).find((m) => m.e === AGENT.email);
  expect(aggie?.role).toBe('manager');

  // The member's own session now reaches the team page, which was closed to them as an agent.
  const memberContext = await browser.newContext();
  const member = await memberContext.newPage();
  await signIn(member, AGENT);
  await member.goto('about:blank');
  await member.goto('/#/team');
  await expect(member.getByTestId('page-team')).toBeVisible();
  await expect(member.getByTestId('grid-row').first()).toBeVisible();
  await memberContext.close();
});

test('a refused write keeps the form open with what was typed and shows the platform\'s message', async ({ page, request }) => {
  test.setTimeout(SLOW_TEST_MS);
  await signIn(page, ADMIN);
  await openTeamPage(page);
  await sim(request, '/__sim/team', { refuseNext: 1, message: 'The seat limit of your plan is reached.' });
  await fillNewMember(page, { nf: 'Iris', nl: 'Vance', e: 'iris.vance@demo.quillmere.test' });
  await page.getByTestId('member-save').click();
  await expect(page.getByText('The seat limit of your plan is reached.')).toBeVisible();
  const dialog = page.getByTestId('member-dialog');
  await expect(dialog).toBeVisible();
  await expect(dialog.getByTestId('member-nf')).toHaveValue('Iris');
  await expect(row(page, 'Iris')).toHaveCount(0);
  expect((await platformMembers(request)).some((m) => m.nf === 'Iris')).toBe(false);

  // Saving again (from the keyboard) once the platform takes writes adds her.
  await dialog.getByTestId('member-save').focus();
  await page.keyboard.press('Enter');
  await expect(page.getByText('Teammate invite sent')).toBeVisible();
  await page.getByRole('button', { name: 'OK' }).click();
  await expect(row(page, 'Iris')).toBeVisible();
});

test('a manager cannot give billing rights on the page, and the platform refuses it when forced', async ({ page, request }) => {
  test.setTimeout(SLOW_TEST_MS);
  await signIn(page, MANAGER);
  await openTeamPage(page);
  await fillNewMember(page, { nf: 'Pat', nl: 'Quill', e: 'pat.quill@demo.quillmere.test' });
  const dialog = page.getByTestId('member-dialog');
  await dialog.getByTestId('member-role').click();
  await expect(page.getByRole('option', { name: 'Support Specialist', exact: true })).toBeVisible();
  await expect(page.getByRole('option', { name: 'Billing Coordinator', exact: true })).toHaveCount(0);
  await expect(page.getByRole('option', { name: 'Full Access Admin', exact: true })).toHaveCount(0);
  await page.keyboard.press('Escape');
  await dialog.getByTestId('member-override').click();
  await dialog.getByTestId('member-code-b').click();
  await expect(page.getByText('Only administrators can grant Full Admin or Billing permissions.')).toBeVisible();
  await expect(dialog.getByTestId('member-code-b')).toHaveAttribute('aria-checked', 'false');

  // Forced past the page, the platform says no.
  const { token } = (await sim(request, '/__sim/login', { email: MANAGER.email })) as { token: string };
  const res = await request.post(`${simOrigin}/proc2/process`, {
    headers: { 'x-session-token': token },
    multipart: { doAction1: 'cu', doAction2: 'u', nf: 'Pat', nl: 'Quill', e: 'pat.quill@demo.quillmere.test', u: '', m: '', a: 'true', iga: '', r: 'b', role: 'billing', overridePerms: 'true', ne: 'true', nm: 'true' },
  });
  expect(res.status()).toBe(403);
  expect((await res.json()).err).toBe('Only administrators can grant Full Admin or Billing permissions.');
});

test('members of a deleted role show as Support Specialist after a reload', async ({ page, request }) => {
  test.setTimeout(SLOW_TEST_MS);
  await signIn(page, ADMIN);
  await openTeamPage(page);
  await page.getByTestId('team-tab-roles').click();
  await page.getByTestId('role-new').click();
  const roleDialog = page.getByTestId('role-dialog');
  await roleDialog.getByTestId('role-name').fill('Night Shift');
  await roleDialog.getByTestId('role-save').click();
  await expect(roleDialog).toBeHidden();
  const card = page.locator('[data-testid^="role-card-role_"]');
  await expect(card).toContainText('Night Shift');

  await page.getByTestId('team-tab-team').click();
  await row(page, 'Theo').click();
  await chooseRole(page, 'Night Shift');
  await page.getByTestId('member-save').click();
  await expect(row(page, 'Theo')).toContainText('Night Shift');

  await page.getByTestId('team-tab-roles').click();
  await card.getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByRole('dialog').filter({ hasText: 'There are 1 team member(s) assigned to this role.' })).toBeVisible();
  await page.getByRole('button', { name: 'Delete' }).last().click();
  await expect(card).toHaveCount(0);

  await page.reload();
  await expect(page.getByTestId('page-team')).toBeVisible();
  await expect(row(page, 'Theo')).toContainText('Support Specialist');
  await expect(row(page, 'Theo')).not.toContainText('Night Shift');
  const theo = (await platformMembers(request)).find((m) => m.e === THEO_EMAIL);
  expect(theo?.role).toBe('agent');
});

test('an own avatar upload, cropped, refreshes the rail picture', async ({ page }) => {
  test.setTimeout(SLOW_TEST_MS);
  await signIn(page, ADMIN);
  await openTeamPage(page);
  await row(page, 'Ada').click();
  const dialog = page.getByTestId('member-dialog');
  // A 40 x 30 red PNG drawn by the browser.
  const png = await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = 40;
    c.height = 30;
    const g = c.getContext('2d')!;
    g.fillStyle = '#c00';
    g.fillRect(0, 0, 40, 30);
    const blob = await new Promise<Blob>((r) => c.toBlob((b) => r(b!), 'image/png'));
    return [...new Uint8Array(await blob.arrayBuffer())];
  });
  await dialog.getByTestId('member-avatar-file').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: Buffer.from(png) });
  await expect(page.getByTestId('avatar-crop-dialog')).toBeVisible();
  await expect(page.locator('.cropper-crop-box')).toBeVisible();
  await page.getByTestId('avatar-crop-save').click();
  await expect(page.getByText('Profile picture updated successfully!')).toBeVisible();
  // The rail's own picture now loads from the uploaded file.
  const rail = page.locator('[data-testid="account-entry"] img');
  await expect(rail).toHaveJSProperty('naturalWidth', 512);
});

test('an agent is kept out of the team page, and the platform refuses their writes', async ({ page, request }) => {
  test.setTimeout(SLOW_TEST_MS);
  await signIn(page, AGENT);
  await page.goto('/#/team');
  await expect(page).toHaveURL(/#\/chat$/);
  await expect(page.getByTestId('page-team')).toHaveCount(0);
  const { token } = (await sim(request, '/__sim/login', { email: AGENT.email })) as { token: string };
  const res = await request.get(`${simOrigin}/proc2/users?a=d&i=${(await platformMembers(request))[0].id}`, { headers: { 'x-session-token': token } });
  expect(res.status()).toBe(403);
});
