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
