// Bringing contacts in from a file, taking them out as files, and merging
// duplicates, against the simulator.

import { readFile } from 'node:fs/promises';
import { test, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, SLOW_TEST_MS, expect, freshPlatformForEachTest, pageErrors, signIn, sim, simOrigin } from './session';

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'import, export and the duplicate finder behave the same from the bundle');
  test.setTimeout(SLOW_TEST_MS);
});
freshPlatformForEachTest();

type Contact = Record<string, unknown> & { id: string };

async function platformGet<T>(request: APIRequestContext, path: string): Promise<T> {
  const login = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(simOrigin + path, { headers: { 'x-session-token': login.token } });
  return (await res.json()) as T;
}
const allContacts = (request: APIRequestContext) => platformGet<Contact[]>(request, '/proc2/contacts?a=ra&p=1&l=9999999999');

async function openTab(page: Page, tab: string): Promise<void> {
  await signIn(page, ADMIN);
  await page.goto(`/#/crm?tab=${tab}`);
  await expect(page.getByTestId('page-crm')).toBeVisible();
}

const notice = (page: Page, text: string | RegExp) => page.locator('.q-notification').filter({ hasText: text });

// The imported contacts and the seeded duplicates belong to the administrator, so the
// contacts tab's default owner filter shows them.
test('a CSV is mapped, tagged and imported: the matched contact is updated, the others created and listed', async ({ page, request }) => {
  const errors = pageErrors(page);
  const csv =
    '"First Name","Last Name","Phone Mobile","Phone Work Other","Email","Address","City","State","Zip","Comment","Tags"\r\n' +
    '"Wanda","Import","+1 (628) 555-0199","","wanda@import.example","1 Pier","Oakland","CA","94607","likes ""boats""","Fair,Boat Show"\r\n' +
    // Olivia Hartley is stored as 14155551000: the same number written another way.
    '"Olivia","Hartley","(415) 555-1000","","","","","","","","Returning"\r\n' +
    'Xavier,Import,,,xavier@import.example,,,,,,Fair\r\n';
  await openTab(page, 'import');
  await page.getByTestId('import-file').setInputFiles({ name: 'Spring Leads (2025).csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
  await expect(page.getByTestId('import-file-info')).toContainText('Estimated records: 3');
  await page.getByTestId('import-to-mapping').click();

  // "Phone Work Other" stays ignored after "Phone Mobile" took the phone.
  await expect(page.getByTestId('import-map-3')).toHaveValue('-- Ignore Column --');
  await expect(page.getByTestId('import-map-2')).toHaveValue('Phone Mobile');
  await expect(page.getByTestId('import-identifier')).toContainText('Phone & Email mapped');
  await page.getByTestId('import-to-settings').click();

  // The file name gave a default tag; another is typed and taken with Enter.
  const tags = page.getByTestId('import-tags-field');
  await expect(tags).toContainText('Spring-Leads-2025');
  await page.getByTestId('import-tags').fill('Imported Q2');
  await page.getByTestId('import-tags').press('Enter');
  await expect(tags).toContainText('Imported Q2');
  // The list of known tags stays open while typing; Escape closes it. Enter closes
  // and reopens the list a moment later, so an Escape pressed right after it can
  // land before the reopening: press again until the list is gone.
  await expect(async () => {
    await page.getByTestId('import-tags').press('Escape');
    await expect(page.getByRole('listbox')).toHaveCount(0, { timeout: 1000 });
  }).toPass({ timeout: 10_000 });
  await page.getByTestId('import-to-review').click();
  await expect(page.getByTestId('import-review-columns')).toContainText('Phone Mobile → Phone Mobile');
  await page.getByTestId('import-start').click();
  await expect(page.getByTestId('import-complete')).toContainText('Contacts Imported Successfully!');
  await expect(page.getByTestId('import-count')).toContainText('3');
  await expect(notice(page, 'Successfully imported 3 contacts!')).toBeVisible();

  const book = await allContacts(request);
  const wanda = book.find((c) => c.e === 'wanda@import.example');
  expect(wanda).toMatchObject({ n: 'Wanda Import', p: '+1 (628) 555-0199', cm: 'likes "boats"', c: 'Oakland' });
  const olivias = book.filter((c) => c.n === 'Olivia Hartley');
  expect(olivias).toHaveLength(1);
  // Olivia kept her tag and gained the file's and the chosen ones.
  const { tag: tagList } = await platformGet<{ tag: Array<{ i: string; n: string }> }>(request, '/proc2/contacts?a=rts&t');
  const names = (olivias[0].t as string[]).map((i) => tagList.find((t) => t.i === i)?.n);
  expect(names.sort()).toEqual(['Imported Q2', 'Returning', 'Spring-Leads-2025', 'Wholesale']);
  expect(book.filter((c) => c.e === 'xavier@import.example')).toHaveLength(1);
  const uploads = (await (await request.get(`${simOrigin}/__sim/contact-import/uploads`)).json()) as { uploads: Array<Record<string, unknown>> };
  expect(uploads.uploads[0]).toMatchObject({ name: 'Spring Leads (2025).csv', format: 'csv', ignoreHead: true, tags: ['Spring-Leads-2025', 'Imported Q2'] });
  expect(uploads.uploads[0].useFields).toEqual({ f: '0', l: '1', p: '2', e: '4', a: '5', c: '6', s: '7', z: '8', cm: '9', t: '10' });

  await page.getByTestId('import-view-contacts').click();
  await expect(page).toHaveURL(/tab=contacts/);
  await page.getByTestId('crm-search').fill('Import');
  const grid = page.getByTestId('contacts-tab');
  await expect(grid.getByRole('row').filter({ hasText: 'Wanda Import' })).toHaveCount(1);
  await expect(grid.getByRole('row').filter({ hasText: 'Xavier Import' })).toHaveCount(1);
  expect(errors).toEqual([]);
});

test('the missing-identifier warning, and a refused upload keeps the review with its reason', async ({ page, request }) => {
  await openTab(page, 'import');
  await page.getByTestId('import-mode').getByText('Paste Raw Data').click();
  await page.getByTestId('import-paste').fill('Name\tCity\nAnn Lee\tLyon');
  await page.getByTestId('import-parse-paste').click();
  await page.getByTestId('import-to-mapping').click();
  await expect(page.getByTestId('import-identifier')).toContainText('Neither Phone nor Email mapped');
  await page.getByTestId('import-to-settings').click();
  await expect(page.getByTestId('import-missing-identifier')).toContainText('Warning: Missing Identifier');
  await page.getByTestId('import-missing-continue').click();
  await page.getByTestId('import-to-review').click();
  await sim(request, '/__sim/contact-import/fail-next', { how: 'html' });
  await page.getByTestId('import-start').click();
  await expect(page.getByTestId('import-error')).toHaveText('Import failed. Please check your data and try again.');
  await sim(request, '/__sim/contact-import/limit', { bytes: 50 });
  await page.getByTestId('import-start').click();
  await expect(page.getByTestId('import-error')).toHaveText('The uploaded file exceeds the 100MB server upload limit.');
  const uploads = (await (await request.get(`${simOrigin}/__sim/contact-import/uploads`)).json()) as { uploads: Array<Record<string, unknown>> };
  expect(uploads.uploads[0]).toMatchObject({ name: 'pasted-contacts.csv', format: 'tsv' });
});

test('a column is mapped by hand: with the mouse, and from the keyboard alone', async ({ page }) => {
  await openTab(page, 'import');
  await page.getByTestId('import-mode').getByText('Paste Raw Data').click();
  await page.getByTestId('import-paste').fill('Name\tPhone\tOther phone\tContact\nAnn Lee\t4155550101\t4155550102\tann@x.test');
  await page.getByTestId('import-parse-paste').click();
  await page.getByTestId('import-to-mapping').click();
  await expect(page.getByTestId('import-map-2')).toHaveValue('-- Ignore Column --');
  await expect(page.getByTestId('import-identifier')).toContainText('Phone mapped');

  // One click opens the column's list; picking the phone again marks both columns.
  await page.getByTestId('import-column-2').locator('.q-field').click();
  await page.getByRole('option', { name: 'Phone Mobile', exact: true }).click();
  await expect(page.getByTestId('import-map-2')).toHaveValue('Phone Mobile');
  await expect(page.getByTestId('import-dup-1')).toBeVisible();
  await expect(page.getByTestId('import-dup-2')).toBeVisible();

  // Tab from that select reaches the next column's; arrows open it, typing finds, Enter takes.
  await page.getByTestId('import-map-2').focus();
  await page.keyboard.press('Tab');
  await expect(page.getByTestId('import-map-3')).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(page.getByRole('option', { name: 'Email', exact: true })).toBeVisible();
  await page.keyboard.type('Email');
  await page.keyboard.press('Enter');
  await expect(page.getByTestId('import-map-3')).toHaveValue('Email');
  await expect(page.getByTestId('import-identifier')).toContainText('Phone & Email mapped');
});

test('exports as CSV and vCard hold the expected rows and escapes', async ({ page, request }) => {
  await sim(request, '/__sim/contacts', { contact: { n: 'Jo Smith; Jones', f: 'Jo', l: 'Smith; Jones', cp: 'Acme, Inc.', p: '+1 415-555-0142', e: 'jo@acme.example', nt: '=cmd|calc', t: ['tg1'], ow: [] } });
  await openTab(page, 'export');
  await page.getByTestId('export-preset-directory').click();
  await page.getByTestId('export-search').fill('Smith; Jones');
  await expect(page.getByTestId('export-summary')).toContainText('1 contacts');

  const [csvDownload] = await Promise.all([page.waitForEvent('download'), page.getByTestId('export-run').click()]);
  expect(csvDownload.suggestedFilename()).toMatch(/^quillmere_contacts_directory_\d{4}-\d{2}-\d{2}\.csv$/);
  const csv = await readFile((await csvDownload.path())!, 'utf8');
  expect(csv.startsWith('\uFEFF"Full Name","First Name","Last Name","Company / Organization","Phone (Mobile)"')).toBe(true);
  const lines = csv.slice(1).split('\r\n');
  expect(lines).toHaveLength(2);
  expect(lines[1]).toBe('"Jo Smith; Jones","Jo","Smith; Jones","Acme, Inc.","+1 415-555-0142","","jo@acme.example","","","",""');
  await expect(notice(page, /Successfully exported 1 contacts to quillmere_contacts_directory_/)).toBeVisible();

  // A custom set of columns with the notes: the formula is defused.
  await page.getByTestId('export-column-cm').click();
  await page.getByTestId('export-column-t').click();
  await page.getByTestId('export-format-vcf').click();
  await page.getByTestId('export-file-name').fill('jo card');
  const [vcfDownload] = await Promise.all([page.waitForEvent('download'), page.getByTestId('export-run').click()]);
  expect(vcfDownload.suggestedFilename()).toBe('jo card.vcf');
  const card = (await readFile((await vcfDownload.path())!, 'utf8')).split('\r\n');
  expect(card).toEqual([
    'BEGIN:VCARD',
    'VERSION:3.0',
    'FN:Jo Smith\\; Jones',
    'N:Smith\\; Jones;Jo;;;',
    'ORG:Acme\\, Inc.',
    'TEL;TYPE=CELL:+1 415-555-0142',
    'EMAIL;TYPE=INTERNET:jo@acme.example',
    'CATEGORIES:VIP',
    'NOTE:=cmd|calc',
    'END:VCARD',
  ]);

  await page.getByTestId('export-format-csv').click();
  const [again] = await Promise.all([page.waitForEvent('download'), page.getByTestId('export-run').click()]);
  const withNotes = await readFile((await again.path())!, 'utf8');
  expect(withNotes).toContain(`"'=cmd|calc"`);

  // Nothing matches: refused with the reason, nothing downloaded.
  await page.getByTestId('export-search').fill('nobody at all');
  await page.getByTestId('export-run').click();
  await expect(notice(page, 'No contacts match the selected filters to export.')).toBeVisible();
});

test('the duplicate finder shows the seeded groups, merges one, then all', async ({ page, request }) => {
  const errors = pageErrors(page);
  await openTab(page, 'duplicates');
  const groups = page.getByTestId('dup-group');
  await expect(page.getByTestId('dup-groups')).toHaveText('3');
  await expect(page.getByTestId('dup-redundant')).toHaveText('3');
  await expect(groups.filter({ hasText: 'Email: nadia.brook@example.com' })).toHaveCount(1);
  const phoneGroup = groups.filter({ hasText: 'Phone: +1 415 555 0163' });
  // The copy with a stage and a deal value is the master.
  await expect(phoneGroup.getByTestId('dup-master-row')).toContainText('Pablo O.');
  await expect(phoneGroup.getByTestId('dup-master-row')).toContainText('VIP');
  await expect(groups.filter({ hasText: 'Name & Company: Greta Lund (Fjord Freight)' })).toHaveCount(1);

  const before = await allContacts(request);
  const ortiz = before.find((c) => c.n === 'Pablo Ortiz')!;
  await phoneGroup.getByTestId('dup-merge-group').click();
  await expect(notice(page, 'Merged into Master Record: Pablo O.')).toBeVisible();
  await expect(page.getByTestId('dup-last-merged')).toContainText('Pablo O.');
  await expect(groups).toHaveCount(2);
  const afterOne = await allContacts(request);
  expect(afterOne.find((c) => c.id === ortiz.id)).toBeUndefined();
  const merges = (await (await request.get(`${simOrigin}/__sim/journal-merges`)).json()) as { merges: unknown[] };
  expect(merges.merges).toContainEqual({ primary_id: before.find((c) => c.n === 'Pablo O.')!.id, secondary_id: ortiz.id });

  // A re-scan does not offer the merged contact again.
  await page.getByTestId('dup-scan').click();
  await expect(page.getByTestId('dup-groups')).toHaveText('2');

  await page.getByTestId('dup-merge-all').click();
  await expect(page.getByTestId('dup-confirm-all')).toContainText('Are you sure you want to automatically merge all 2');
  await page.getByTestId('dup-confirm-all-yes').click();
  await expect(notice(page, '🎉 Successfully merged all 2 duplicate groups into clean master records!')).toBeVisible();
  const after = await allContacts(request);
  expect(after.length).toBe(afterOne.length - 2);
  expect(after.filter((c) => c.n === 'N. Brook' || c.n === 'greta lund' || c.n === 'Nadia Brook' || c.n === 'Greta Lund')).toHaveLength(2);

  await page.getByTestId('dup-scan').click();
  await expect(page.getByTestId('dup-none')).toContainText('No Duplicates Found!');

  // The contacts tab no longer lists the merged copies.
  await page.getByTestId('crm-tab-contacts').click();
  await page.getByTestId('crm-search').fill('Pablo');
  await expect(page.getByTestId('contacts-tab').getByRole('row').filter({ hasText: 'Pablo Ortiz' })).toHaveCount(0);
  await expect(page.getByTestId('contacts-tab').getByRole('row').filter({ hasText: 'Pablo O.' })).toHaveCount(1);
  expect(errors).toEqual([]);
});
