// The contact editor, the add-contact form and the merge dialog against the
// simulator: what reaches the platform and what the user is told.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, signIn, simOrigin, sim, SLOW_TEST_MS } from './session';

test.beforeEach(({ page: _page }, info) => {
  test.skip(info.project.name !== 'live', 'nothing here differs in the embedded bundle');
  test.setTimeout(SLOW_TEST_MS);
});
freshPlatformForEachTest();

type Contact = Record<string, unknown> & { id: string };

async function contact(request: APIRequestContext, id: string): Promise<Contact | null> {
  const res = await request.get(`${simOrigin}/__sim/contact?id=${id}`);
  return res.ok() ? ((await res.json()) as { contact: Contact }).contact : null;
}

/** Creates a contact as another session would, answering its id. */
async function seedContact(request: APIRequestContext, fields: Record<string, unknown>): Promise<string> {
  const { token } = (await sim(request, '/__sim/login', { email: 'admin@demo.quillmere.test' })) as { token: string };
  const res = await request.post(`${simOrigin}/proc2/contacts?a=nc`, { data: fields, headers: { 'x-session-token': token } });
  return ((await res.json()) as { id: string }).id;
}

/** Finds a contact in the contact list by name and uses one of its row tools. */
async function rowTool(page: Page, name: string, tool: 'edit' | 'merge') {
  await page.goto('/#/crm?tab=contacts');
  await page.getByTestId('crm-search').fill(name);
  const row = page.getByTestId('grid-row').filter({ hasText: name });
  await expect(row).toHaveCount(1);
  // The grid shows a row's tools while it is pointed at.
  await row.hover();
  await row.getByTestId(`grid-tool-${tool}`).click();
}

const openEditor = (page: Page, name: string) => rowTool(page, name, 'edit');
const openMerge = (page: Page, primaryName: string) => rowTool(page, primaryName, 'merge');
async function openAddForm(page: Page) {
  await page.goto('/#/crm?tab=contacts');
  await page.getByTestId('crm-create-newContact').click();
}

const field = (page: Page, key: string) => page.getByTestId(`contact-field-${key}`).locator('input');

/** Types into an editor field and leaves it. */
async function edit(page: Page, key: string, value: string) {
  await field(page, key).fill(value);
  await field(page, key).press('Tab');
}

test('a company-only contact takes a phone change; a failed write says so and keeps the value', async ({ page, request }) => {
  const id = await seedContact(request, { cp: 'Harbour Supplies' });
  await signIn(page);
  await openEditor(page, 'Harbour Supplies');
  await expect(page.getByTestId('contact-editor-title')).toHaveText('Contact: Harbour Supplies');
  await edit(page, 'p', '4155550123');
  await expect.poll(async () => (await contact(request, id))?.p).toBe('4155550123');

  await sim(request, '/__sim/fail-contact-writes', { count: 1, mode: 'http' });
  await edit(page, 'e', 'orders@harbour.example');
  await expect(page.locator('.q-notification').filter({ hasText: 'Could not save Email' })).toBeVisible();
  await expect(field(page, 'e')).toHaveValue('orders@harbour.example');
  expect((await contact(request, id))?.e).toBeUndefined();
});

test('a matching phone in the add form warns; "Save Anyway" creates the contact', async ({ page, request }) => {
  await seedContact(request, { f: 'Olive', l: 'Twin', p: '+1 415-555-0101' });
  await request.delete(`${simOrigin}/__sim/requests`);
  await signIn(page);
  await openAddForm(page);
  await page.getByTestId('add-contact-f').fill('Olivia');
  await page.getByTestId('add-contact-p').fill('4155550101');
  await expect(page.getByTestId('add-contact-duplicates')).toContainText('Olive Twin');
  await page.getByTestId('add-contact-save').click();
  await expect(page.getByTestId('existing-contact-dialog')).toContainText('A contact with this phone or email already exists: Olive Twin.');
  await page.getByRole('button', { name: 'Save Anyway' }).click();
  await expect(page.locator('.q-notification').filter({ hasText: 'Contact saved successfully' })).toBeVisible();
  const res = await request.get(`${simOrigin}/__sim/requests?path=/proc2/contacts`);
  const { requests } = (await res.json()) as { requests: Array<{ query: Record<string, string>; method: string }> };
  expect(requests.filter((r) => r.query.a === 'nc')).toHaveLength(1);
});

test('a merge removes the secondary contact', async ({ page, request }) => {
  const primary = await seedContact(request, { f: 'Mara', l: 'Prime', e: 'mara@example.com' });
  const secondary = await seedContact(request, { f: 'Mara', l: 'Dup', p: '4155550155' });
  await signIn(page);
  await openMerge(page, 'Mara Prime');
  await expect(page.getByTestId('merge-dialog')).toBeVisible();
  await page.getByTestId('merge-secondary').locator('input').fill('Mara Dup');
  await page.getByRole('option', { name: /Mara Dup/ }).click();
  await expect(page.getByTestId('merge-preview')).toContainText('4155550155');
  await page.getByTestId('merge-submit').click();
  await expect(page.locator('.q-notification').filter({ hasText: 'Contacts successfully merged into parent record!' })).toBeVisible();
  expect(await contact(request, secondary)).toBeNull();
  await page.getByTestId('crm-search').fill('Mara');
  await expect(page.getByTestId('grid-row').filter({ hasText: 'Mara Dup' })).toHaveCount(0);
  await expect(page.getByTestId('grid-row').filter({ hasText: 'Mara Prime' })).toHaveCount(1);
  expect(await contact(request, primary)).toMatchObject({ e: 'mara@example.com', p: '4155550155' });
  const journal = (await (await request.get(`${simOrigin}/__sim/journal-merges`)).json()) as { merges: unknown[] };
  expect(journal.merges).toEqual([{ primary_id: primary, secondary_id: secondary }]);
});
