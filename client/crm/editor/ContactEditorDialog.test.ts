// The contact editor mounted against a fake platform: what is written, what
// the user is told, and what the contact list gets.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { byTestId, clickText, inputOf, mountComponent, notified, settle, unmountAll } from '../../tests/unit/mountComponent';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useContactsStore } from '../contactsStore';
import { useGlobalStore } from '../../core/stores/global';
import ContactEditorDialog from './ContactEditorDialog.vue';

const ID = 'aaaaaaaaaaaaaaaaaaaaaaaa';
const NEW_ID = 'bbbbbbbbbbbbbbbbbbbbbbbb';
const FIELDS = [
  { n: 'f', l: 'First Name', t: 't', left: 0, top: 0 },
  { n: 'l', l: 'Last Name', t: 't', left: 210, top: 0 },
  { n: 'cp', l: 'Company', t: 't', left: 0, top: 50 },
  { n: 'p', l: 'Mobile', t: 't', left: 210, top: 50 },
  { n: 'cm', l: 'Comment', t: 'tb', left: 0, top: 900 },
];

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  useContactsStore().fields = FIELDS;
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

/** Types into a field and leaves it, as a user does. */
async function change(key: string, text: string) {
  const input = inputOf(`contact-field-${key}`);
  input.focus();
  input.value = text;
  input.dispatchEvent(new Event('input'));
  await settle();
  input.dispatchEvent(new Event('change'));
  await settle();
}

const writes = (platform: ReturnType<typeof fakeFetch>) =>
  platform.callsTo('a=wc').map((c) => {
    const q = new URL(c.url, 'http://x').searchParams;
    return `${q.get('i')} ${q.get('k')}=${q.get('v')}`;
  });

describe('ContactEditorDialog', () => {
  it('reads a saved contact and writes a company-only contact\'s phone change', async () => {
    const platform = fakeFetch({
      '/proc2/contacts?a=r&': { id: ID, n: 'No name', cp: 'Acme', o: 'Acme' },
      '/proc2/contacts?a=wc': { ok: true },
      '/proc2/chat?qchat=': [],
    });
    useContactsStore().contacts = [{ id: ID, n: 'No name', cp: 'Acme' }];
    mountComponent(ContactEditorDialog, pinia, { modelValue: true, contactId: ID });
    await settle(10);
    expect(byTestId('contact-editor-title')?.textContent).toBe('Contact: Acme');
    expect(inputOf('contact-field-cp').value).toBe('Acme');
    // The comment is not a canvas field.
    expect(byTestId('contact-field-cm')).toBeNull();
    await change('p', '4155550199');
    expect(writes(platform)).toEqual([`${ID} p=4155550199`]);
    expect(useContactsStore().contacts[0].p).toBe('4155550199');
    expect(notified.filter((n) => n.type === 'negative')).toEqual([]);
  });

  it('shows a negative notice for a refused write and keeps what was typed', async () => {
    fakeFetch({
      '/proc2/contacts?a=r&': { id: ID, n: 'Jo', f: 'Jo', e: 'old@x.io' },
      '/proc2/contacts?a=wc': { ok: false, err: 'nope' },
      '/proc2/chat?qchat=': [],
    });
    useContactsStore().fields = [...FIELDS, { n: 'e', l: 'Email', t: 't', left: 420, top: 0 }];
    useContactsStore().contacts = [{ id: ID, n: 'Jo', e: 'old@x.io' }];
    mountComponent(ContactEditorDialog, pinia, { modelValue: true, contactId: ID });
    await settle(10);
    await change('e', 'new@x.io');
    expect(notified.filter((n) => n.type === 'negative').map((n) => n.message)).toEqual(['Could not save Email: nope']);
    expect(inputOf('contact-field-e').value).toBe('new@x.io');
    expect(useContactsStore().contacts[0].e).toBe('old@x.io');
  });

  it('creates a new contact from its first name once, lists it and tells the organisation', async () => {
    const platform = fakeFetch({
      '/proc2/contacts?a=wc&i=NewContact': { ok: true, i: NEW_ID },
      '/proc2/contacts?a=wc': { ok: true },
      '/proc2/chat?qchat=': [],
    });
    const global = useGlobalStore();
    const sent = vi.spyOn(global, 'broadcastContactCreated').mockImplementation(() => undefined);
    global.gvars = { UID: 'u1' };
    mountComponent(ContactEditorDialog, pinia, { modelValue: true, contactId: 'new' });
    await settle(5);
    expect(byTestId('contact-editor-title')?.textContent).toBe('View/Edit Contact');
    // Without a name nothing is sent yet.
    await change('cp', 'Acme');
    expect(writes(platform)).toEqual([]);
    await change('f', 'Jo');
    await settle(10);
    expect(writes(platform)).toEqual(['NewContact f=Jo', `${NEW_ID} cp=Acme`]);
    expect(useContactsStore().contacts).toEqual([{ id: NEW_ID, da: 9999999999, n: 'Jo', t: [], ow: ['u1'], cp: 'Acme' }]);
    expect(sent).toHaveBeenCalledTimes(1);
    await change('l', 'Bloggs');
    expect(writes(platform).slice(2)).toEqual([`${NEW_ID} l=Bloggs`]);
    expect(useContactsStore().contacts[0].n).toBe('Jo Bloggs');
  });

  it('writes the tag picker\'s choice as ids joined with "||" and shows the names', async () => {
    const platform = fakeFetch({
      '/proc2/contacts?a=r&': { id: ID, n: 'Jo', t: 'tg1' },
      '/proc2/contacts?a=wc': { ok: true },
      '/proc2/chat?qchat=': [],
    });
    useGlobalStore().GET_TAGS = [{ i: 'tg1', id: 'r1', n: 'VIP' }, { i: 'tg2', id: 'r2', n: 'Lead' }];
    useContactsStore().fields = [...FIELDS, { n: 't', l: 'Tags', t: 'ac', left: 0, top: 100 }];
    useContactsStore().contacts = [{ id: ID, n: 'Jo', t: ['tg1'] }];
    mountComponent(ContactEditorDialog, pinia, { modelValue: true, contactId: ID });
    await settle(10);
    const picker = byTestId('contact-field-t')!;
    expect(picker.textContent).toContain('VIP');
    const input = picker.querySelector('input')!;
    input.focus();
    input.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await settle(10);
    clickText('Lead');
    await settle(10);
    expect(writes(platform)).toEqual([`${ID} t=tg1||tg2`]);
    expect(useContactsStore().contacts[0].t).toEqual(['tg1', 'tg2']);
    expect(byTestId('contact-field-t')!.textContent).toContain('Lead');
  });

  it('normalises through the assistant, says when it fails, and offers merging with the contact as primary', async () => {
    let answer: unknown = { ok: true, result: { normalized: { fn: 'Jo', ln: 'Bloggs' } } };
    const platform = fakeFetch({
      '/proc2/contacts?a=r&': { id: ID, n: 'Jo', f: 'jo', l: 'BLOGGS' },
      '/proc2/contacts?a=wc': { ok: true },
      '/proc2/chat?qchat=': [],
      '/proc2/ai': () => answer,
    });
    const onMerge = vi.fn();
    mountComponent(ContactEditorDialog, pinia, { modelValue: true, contactId: ID, onMerge });
    await settle(10);
    const normalize = async () => {
      byTestId('contact-editor-actions')!.click();
      await settle();
      clickText('Clean & NormalizeFormat phone & casing with AI');
      await settle(10);
    };
    await normalize();
    expect(JSON.parse(String(platform.callsTo('/proc2/ai')[0].init.body))).toMatchObject({ action: 'crm_normalize_contact', contact_context: { fn: 'jo', ln: 'BLOGGS' } });
    expect(writes(platform)).toEqual([`${ID} f=Jo`, `${ID} l=Bloggs`]);
    expect(notified.map((n) => [n.type, n.message])).toEqual([['positive', 'Normalized 2 contact fields!']]);
    answer = { ok: false, error: 'Model offline' };
    notified.length = 0;
    await normalize();
    expect(notified.map((n) => [n.type, n.message])).toEqual([['negative', 'Normalization failed: Model offline']]);
    byTestId('contact-editor-actions')!.click();
    await settle();
    byTestId('contact-editor-merge')!.click();
    expect(onMerge).toHaveBeenCalledWith(ID);
  });

  it('writes the owners chosen in the owner picker through the editor', async () => {
    const platform = fakeFetch({
      '/proc2/contacts?a=r&': { id: ID, n: 'Jo', ow: 'u1' },
      '/proc2/contacts?a=wc': { ok: true },
      '/proc2/chat?qchat=': [],
    });
    useGlobalStore().groups = { u1: { t: 'u', n: 'Ann Admin' }, u2: { t: 'u', n: 'Bo Agent' } };
    useContactsStore().fields = [...FIELDS, { n: 'ow', l: 'Owners', t: 't', left: 0, top: 100 }];
    useContactsStore().contacts = [{ id: ID, n: 'Jo', ow: ['u1'] }];
    mountComponent(ContactEditorDialog, pinia, { modelValue: true, contactId: ID });
    await settle(10);
    byTestId('owner-selector-btn')!.click();
    await settle();
    byTestId('owner-option-u2')!.click();
    await settle(10);
    expect(writes(platform)).toEqual([`${ID} ow=u1,u2`]);
    expect(useContactsStore().contacts[0].ow).toEqual(['u1', 'u2']);
  });
});
