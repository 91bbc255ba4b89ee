// Local copy of the conversation list, recent messages and the reply outbox,
// kept in the web view's IndexedDB per organisation so the chat workspace shows
// at once on start and stays readable while the platform is unreachable.
//
// Every operation resolves and never throws: when the database cannot be opened
// or an operation fails, it resolves to a neutral value (false, [] or null)
// and the chat works without the cache.

import { ORG_SWITCH_EVENT, waitUntilOf } from '../../core/stores/localData';
import { SIGNOUT_EVENT } from '../../core/stores/signout';
import { openDB, type DBSchema, type IDBPDatabase, type OpenDBCallbacks } from 'idb';
import type { ConversationRow, MessageRecord } from '../types';
import { chatOrgId } from './orgId';

export const DB_NAME = 'QuillmereClientDB';
export const DB_VERSION = 2;

const MAX_CACHED_CHATS = 100;
const MAX_CACHED_MESSAGES = 50;

export type CachedChat = ConversationRow & { id: string; orgId: string; updatedAt: number };

export type CachedMessage = MessageRecord & {
  id: string;
  chatId: string;
  orgId?: string;
  timestamp: number;
  deliveryStatus: string;
};

/**
 * The request a reply was written for, kept when the outbox request cannot
 * carry the reply as it is (subject, tag, media, social content, the row's own
 * handle), or when the reply may already have reached the platform (its direct
 * send was under way), so that a retry carries its temporary id.
 */
export interface StoredRequest {
  /** The platform address, such as "/proc/sendexternal". */
  url: string;
  /** The URL-encoded form's fields, in order. */
  fields: Array<[string, string]>;
}

/** A reply waiting to be sent. */
export interface OutboxItem {
  /** The bubble's temporary id, so the bubble can be found again once sent. */
  tempId: string;
  chatId: string;
  orgId: string;
  body: string;
  /** The customer handle. */
  to: string;
  channel: string;
  /** Milliseconds; strictly increasing within a page so equal clocks keep the written order. */
  queuedAt: number;
  retryCount: number;
  /** "failed": the platform refused it; it waits for the user's Retry or Discard and is never sent by itself. */
  status: 'queued' | 'failed';
  /** The platform's reason for a refusal. */
  error?: string;
  /** Sent with this request instead of the outbox request; items stored before it existed have none. */
  request?: StoredRequest;
}

export type OutboxItemInput = Partial<OutboxItem> & { chatId: string; body: string };

interface ClientDb extends DBSchema {
  chats: { key: string; value: CachedChat; indexes: { updatedAt: number; orgId: string; unreadCount: number } };
  messages: {
    key: string;
    value: CachedMessage;
    indexes: { chatId: string; timestamp: number; deliveryStatus: string; orgId: string };
  };
  contacts: {
    key: string;
    value: { id: string; [key: string]: unknown };
    indexes: { name: string; phone: string; email: string; orgId: string };
  };
  outbox: { key: string; value: OutboxItem; indexes: { chatId: string; orgId: string; queuedAt: number; status: string } };
}

type StoreName = 'chats' | 'messages' | 'contacts' | 'outbox';

/** Object stores, their key path and their (non-unique) indexes, each on the field of the same name. */
const SCHEMA: ReadonlyArray<{ name: StoreName; key: string; indexes: readonly string[] }> = [
  { name: 'chats', key: 'id', indexes: ['updatedAt', 'orgId', 'unreadCount'] },
  { name: 'messages', key: 'id', indexes: ['chatId', 'timestamp', 'deliveryStatus', 'orgId'] },
  { name: 'contacts', key: 'id', indexes: ['name', 'phone', 'email', 'orgId'] },
  { name: 'outbox', key: 'tempId', indexes: ['chatId', 'orgId', 'queuedAt', 'status'] },
];

export type ClientDatabase = IDBPDatabase<ClientDb>;

export interface StorageServiceApi {
  initDb(): Promise<ClientDatabase | null>;
  saveCachedChats(rows: readonly ConversationRow[], orgId: string): Promise<boolean>;
  getCachedChats(orgId: string): Promise<CachedChat[]>;
  saveCachedMessages(chatId: string, messages: readonly MessageRecord[], orgId?: string): Promise<boolean>;
  getCachedMessages(chatId: string, orgId?: string): Promise<CachedMessage[]>;
  saveOutboxMessage(item: OutboxItemInput, orgId?: string): Promise<OutboxItem | null>;
  getPendingOutboxMessages(orgId?: string): Promise<OutboxItem[]>;
  /** Changes fields of a stored item (its place in the queue stays); resolves to the item, or null when it is not there. */
  updateOutboxMessage(tempId: string, patch: Partial<Omit<OutboxItem, 'tempId' | 'queuedAt'>>): Promise<OutboxItem | null>;
  removeOutboxMessage(tempId: string): Promise<boolean>;
  /** Forgets a deleted conversation: its row and its messages. */
  removeCachedChat(chatId: string): Promise<boolean>;
  clearCache(): Promise<boolean>;
}

export interface StorageOptions {
  now?: () => number;
}

/**
 * A plain JSON copy of a record. IndexedDB's structured clone refuses reactive
 * proxies, functions and the like; JSON drops or flattens them. A record that
 * cannot be copied whole (a cycle, a BigInt) keeps its primitive fields and
 * those object fields that can be copied by themselves.
 */
export function plainCopy<T extends object>(record: T): Record<string, unknown> {
  try {
    return JSON.parse(JSON.stringify(record)) as Record<string, unknown>;
  } catch {
    const out: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(record)) {
      if (value === null || ['string', 'number', 'boolean'].includes(typeof value)) {
        out[key] = value;
      } else if (typeof value === 'object') {
        try {
          out[key] = JSON.parse(JSON.stringify(value));
        } catch {
          // This field alone cannot be copied; the rest of the record is kept.
        }
      }
    }
    return out;
  }
}

function recordId(record: { id?: unknown; _id?: unknown; i?: unknown }): string {
  for (const value of [record.id, record._id, record.i]) {
    if ((typeof value === 'string' && value !== '') || typeof value === 'number') return String(value);
  }
  return '';
}

/** Milliseconds from a platform time (Unix seconds, or milliseconds above 1e11). */
function platformTimeMs(value: unknown): number | undefined {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return undefined;
  return value > 100_000_000_000 ? value : value * 1000;
}

function finiteNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

/** Writes records in one transaction: all of them, or none when one fails. */
async function putAll<N extends 'chats' | 'messages'>(
  db: ClientDatabase,
  name: N,
  records: ClientDb[N]['value'][],
): Promise<void> {
  const tx = db.transaction(name, 'readwrite');
  await Promise.all([...records.map((r) => tx.store.put(r)), tx.done]);
}

export function createStorageService(options: StorageOptions = {}): StorageServiceApi {
  const now = options.now ?? Date.now;
  let opening: Promise<ClientDatabase | null> | null = null;
  let lastQueuedAt = 0;

  const callbacks: OpenDBCallbacks<ClientDb> = {
    upgrade(db, _oldVersion, _newVersion, tx) {
      for (const { name, key, indexes } of SCHEMA) {
        const store = db.objectStoreNames.contains(name) ? tx.objectStore(name) : db.createObjectStore(name, { keyPath: key });
        for (const index of indexes) {
          // Stores written by older versions may lack an index (notably orgId).
          if (!store.indexNames.contains(index as never)) store.createIndex(index as never, index, { unique: false });
        }
      }
    },
    blocking(_current, _blocked, event) {
      // A newer version wants the database: let it have it and reopen on next use.
      (event.target as IDBDatabase).close();
      opening = null;
    },
    terminated() {
      opening = null;
    },
  };

  async function open(): Promise<ClientDatabase | null> {
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('IndexedDB is not available');
      // Opening can also throw at once (storage denied by the browser's settings).
      return await openDB<ClientDb>(DB_NAME, DB_VERSION, callbacks);
    } catch (err) {
      console.error('StorageService: IndexedDB open failed:', err);
      return null;
    }
  }

  function initDb(): Promise<ClientDatabase | null> {
    opening ??= open();
    return opening;
  }

  /** Runs one operation against the open database, with its neutral result on any failure. */
  async function guarded<T>(name: string, neutral: T, op: (db: ClientDatabase) => Promise<T>): Promise<T> {
    const db = await initDb();
    if (!db) return neutral;
    try {
      return await op(db);
    } catch (err) {
      console.error(`StorageService ${name} error:`, err);
      return neutral;
    }
  }

  async function saveCachedChats(rows: readonly ConversationRow[], orgId: string): Promise<boolean> {
    const org = chatOrgId(orgId);
    if (!org || !Array.isArray(rows)) return false;
    return guarded('saveCachedChats', false, async (db) => {
      const at = now();
      const records: CachedChat[] = [];
      for (const row of rows.slice(0, MAX_CACHED_CHATS)) {
        if (!row || typeof row !== 'object') continue;
        const id = recordId(row);
        if (!id) continue; // a row without any id cannot be keyed
        const updatedAt = finiteNumber(row.lm) ?? finiteNumber(row.lastModified) ?? at;
        records.push({ ...plainCopy(row), id, orgId: org, updatedAt });
      }
      await putAll(db, 'chats', records);
      return true;
    });
  }

  async function getCachedChats(orgId: string): Promise<CachedChat[]> {
    const org = chatOrgId(orgId);
    if (!org) return [];
    return guarded('getCachedChats', [] as CachedChat[], async (db) => {
      const rows = await db.getAllFromIndex('chats', 'orgId', org);
      return rows.sort((a, b) => b.updatedAt - a.updatedAt);
    });
  }

  async function saveCachedMessages(
    chatId: string,
    messages: readonly MessageRecord[],
    orgId?: string,
  ): Promise<boolean> {
    if (!chatId || !Array.isArray(messages)) return false;
    const org = chatOrgId(orgId);
    return guarded('saveCachedMessages', false, async (db) => {
      const at = now();
      const records: CachedMessage[] = [];
      for (const message of messages.slice(-MAX_CACHED_MESSAGES)) {
        if (!message || typeof message !== 'object') continue;
        const copy = plainCopy(message);
        const ownOrg = chatOrgId(message.orgId) || chatOrgId(message.os);
        const record: CachedMessage = {
          ...copy,
          id: recordId(message) || `temp_${at}_${Math.random()}`,
          chatId,
          // `t` is a time only when it is a number (internal chat uses it for the target id);
          // the platform's own `d` is preferred to "now" so the cache keeps the thread's order.
          timestamp: finiteNumber(message.t) ?? finiteNumber(message.timestamp) ?? platformTimeMs(message.d) ?? at,
          deliveryStatus: typeof message.deliveryStatus === 'string' && message.deliveryStatus ? message.deliveryStatus : 'sent',
        };
        if (org || ownOrg) record.orgId = org || ownOrg;
        else delete record.orgId;
        records.push(record);
      }
      await putAll(db, 'messages', records);
      return true;
    });
  }

  async function getCachedMessages(chatId: string, orgId?: string): Promise<CachedMessage[]> {
    if (!chatId) return [];
    const org = chatOrgId(orgId);
    return guarded('getCachedMessages', [] as CachedMessage[], async (db) => {
      const all = await db.getAllFromIndex('messages', 'chatId', chatId);
      // Records saved without an organisation stay visible to every organisation.
      const mine = org ? all.filter((m) => !m.orgId || m.orgId === org) : all;
      return mine.sort((a, b) => a.timestamp - b.timestamp);
    });
  }

  async function saveOutboxMessage(input: OutboxItemInput, orgId?: string): Promise<OutboxItem | null> {
    // An item without an organisation could never be sent: refuse it so the caller knows.
    const org = chatOrgId(orgId) || chatOrgId(input?.orgId);
    if (!input || !org) return null;
    return guarded('saveOutboxMessage', null as OutboxItem | null, async (db) => {
      const at = now();
      // Two replies written within the same millisecond must still go out in the order written.
      lastQueuedAt = Math.max(at, lastQueuedAt + 1);
      const item: OutboxItem = {
        tempId: input.tempId || `temp_msg_${at}_${Math.random().toString(36).slice(2, 10)}`,
        chatId: String(input.chatId ?? ''),
        orgId: org,
        body: String(input.body ?? ''),
        to: String(input.to ?? ''),
        channel: input.channel || 'sms',
        queuedAt: lastQueuedAt,
        retryCount: 0,
        status: 'queued',
      };
      if (input.request) item.request = plainCopy(input.request) as unknown as StoredRequest;
      await db.put('outbox', item);
      return item;
    });
  }

  async function updateOutboxMessage(tempId: string, patch: Partial<Omit<OutboxItem, 'tempId' | 'queuedAt'>>): Promise<OutboxItem | null> {
    if (!tempId) return null;
    return guarded('updateOutboxMessage', null as OutboxItem | null, async (db) => {
      const tx = db.transaction('outbox', 'readwrite');
      const found = await tx.store.get(tempId);
      if (!found) {
        await tx.done;
        return null;
      }
      const item = { ...found, ...(plainCopy(patch) as Partial<OutboxItem>), tempId: found.tempId, queuedAt: found.queuedAt } as OutboxItem;
      if (patch.error === undefined && 'error' in patch) delete item.error;
      await tx.store.put(item);
      await tx.done;
      return item;
    });
  }

  async function getPendingOutboxMessages(orgId?: string): Promise<OutboxItem[]> {
    const org = chatOrgId(orgId);
    return guarded('getPendingOutboxMessages', [] as OutboxItem[], async (db) => {
      const items = org ? await db.getAllFromIndex('outbox', 'orgId', org) : await db.getAll('outbox');
      return items.sort((a, b) => a.queuedAt - b.queuedAt);
    });
  }

  async function removeOutboxMessage(tempId: string): Promise<boolean> {
    if (!tempId) return false;
    return guarded('removeOutboxMessage', false, async (db) => {
      await db.delete('outbox', tempId);
      return true;
    });
  }

  async function removeCachedChat(chatId: string): Promise<boolean> {
    if (!chatId) return false;
    return guarded('removeCachedChat', false, async (db) => {
      const tx = db.transaction(['chats', 'messages'], 'readwrite');
      const keys = await tx.objectStore('messages').index('chatId').getAllKeys(chatId);
      await Promise.all([tx.objectStore('chats').delete(chatId), ...keys.map((k) => tx.objectStore('messages').delete(k)), tx.done]);
      return true;
    });
  }

  async function clearCache(): Promise<boolean> {
    return guarded('clearCache', false, async (db) => {
      // The outbox is kept: replies written before sign-out still go out for their organisation.
      const tx = db.transaction(['chats', 'messages', 'contacts'], 'readwrite');
      await Promise.all([
        tx.objectStore('chats').clear(),
        tx.objectStore('messages').clear(),
        tx.objectStore('contacts').clear(),
        tx.done,
      ]);
      return true;
    });
  }

  return {
    initDb,
    saveCachedChats,
    getCachedChats,
    saveCachedMessages,
    getCachedMessages,
    saveOutboxMessage,
    getPendingOutboxMessages,
    updateOutboxMessage,
    removeOutboxMessage,
    removeCachedChat,
    clearCache,
  };
}

/**
 * Empties the local caches whenever the client signs out or switches to
 * another organisation (the outbox stays); the page waits for the wipe before
 * it reloads.
 */
export function clearCacheOnSignout(storage: StorageServiceApi, target: EventTarget): () => void {
  const onLeave = (e: Event) => waitUntilOf(e)(storage.clearCache());
  target.addEventListener(SIGNOUT_EVENT, onLeave);
  target.addEventListener(ORG_SWITCH_EVENT, onLeave);
  return () => {
    target.removeEventListener(SIGNOUT_EVENT, onLeave);
    target.removeEventListener(ORG_SWITCH_EVENT, onLeave);
  };
}
