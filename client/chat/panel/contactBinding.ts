// The contact shown beside the selected conversation. Each selection reads
// the contact (or takes it from the page cache); an answer always fills the
// cache but is shown only while its conversation is still selected, so a
// slow answer never puts one customer's record beside another's thread.

import { ref, shallowRef } from 'vue';
import type { ConversationRow } from '../types';
import { rowId, text } from '../list/rows';
import {
  contactIdFor,
  contactRecordId,
  createContactCache,
  fixContactName,
  fixContactOptions,
  isTemporaryId,
  needsWebchatBinding,
  webchatLookup,
  type ContactRec,
  type FieldDef,
} from './binding';

export const LOADING_DELAY_MS = 700;

export interface BindingEnv {
  /** "/proc2/chat?a=getcontact": the record, or null for an empty answer. */
  getContact(chatId: string, contactId: string, handle: string): Promise<ContactRec | null>;
  /** The single-result contact search; the found contact's id or ''. */
  findContact(term: string): Promise<string>;
  /** Creates a web-chat contact; its id or ''. */
  createWebchatContact(fields: { n: string; e: string; p: string }): Promise<string>;
  fields(): readonly FieldDef[];
  /** The row changed (name, contact id, picture). */
  touchRow(row: ConversationRow): void;
}

export function createContactBinding(env: BindingEnv) {
  const cache = createContactCache();
  /** The contact shown in the panel (`crmMini`), null while none. */
  const crmMini = shallowRef<ContactRec | null>(null);
  const loading = ref(false);
  let shownChat = '';
  let loadingTimer: ReturnType<typeof setTimeout> | undefined;

  const prepare = (c: ContactRec, row: ConversationRow) => fixContactOptions(fixContactName(c, row.n), env.fields());

  function stopLoading(): void {
    if (loadingTimer !== undefined) clearTimeout(loadingTimer);
    loadingTimer = undefined;
    loading.value = false;
  }

  function adopt(row: ConversationRow, contact: ContactRec): void {
    const id = contactRecordId(contact);
    if (!id) return;
    cache.put(id, contact);
    let changed = false;
    if (row.x !== id) {
      row.x = id;
      changed = true;
    }
    const image = text(contact.im);
    if (image) {
      row.p = image;
      row.av = true;
      changed = true;
    }
    const built = `${text(contact.nf)} ${text(contact.nl)}`.trim();
    if (built && row.n !== built) {
      row.n = built;
      changed = true;
    }
    if (changed) env.touchRow(row);
  }

  async function bindWebchat(row: ConversationRow, chatId: string): Promise<ContactRec | null> {
    const who = webchatLookup(row);
    let id = '';
    for (const term of [who.email, who.phone, who.name]) {
      if (!term) continue;
      id = await env.findContact(term);
      break;
    }
    if (!id && (who.email || who.phone)) id = await env.createWebchatContact({ n: text(row.n) && text(row.n).toLowerCase() !== 'visitor' ? text(row.n) : 'Webchat Visitor', e: who.email, p: who.phone });
    if (!id) return null;
    return cache.load(`${chatId}|${id}`, () => env.getContact(chatId, id, text(row.tc)));
  }

  /** Shows the contact of a newly selected conversation. */
  async function select(row: ConversationRow | null | undefined): Promise<void> {
    stopLoading();
    const chatId = row ? rowId(row) : '';
    shownChat = chatId;
    if (!row || !chatId) {
      crmMini.value = null;
      return;
    }
    const contactId = contactIdFor(row);
    const cached = cache.get(contactId);
    if (cached) {
      crmMini.value = prepare(cached, row);
      return;
    }
    crmMini.value = null;
    loadingTimer = setTimeout(() => {
      if (shownChat === chatId) loading.value = true;
    }, LOADING_DELAY_MS);
    try {
      const key = `${chatId}|${isTemporaryId(contactId) ? '' : contactId}`;
      let contact = await cache.load(key, () => env.getContact(chatId, isTemporaryId(contactId) ? '' : contactId, text(row.tc)));
      if (!contact && needsWebchatBinding(row)) contact = await bindWebchat(row, chatId);
      if (contact && Object.keys(contact).length) {
        const fixed = prepare(contact, row);
        adopt(row, fixed);
        if (shownChat === chatId) crmMini.value = fixed;
      }
    } catch (e) {
      console.log('[Contact] reading the contact failed:', e);
    } finally {
      if (shownChat === chatId) stopLoading();
    }
  }

  /** A contact created or changed from the panel: cached and shown. */
  function show(row: ConversationRow, contact: ContactRec): void {
    adopt(row, contact);
    if (shownChat === rowId(row)) crmMini.value = contact;
  }

  return { crmMini, loading, select, show, cache, dispose: stopLoading };
}

export type ContactBinding = ReturnType<typeof createContactBinding>;
