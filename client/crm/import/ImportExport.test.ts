import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { useGlobalStore } from '../../core/stores/global';
import { byTestId, mountComponent, notified, settle, typeInto, unmountAll } from '../../tests/unit/mountComponent';
import ContactImport from './ContactImport.vue';
import ContactExport from './ContactExport.vue';

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => unmountAll());

const click = async (id: string) => {
  const el = byTestId(id);
  if (!el) throw new Error(`no element "${id}"`);
  el.click();
  await settle();
};

/** Chooses a file in the import's file input. */
async function chooseFile(file: File): Promise<void> {
  const input = byTestId('import-file') as HTMLInputElement;
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  input.dispatchEvent(new Event('change'));
  await settle(10);
}

const mappedValue = (index: number) => (byTestId(`import-map-${index}`) as HTMLInputElement | null)?.value ?? '';

describe('import wizard', () => {
  test('a file with phone and e-mail goes from upload to mapping to tags with its default tag', async () => {
    mountComponent(ContactImport, pinia, { input: [] });
    await settle();
    expect((byTestId('import-to-mapping') as HTMLButtonElement).disabled).toBe(true);
    await chooseFile(new File(['Name,Phone,E-mail\r\nAnn Lee,4155550101,ann@x.test\r\n'], 'Spring Leads (2025).csv'));
    expect(byTestId('import-file-info')?.textContent).toContain('Estimated records: 1');
    await click('import-to-mapping');
    expect([0, 1, 2].map(mappedValue)).toEqual(['Full Name (auto-split)', 'Phone Mobile', 'Email']);
    expect(byTestId('import-identifier')?.textContent).toContain('Phone & Email mapped');
    await click('import-to-settings');
    expect(byTestId('import-missing-identifier')).toBeNull();
    expect(byTestId('import-tags-field')?.textContent).toContain('Spring-Leads-2025');
  });

  test('without phone or e-mail the wizard asks first; "Continue Anyway" goes on, Cancel stays', async () => {
    mountComponent(ContactImport, pinia, { input: [] });
    await settle();
    await chooseFile(new File(['Name,City\nAnn,Lyon'], 'people.csv'));
    await click('import-to-mapping');
    expect(byTestId('import-identifier')?.textContent).toContain('Missing Primary Identifier');
    await click('import-to-settings');
    expect(byTestId('import-missing-identifier')?.textContent).toContain('Warning: Missing Identifier');
    await click('import-missing-cancel');
    await settle(10);
    expect(byTestId('import-tags-field')).toBeNull();
    await click('import-to-settings');
    await click('import-missing-continue');
    expect(byTestId('import-tags-field')).not.toBeNull();
  });

  test('a field chosen by hand for a column: a click opens the list, the keyboard lands on the select', async () => {
    mountComponent(ContactImport, pinia, { input: [] });
    await settle();
    await chooseFile(new File(['Name,Phone,E-mail\nAnn Lee,4155550101,ann@x.test\n'], 'people.csv'));
    await click('import-to-mapping');
    const field = (index: number) => byTestId(`import-map-${index}`)!.closest('.q-field') as HTMLElement;

    const idle = byTestId('import-map-1') as HTMLInputElement;
    idle.focus();
    await settle(10);
    const focused = document.activeElement as HTMLElement;
    expect(focused.dataset.testid).toBe('import-map-1');
    expect(focused).not.toBe(idle);
    expect(focused.getAttribute('aria-label')).toBe('CRM field for Phone');
    expect(document.querySelectorAll('.q-menu')).toHaveLength(0);

    field(0).click();
    await settle(10);
    const email = [...document.querySelectorAll<HTMLElement>('.q-menu .q-item')].find((el) => el.textContent?.trim() === 'Email');
    expect(email).toBeDefined();
    email!.click();
    await settle(10);
    expect([mappedValue(0), mappedValue(2)]).toEqual(['Email', 'Email']);
    expect([byTestId('import-dup-0'), byTestId('import-dup-1'), byTestId('import-dup-2')].map((el) => !!el)).toEqual([true, false, true]);
  });

  test('the header toggle reads the columns again; an oversized or empty file is refused before mapping', async () => {
    mountComponent(ContactImport, pinia, { input: [] });
    await settle();
    const huge = new File(['x'], 'huge.csv');
    Object.defineProperty(huge, 'size', { value: 101 * 1024 * 1024 });
    await chooseFile(huge);
    expect(byTestId('import-error')?.textContent).toBe('Sorry, the maximum supported file size is 100MB.');
    await chooseFile(new File([''], 'empty.csv'));
    expect(byTestId('import-error')?.textContent).toBe('No rows were found in this file.');
    expect((byTestId('import-to-mapping') as HTMLButtonElement).disabled).toBe(true);

    await chooseFile(new File(['Email,Notes\na@x.test,hi'], 'ok.csv'));
    await click('import-to-mapping');
    expect(mappedValue(0)).toBe('Email');
    (byTestId('import-header-toggle') as HTMLElement).click();
    await settle();
    // The first row is data now: no headers, nothing matched.
    expect([mappedValue(0), mappedValue(1)]).toEqual(['-- Ignore Column --', '-- Ignore Column --']);
    expect(byTestId('import-column-0')?.textContent).toContain('Email');
  });
});

describe('export refusals', () => {
  const contacts = [
    { id: 'a', n: 'Ann Lee', p: '4155550101' },
    { id: 'b', n: 'Bo Kim', e: 'bo@x.test' },
  ];

  test.each<[string, Record<string, unknown>, string[], string]>([
    ['without the export permission', { R: ['c'] }, [], 'You do not have permission to export CRM contacts.'],
    ['restricted to own records', { R: 'a', CRM_OWN_ONLY: 1 }, [], 'You do not have permission to export CRM contacts.'],
    ['no contact matches', { R: 'a' }, ['search'], 'No contacts match the selected filters to export.'],
    ['no column chosen', { R: 'a' }, ['deselect'], 'Please select at least one column to export.'],
  ])('%s', async (_name, gvars, steps, message) => {
    useGlobalStore().gvars = gvars;
    mountComponent(ContactExport, pinia, { contacts, input: [], tags: [] });
    await settle();
    if (steps.includes('search')) {
      typeInto('export-search', 'nobody');
      await settle();
    }
    if (steps.includes('deselect')) await click('export-deselect-all');
    await click('export-run');
    expect(notified.map((n) => [n.type, n.message])).toEqual([['negative', message]]);
  });
});
