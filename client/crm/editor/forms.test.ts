// The add-contact form and the merge dialog mounted against a fake platform.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { byTestId, clickText, mountComponent, notified, settle, typeInto, unmountAll } from '../../tests/unit/mountComponent';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useContactsStore } from '../contactsStore';
import { useGlobalStore } from '../../core/stores/global';
import AddContactForm from './AddContactForm.vue';
import MergeContactsDialog from './MergeContactsDialog.vue';

const A = 'aaaaaaaaaaaaaaaaaaaaaaaa';
const B = 'bbbbbbbbbbbbbbbbbbbbbbbb';
const NEW_ID = 'cccccccccccccccccccccccc';

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  useGlobalStore().gvars = { UID: 'u1', OS: 'o1' };
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const negatives = () => notified.filter((n) => n.type === 'negative').map((n) => n.message);
const submit = async () => {
  byTestId('add-contact-save')?.click();
  await settle(10);
};

describe('add-contact-component', () => {
  it('refuses a form without name, e-mail, phone or company', async () => {
    const platform = fakeFetch({});
    mountComponent(AddContactForm, pinia);
    await settle();
    typeInto('add-contact-a', '1 Main St');
    await settle();
    await submit();
    expect(notified.map((n) => n.message)).toEqual(['Please fill in at least one field (name, email, phone, or company)']);
    expect(platform.calls).toEqual([]);
  });

  it('warns of a contact with the same phone digits, and "Save Anyway" creates the contact with its follow-up writes', async () => {
    const platform = fakeFetch({
      '/proc2/contacts?a=nc': { ok: true, nc: { i: NEW_ID } },
      '/proc2/contacts?a=wc': { ok: true },
    });
    useContactsStore().contacts = [{ id: A, n: 'Ann Lee', p: '+1 415-555-0101' }];
    const saved = vi.fn();
    const sent = vi.spyOn(useGlobalStore(), 'broadcastContactCreated').mockImplementation(() => undefined);
    mountComponent(AddContactForm, pinia, { onSaved: saved });
    await settle();
    typeInto('add-contact-f', 'Annie');
    typeInto('add-contact-cp', 'Acme');
    typeInto('add-contact-p', '4155550101');
    await settle();
    expect(byTestId('add-contact-duplicates')?.textContent).toContain('Ann Lee');
    await submit();
    expect(byTestId('existing-contact-dialog')?.textContent).toContain('A contact with this phone or email already exists: Ann Lee.');
    expect(platform.callsTo('a=nc')).toEqual([]);
    clickText('Save Anyway');
    await settle(10);
    const create = platform.callsTo('a=nc');
    expect(create.map((c) => JSON.parse(String(c.init.body)))).toEqual([{ f: 'Annie', cp: 'Acme', o: 'Acme', p: '4155550101', ow: ['u1'] }]);
    expect(platform.callsTo('a=wc').map((c) => c.url.replace(/.*a=wc&/, ''))).toEqual([`i=${NEW_ID}&k=ow&v=u1`, `i=${NEW_ID}&k=cp&v=Acme`, `i=${NEW_ID}&k=o&v=Acme`]);
    expect(saved).toHaveBeenCalledWith(expect.objectContaining({ id: NEW_ID, n: 'Annie', p: '4155550101' }));
    expect(sent).toHaveBeenCalledTimes(1);
    expect(useContactsStore().contacts.map((c) => c.id)).toEqual([NEW_ID, A]);
    expect(notified.map((n) => n.message)).toContain('Contact saved successfully');
  });

  it.each([
    ['the answer\'s msg', { ok: false, msg: 'Quota reached' }, 'Quota reached'],
    ['a network failure', new TypeError('offline'), 'Failed to save contact'],
    ['an answer without an id', { ok: true }, 'Failed to save contact'],
  ])('a failed create shows %s', async (_n, answer, message) => {
    fakeFetch({ '/proc2/contacts?a=nc': answer });
    const saved = vi.fn();
    mountComponent(AddContactForm, pinia, { onSaved: saved });
    await settle();
    typeInto('add-contact-e', 'new@x.io');
    await settle();
    // No contacts on the page: the lookup reads its own (here: none answer).
    await submit();
    expect(negatives()).toEqual([message]);
    expect(saved).not.toHaveBeenCalled();
  });
});

/** Opens a picker's option list as a click on it does. */
async function openPicker(id: string) {
  const input = byTestId(id)!.querySelector('input')!;
  input.focus();
  input.dispatchEvent(new MouseEvent('click', { bubbles: true }));
  await settle(10);
}

describe('MergeContactsDialog', () => {
  const list = () => [
    { id: A, n: 'Ann Lee', p: '4155550101', t: ['tg1'] },
    { id: B, n: 'A. Lee', e: 'ann@x.io', t: ['tg2'] },
  ];

  it('refuses the same contact twice', async () => {
    const platform = fakeFetch({});
    useContactsStore().contacts = list();
    mountComponent(MergeContactsDialog, pinia, { modelValue: true, primaryId: A });
    await settle();
    byTestId('merge-submit')?.click();
    await settle();
    expect(notified.map((n) => n.message)).toEqual(['Please select two distinct contacts to merge.']);
    expect(platform.calls).toEqual([]);
  });

  it('merges: the secondary leaves the list, the primary shows the merged record, the journal and the organisation are told', async () => {
    const merged = { id: A, n: 'Ann Lee', p: '4155550101', e: 'ann@x.io', t: ['tg1', 'tg2'] };
    const platform = fakeFetch({
      '/proc2/contacts?a=merge': { ok: true, results: [{ primary: A, secondary: B, merged }] },
      '/proc/notes': { ok: true },
    });
    useContactsStore().contacts = list();
    const told = vi.spyOn(useGlobalStore(), 'broadcastContactsMerged').mockImplementation(() => undefined);
    const onMerged = vi.fn();
    mountComponent(MergeContactsDialog, pinia, { modelValue: true, primaryId: B, onMerged });
    await settle();
    byTestId('merge-swap')?.click(); // primary B, secondary empty -> primary empty, secondary B
    await settle();
    byTestId('merge-swap')?.click();
    await settle();
    // Choose the secondary through the picker's options.
    await openPicker('merge-secondary');
    clickText('Ann Lee (4155550101)');
    await settle();
    expect(byTestId('merge-tag-count')?.textContent).toBe('2');
    byTestId('merge-submit')?.click();
    await settle(10);
    expect(platform.callsTo('a=merge').map((c) => c.url)).toEqual([`/proc2/contacts?a=merge&p=${B}&s=${A}`]);
    expect(platform.callsTo('/proc/notes').map((c) => JSON.parse(String(c.init.body)))).toEqual([{ action: 'merge', primary_id: B, secondary_id: A }]);
    expect(useContactsStore().contacts).toEqual([{ ...list()[1], ...merged, id: B }]);
    expect(told).toHaveBeenCalledWith(B, A);
    expect(onMerged).toHaveBeenCalledTimes(1);
    expect(notified.map((n) => n.message)).toEqual(['Contacts successfully merged into parent record!']);
  });

  it('shows the platform\'s error and changes nothing', async () => {
    fakeFetch({ '/proc2/contacts?a=merge': { ok: false, error: 'locked' } });
    useContactsStore().contacts = list();
    mountComponent(MergeContactsDialog, pinia, { modelValue: true, primaryId: A });
    await settle();
    await openPicker('merge-secondary');
    clickText('A. Lee (ann@x.io)');
    await settle();
    byTestId('merge-submit')?.click();
    await settle(10);
    expect(negatives()).toEqual(['Merge failed: locked']);
    expect(useContactsStore().contacts).toHaveLength(2);
  });
});
