// The contact book the CRM page and its dialogs share: every contact read for
// the organisation, the form's field definitions and the tag list.
//
// `contacts` is a shallow list (tens of thousands of records): it changes only
// by replacement, through the functions below, never in place.

import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { readAnswer } from '../core/api';
import { useGlobalStore } from '../core/stores/global';
import { contactId } from './list/contactValues';
import { coalesced } from './list/coalesce';
import { prepareContact } from './list/filters';

export type ContactRecord = Record<string, unknown> & { id?: string };
export type FieldDefinition = Record<string, unknown> & { n?: string; l?: string; t?: string };

/** The page reads every contact: page 1 with a limit no organisation reaches. */
export const READ_ALL_PATH = '/proc2/contacts?a=ra&p=1&l=9999999999';

const isRecord = (v: unknown): v is ContactRecord => !!v && typeof v === 'object' && !Array.isArray(v);

/** A read-all answer: a list of records; anything else (an object, an error page) reads as none. */
export async function readContactList(res: Response): Promise<ContactRecord[]> {
  const text = await res.text();
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    console.log('Error fetching contacts:', 'the answer is not JSON');
    return [];
  }
  if (!Array.isArray(v)) {
    console.log('Error fetching contacts:', 'the answer is not a list');
    return [];
  }
  return v.filter(isRecord);
}

/** A write answer counts as done only with a 2xx status and no `ok` false. */
export async function writeAccepted(res: Response): Promise<{ ok: boolean; error: string }> {
  if (!res.ok) return { ok: false, error: `HTTP ${res.status}` };
  const a = await readAnswer(res);
  if (a && a.ok === false) return { ok: false, error: String(a.err ?? a.error ?? a.msg ?? '') };
  return { ok: true, error: '' };
}

export const useContactsStore = defineStore('contacts', () => {
  const contacts = shallowRef<ContactRecord[]>([]);
  const fields = ref<FieldDefinition[]>([]);
  const loading = ref(false);
  // Each record is read into its filterable form once; unchanged records hit the cache.
  const prepared = computed(() => contacts.value.map(prepareContact));

  async function readAll(): Promise<void> {
    loading.value = true;
    try {
      const res = await fetch(READ_ALL_PATH, { headers: { Accept: 'application/json' } });
      contacts.value = res.ok ? await readContactList(res) : [];
      if (!res.ok) console.log('Error fetching contacts:', res.status);
    } catch (e) {
      console.log('Error fetching contacts:', e);
      contacts.value = [];
    } finally {
      loading.value = false;
    }
  }

  /** Re-reads every contact; requests made while one runs share at most one more read. */
  const reloadContacts = coalesced(readAll);

  /** Field definitions of the contact form, without the state field `ds`. */
  async function readFields(): Promise<void> {
    try {
      const a = await readAnswer(await fetch('/proc2/contacts?a=cfr', { headers: { Accept: 'application/json' } }));
      const list = Array.isArray(a?.input) ? (a.input as unknown[]) : [];
      fields.value = list.filter((d): d is FieldDefinition => isRecord(d) && d.n !== 'ds');
    } catch {
      /* offline: the definitions stay as they were */
    }
  }

  function readTags(): Promise<void> {
    return useGlobalStore().readTags();
  }

  const indexOf = (id: string) => contacts.value.findIndex((c) => contactId(c) === id);

  /** Adds a contact at the top unless one with its id is listed; false when it was. */
  function insertContact(rec: ContactRecord): boolean {
    const id = contactId(rec);
    if (!id || indexOf(id) >= 0) return false;
    contacts.value = [rec, ...contacts.value];
    return true;
  }

  /** Sets fields of a listed contact (a new record object, so its filterable form is read again). */
  function patchContact(id: string, patch: ContactRecord): boolean {
    const k = indexOf(id);
    if (k < 0) return false;
    const next = contacts.value.slice();
    next[k] = { ...next[k], ...patch };
    contacts.value = next;
    return true;
  }

  /** Takes a contact off the list; returns it and its place for putting it back. */
  function removeContact(id: string): { record: ContactRecord; index: number } | null {
    const k = indexOf(id);
    if (k < 0) return null;
    const record = contacts.value[k];
    contacts.value = contacts.value.filter((_, n) => n !== k);
    return { record, index: k };
  }

  function restoreContact(record: ContactRecord, index: number): void {
    if (indexOf(contactId(record)) >= 0) return;
    const next = contacts.value.slice();
    next.splice(Math.min(index, next.length), 0, record);
    contacts.value = next;
  }

  /**
   * Deletes a contact: it leaves the list at once and comes back when the
   * platform does not accept the delete. Resolves with the error text, or "" when done.
   */
  async function deleteContact(id: string): Promise<string> {
    const taken = removeContact(id);
    let error = '';
    try {
      const res = await fetch(`/proc2/contacts?a=d&i=${encodeURIComponent(id)}`, { headers: { Accept: 'application/json' } });
      const r = await writeAccepted(res);
      if (!r.ok) error = r.error || 'refused';
    } catch (e) {
      error = e instanceof Error ? e.message : String(e);
    }
    if (error && taken) restoreContact(taken.record, taken.index);
    return error;
  }

  return {
    contacts,
    fields,
    loading,
    prepared,
    readAll,
    reloadContacts,
    readFields,
    readTags,
    insertContact,
    patchContact,
    removeContact,
    restoreContact,
    deleteContact,
  };
});

// ---- Listed contacts changed by the editor, the add form and the merge dialog ----

const listedId = (c: ContactRecord) => String(c.id ?? c.i ?? c._id ?? '');

/** Puts a contact at the top of the list, or replaces the listed one with the same id. */
export function upsertListedContact(store: { contacts: ContactRecord[] }, record: ContactRecord): void {
  const id = listedId(record);
  const at = store.contacts.findIndex((c) => listedId(c) === id);
  // The list is watched shallowly: every change gives it a new array.
  if (at >= 0) store.contacts = store.contacts.map((c, k) => (k === at ? { ...c, ...record } : c));
  else store.contacts = [record, ...store.contacts];
}

/** Changes fields of the listed contact with that id (nothing when it is not listed). */
export function patchListedContact(store: { contacts: ContactRecord[] }, id: string, patch: Partial<ContactRecord>): void {
  const at = store.contacts.findIndex((c) => listedId(c) === id);
  if (at >= 0) store.contacts = store.contacts.map((c, k) => (k === at ? { ...c, ...patch } : c));
}

/** Takes the contact with that id off the list. */
export function removeListedContact(store: { contacts: ContactRecord[] }, id: string): void {
  const at = store.contacts.findIndex((c) => listedId(c) === id);
  if (at >= 0) store.contacts = store.contacts.filter((_, k) => k !== at);
}
