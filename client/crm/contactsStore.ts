// The contact book the CRM page and its dialogs share: every contact read for
// the organisation, the form's field definitions and the tag list.

import { defineStore } from 'pinia';
import { ref } from 'vue';

export type ContactRecord = Record<string, unknown> & { id?: string };
export type FieldDefinition = Record<string, unknown> & { n?: string; l?: string; t?: string };

export const useContactsStore = defineStore('contacts', () => {
  const contacts = ref<ContactRecord[]>([]);
  const fields = ref<FieldDefinition[]>([]);
  const loading = ref(false);
  return { contacts, fields, loading };
});

// ---- Listed contacts changed by the editor, the add form and the merge dialog ----

const listedId = (c: ContactRecord) => String(c.id ?? c.i ?? c._id ?? '');

/** Puts a contact at the top of the list, or replaces the listed one with the same id. */
export function upsertListedContact(store: { contacts: ContactRecord[] }, record: ContactRecord): void {
  const id = listedId(record);
  const at = store.contacts.findIndex((c) => listedId(c) === id);
  if (at >= 0) store.contacts.splice(at, 1, { ...store.contacts[at], ...record });
  else store.contacts.unshift(record);
}

/** Changes fields of the listed contact with that id (nothing when it is not listed). */
export function patchListedContact(store: { contacts: ContactRecord[] }, id: string, patch: Partial<ContactRecord>): void {
  const at = store.contacts.findIndex((c) => listedId(c) === id);
  if (at >= 0) store.contacts.splice(at, 1, { ...store.contacts[at], ...patch });
}

/** Takes the contact with that id off the list. */
export function removeListedContact(store: { contacts: ContactRecord[] }, id: string): void {
  const at = store.contacts.findIndex((c) => listedId(c) === id);
  if (at >= 0) store.contacts.splice(at, 1);
}
