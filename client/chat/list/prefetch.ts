// Messages loaded ahead of opening: hovering a row fetches its first page of
// messages (showing the copy kept on the device first) so the thread opens at
// once. One request per conversation at a time; a failure is retried once.

import { shallowReactive } from 'vue';
import type { MessageRecord } from '../types';
import type { StorageServiceApi } from '../store';
import { getJson } from './listLoader';
import { percentDecode, rowId } from './rows';

export const RETRY_MS = 1000;

export type ThreadState = 'loading' | 'loaded' | 'empty';

export interface PrefetchDeps {
  storage: Pick<StorageServiceApi, 'saveCachedMessages' | 'getCachedMessages'>;
  orgId(): string;
  fetch?: typeof fetch;
  setTimeout?: (fn: () => void, ms: number) => unknown;
}

export const messagesUrl = (chatId: string, page = 1) =>
  `/proc2/chat?a=rms&lf=50&l=100&p=${page}&h_id=${encodeURIComponent(chatId)}`;

/** Messages of an answer in their stored form (decoded text), or null when the answer is not a message list. */
export function messagesOfAnswer(answer: unknown): MessageRecord[] | null {
  const result = answer && typeof answer === 'object' ? (answer as { result?: unknown }).result : undefined;
  if (!Array.isArray(result)) return null;
  return result
    .filter((m): m is MessageRecord => !!m && typeof m === 'object')
    .map((m) => (typeof m.b === 'string' ? { ...m, b: percentDecode(m.b) } : m));
}

export function createMessagePrefetch(deps: PrefetchDeps) {
  /** Conversation id → its messages by id (shared with the thread). */
  const threads = shallowReactive(new Map<string, Record<string, MessageRecord>>());
  const states = shallowReactive(new Map<string, ThreadState>());
  const running = new Map<string, Promise<void>>();
  const later = deps.setTimeout ?? ((fn: () => void, ms: number) => setTimeout(fn, ms));

  function store(chatId: string, list: readonly MessageRecord[]): void {
    const map: Record<string, MessageRecord> = {};
    for (const m of list) {
      const id = rowId(m);
      if (id) map[id] = m;
    }
    threads.set(chatId, map);
  }

  async function fetchFirstPage(chatId: string, retries: number): Promise<MessageRecord[] | null> {
    const list = messagesOfAnswer(await getJson(deps.fetch ?? globalThis.fetch, messagesUrl(chatId)));
    if (list !== null || retries === 0) return list;
    await new Promise<void>((resolve) => later(resolve, RETRY_MS));
    return fetchFirstPage(chatId, retries - 1);
  }

  async function load(chatId: string): Promise<void> {
    states.set(chatId, 'loading');
    const org = deps.orgId();
    if (!threads.get(chatId)) {
      const cached = await deps.storage.getCachedMessages(chatId, org);
      if (cached.length && !threads.get(chatId)) store(chatId, cached);
    }
    const list = await fetchFirstPage(chatId, 1);
    if (list === null) {
      // A failed fetch leaves whatever was shown; a later hover may try again.
      states.delete(chatId);
      return;
    }
    if (list.length) {
      store(chatId, list);
      states.set(chatId, 'loaded');
      void deps.storage.saveCachedMessages(chatId, list, org);
    } else {
      states.set(chatId, 'empty');
    }
  }

  /** Loads a conversation's messages unless they are loaded, loading or known to be empty. */
  function prefetch(chatId: string): Promise<void> {
    const now = running.get(chatId);
    if (now) return now;
    if (!chatId || states.has(chatId)) return Promise.resolve();
    const p = load(chatId).finally(() => running.delete(chatId));
    running.set(chatId, p);
    return p;
  }

  /**
   * A message that arrived on the socket. A streamed chunk (an id the loaded
   * thread has, with `seq`) is appended to that message: returns true, and
   * nothing else is to be done with it. Otherwise the message joins its thread
   * when that thread is loaded.
   */
  function addMessage(chatId: string, message: MessageRecord): boolean {
    const map = threads.get(chatId);
    const id = rowId(message);
    if (!map || !id) return false;
    const known = map[id];
    if (known && message.seq !== undefined) {
      threads.set(chatId, { ...map, [id]: { ...known, b: `${known.b ?? ''}${message.b ?? ''}`, seq: message.seq } });
      return true;
    }
    threads.set(chatId, { ...map, [id]: message });
    return false;
  }

  return { threads, states, prefetch, addMessage };
}

export type MessagePrefetch = ReturnType<typeof createMessagePrefetch>;
