// The messages of every conversation the page has opened or prefetched, one
// map from message id to record per conversation id, with the loading state,
// the optimistic bubbles of the composer and the realtime changes.
//
// Records are plain objects; a change replaces the record and the
// conversation's map with shallow copies, so the thread view refreshes
// without deep watchers over thousands of messages.

import { defineStore } from 'pinia';
import { ref, shallowReactive } from 'vue';
import type { MessageRecord } from '../types';
import { StorageService, activeOrgId, type StorageServiceApi } from '../store';
import { getJson } from '../list/listLoader';
import { messagesUrl } from '../list/prefetch';
import { useGlobalStore } from '../../core/stores/global';
import { userId as recordUserId } from '../../core/stores/gvars';
import { lang } from '../../core/i18n';
import {
  isMsgOutbound,
  isTempId,
  messageId,
  normaliseMessage,
  normaliseSender,
  sortMessages,
  text,
} from './model';

export const PREFETCH_RETRY_MS = 1000;

export type MessageMap = Record<string, MessageRecord>;

export interface ThreadStoreDeps {
  storage: Pick<StorageServiceApi, 'getCachedMessages' | 'saveCachedMessages'>;
  fetch: typeof fetch;
  orgId(): string;
  userId(): string;
  /** The user's language ("en", "de", …): an English transcript translation is remembered for English readers. */
  userLang(): string;
  setTimeout(fn: () => void, ms: number): unknown;
  /** Unix seconds. */
  now(): number;
}

export interface LoadOptions {
  /** Other conversation ids whose messages join this thread (a grouped e-mail row). */
  constituentIds?: readonly string[];
  /** Load even when messages are present (the shown conversation chosen again). */
  force?: boolean;
}

/** The frame fields a delivery status event carries. */
export interface StatusFrame {
  c?: unknown;
  i?: unknown;
  mid?: unknown;
  mi?: unknown;
  st?: unknown;
  std?: unknown;
  err?: unknown;
}

type Frame = Record<string, unknown>;

/** The language a translation is made into. */
export interface TargetLanguage {
  code: string;
  name: string;
}

export interface Translation {
  text: string;
  provider?: string;
}

/**
 * Translation by the assistant service, provided by the assisted-reply
 * features. Without one, only the translations messages carry (`tr`, `tr_en`)
 * are offered.
 */
export interface MessageTranslator {
  translateText(message: MessageRecord, text: string, target: TargetLanguage): Promise<Translation | null>;
  translateTranscript(message: MessageRecord, transcript: string, target: TargetLanguage): Promise<string | null>;
}

const STATUS_RANK: Record<string, number> = { sending: 0, sent: 1, delivered: 2, read: 3 };

/** Messages from an answer, or null when it is not a message list. */
function resultOf(answer: unknown): MessageRecord[] | null {
  const result = answer && typeof answer === 'object' ? (answer as { result?: unknown }).result : undefined;
  if (!Array.isArray(result)) return null;
  return result.filter((m): m is MessageRecord => !!m && typeof m === 'object');
}

const kindsOf = (f: Frame) => [f.type, f.action, f.a].filter((v): v is string => typeof v === 'string');

export const useThreadStore = defineStore('thread', () => {
  const deps: ThreadStoreDeps = {
    storage: StorageService,
    fetch: (...args) => globalThis.fetch(...args),
    orgId: () => activeOrgId(useGlobalStore().gvars),
    userId: () => recordUserId(useGlobalStore().gvars) ?? '',
    userLang: () => lang.value || 'en',
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    now: () => Date.now() / 1000,
  };

  /** Replaces the store's collaborators (tests, other hosts of the thread). */
  function configure(patch: Partial<ThreadStoreDeps>): void {
    Object.assign(deps, patch);
  }

  /** Conversation id → its messages by id. */
  const threads = shallowReactive(new Map<string, MessageMap>());
  /** Conversations whose first page is being requested. */
  const loading = shallowReactive(new Set<string>());
  /** Conversations the platform answered with no messages at all. */
  const knownEmpty = shallowReactive(new Set<string>());
  const pages = new Map<string, number>();
  // Per conversation whose first page is on its way: ids of the messages the
  // socket brought meanwhile. The page may have been read before they were
  // stored, so they survive its arrival.
  const arrivedDuringLoad = new Map<string, Set<string>>();
  const noteArrival = (chatId: string, id: string) => arrivedDuringLoad.get(chatId)?.add(id);
  const inflight = new Map<string, Promise<void>>();
  /** Message key → the translation of its transcript remembered for the reader. */
  const rememberedTranslations = shallowReactive(new Map<string, string>());
  /** Expanded long messages, by message key. */
  const expanded = shallowReactive(new Set<string>());
  /** Bumped whenever the shown thread should scroll to its newest message. */
  const scrollRequest = ref({ chatId: '', n: 0 });
  /** The conversation the thread column shows ('' for none). */
  const shownId = ref('');

  let order = 0;
  const nextOrder = () => ++order;

  function normalise(raw: MessageRecord, now?: number, decoded = false): MessageRecord {
    return normaliseMessage(raw, { orgId: deps.orgId(), order: nextOrder(), now, decoded });
  }

  function requestScroll(chatId: string): void {
    scrollRequest.value = { chatId, n: scrollRequest.value.n + 1 };
  }

  const messagesOf = (chatId: string): MessageMap | undefined => threads.get(chatId);

  // Sorting 5 000 messages on every read would be wasteful: the sorted list is
  // kept per map object, and every change makes a new map.
  const sortedCache = new WeakMap<MessageMap, MessageRecord[]>();
  function sortedMessages(chatId: string): MessageRecord[] {
    const map = threads.get(chatId);
    if (!map) return [];
    let sorted = sortedCache.get(map);
    if (!sorted) {
      sorted = sortMessages(map);
      sortedCache.set(map, sorted);
    }
    return sorted;
  }

  function setMap(chatId: string, map: MessageMap): void {
    threads.set(chatId, map);
  }

  /** Applies `change` to a copy of the conversation's map and stores the copy. */
  function update(chatId: string, change: (map: MessageMap) => boolean | void): boolean {
    const current = threads.get(chatId);
    if (!current) return false;
    const copy = { ...current };
    if (change(copy) === false) return false;
    setMap(chatId, copy);
    return true;
  }

  /** Stores the messages in their normalised form; returns them. */
  function storeAll(map: MessageMap, list: readonly MessageRecord[]): MessageRecord[] {
    const stored: MessageRecord[] = [];
    for (const raw of list) {
      const m = normalise(raw);
      const id = messageId(m);
      if (!id) continue;
      map[id] = m;
      stored.push(m);
    }
    return stored;
  }

  async function fetchFirstPage(chatId: string, retries: number): Promise<MessageRecord[] | null> {
    const list = resultOf(await getJson(deps.fetch, messagesUrl(chatId, 1)));
    if (list !== null || retries <= 0) return list;
    await new Promise<void>((resolve) => deps.setTimeout(resolve, PREFETCH_RETRY_MS));
    return fetchFirstPage(chatId, retries - 1);
  }

  async function showCached(chatId: string): Promise<void> {
    if (threads.get(chatId) && Object.keys(threads.get(chatId)!).length) return;
    const cached = await deps.storage.getCachedMessages(chatId, deps.orgId());
    const now = threads.get(chatId);
    if (!cached.length || (now && Object.keys(now).length) || knownEmpty.has(chatId)) return;
    const map: MessageMap = { ...now };
    storeAll(map, cached);
    setMap(chatId, map);
  }

  async function load(chatId: string, opts: LoadOptions, prefetching: boolean): Promise<void> {
    loading.add(chatId);
    try {
      // The device's copy shows while the platform answers (and stays when it cannot);
      // it is applied only while nothing else is shown.
      const cached = showCached(chatId);
      pages.set(chatId, 1);
      const arrived = new Set<string>();
      arrivedDuringLoad.set(chatId, arrived);
      const list = await fetchFirstPage(chatId, prefetching ? 1 : 0);
      if (arrivedDuringLoad.get(chatId) === arrived) arrivedDuringLoad.delete(chatId);
      if (list === null) await cached;
      if (list === null) {
        console.warn('[Thread] messages of', chatId, 'could not be loaded');
        return;
      }
      if (list.length) {
        // Bubbles the platform does not know yet (replies still sending or
        // waiting in the outbox) survive the reset, and so do replies confirmed
        // and messages the socket brought while this page was on its way: it may
        // have been read before they were stored. A message the page does hold
        // is replaced by the platform's copy.
        const map: MessageMap = {};
        for (const [id, m] of Object.entries(threads.get(chatId) ?? {})) {
          if (isTempId(id) || m._sent === true || arrived.has(id)) map[id] = m;
        }
        const stored = storeAll(map, list);
        setMap(chatId, map);
        knownEmpty.delete(chatId);
        if (prefetching) void deps.storage.saveCachedMessages(chatId, stored, deps.orgId());
      } else {
        knownEmpty.add(chatId);
        if (!threads.get(chatId)) setMap(chatId, {});
      }
      for (const other of opts.constituentIds ?? []) {
        if (!other || other === chatId) continue;
        const more = resultOf(await getJson(deps.fetch, messagesUrl(other, 1)));
        if (more?.length) update(chatId, (map) => void storeAll(map, more));
      }
      if (chatId === shownId.value) requestScroll(chatId);
    } finally {
      loading.delete(chatId);
    }
  }

  function run(chatId: string, opts: LoadOptions, prefetching: boolean): Promise<void> {
    const running = inflight.get(chatId);
    if (running) return running;
    const p = load(chatId, opts, prefetching).finally(() => inflight.delete(chatId));
    inflight.set(chatId, p);
    return p;
  }

  /**
   * Opens a conversation: loads its first page when its messages are missing
   * (or when `force`), showing what the device keeps while the platform answers.
   * A load already running is shared. Opening does not write the local store.
   */
  function loadConversation(chatId: string, opts: LoadOptions = {}): Promise<void> {
    if (!chatId) return Promise.resolve();
    const running = inflight.get(chatId);
    if (running) return running;
    const map = threads.get(chatId);
    if (map && Object.keys(map).length && !opts.force) {
      if (chatId === shownId.value) requestScroll(chatId);
      return Promise.resolve();
    }
    return run(chatId, opts, false);
  }

  /**
   * Loads ahead of opening (hovering a row): shows the device's copy first,
   * retries a failed request once after a second, and writes what it got back
   * to the device. Does nothing for loaded or known-empty conversations.
   */
  function prefetch(chatId: string, opts: LoadOptions = {}): Promise<void> {
    if (!chatId) return Promise.resolve();
    const running = inflight.get(chatId);
    if (running) return running;
    const map = threads.get(chatId);
    if ((map && Object.keys(map).length) || knownEmpty.has(chatId)) return Promise.resolve();
    return run(chatId, opts, true);
  }

  /** Selects the conversation the thread column shows. */
  function setShown(chatId: string): void {
    shownId.value = chatId;
  }

  // ---- the composer's bubbles ---------------------------------------------------------

  /**
   * Adds a bubble the client created (a "tmp-" id). The time defaults to now,
   * the status to "sending"; the conversation's map is created when missing.
   * Returns the stored record.
   */
  function addOptimistic(chatId: string, message: MessageRecord): MessageRecord {
    const id = messageId(message);
    const record: MessageRecord = { st: 'sending', ...message, id, d: message.d ?? deps.now(), _order: nextOrder() };
    setMap(chatId, { ...(threads.get(chatId) ?? {}), [id]: record });
    if (chatId === shownId.value) requestScroll(chatId);
    return record;
  }

  /** Changes fields of one message (no-op when it is not there). */
  function patchMessage(chatId: string, id: string, fields: Partial<MessageRecord>): boolean {
    return update(chatId, (map) => {
      const m = map[id];
      if (!m) return false;
      map[id] = { ...m, ...fields };
    });
  }

  /**
   * The platform accepted a reply: the bubble is marked sent and moves from its
   * temporary id to the real one (when given). When a socket frame already
   * brought the message under its real id, the two become one record and a
   * status the frame carried further ("delivered", "read") is kept.
   */
  function confirmSent(chatId: string, tempId: string, realId?: string, fields: Partial<MessageRecord> = {}): boolean {
    return update(chatId, (map) => {
      const bubble = map[tempId];
      if (!bubble) return false;
      const target = realId || tempId;
      const existing = target !== tempId ? map[target] : undefined;
      const merged: MessageRecord = { ...bubble, ...existing, st: 'sent', ...fields, id: target, _sent: true };
      delete merged._error;
      delete merged._errorMsg;
      delete merged._retry;
      if (merged.deliveryStatus === 'queued' || merged.deliveryStatus === 'failed') merged.deliveryStatus = 'sent';
      const before = text(existing?.st);
      if ((STATUS_RANK[before] ?? -1) > (STATUS_RANK[text(merged.st)] ?? -1)) merged.st = before;
      if (target !== tempId) delete map[tempId];
      map[target] = merged;
    });
  }

  /** Takes one message out of a conversation's thread (a reply the user discarded). */
  function removeMessage(chatId: string, id: string): boolean {
    return update(chatId, (map) => {
      if (!map[id]) return false;
      delete map[id];
    });
  }

  /** A reply could not be sent: the bubble shows the failure with its text. */
  function markFailed(chatId: string, tempId: string, error: string): boolean {
    return patchMessage(chatId, tempId, { st: 'failed', _error: true, _errorMsg: error, err: error });
  }

  // ---- realtime -----------------------------------------------------------------------

  /** Finds a message by id, else by provider id. */
  function findKey(map: MessageMap, id: string, mi: string): string {
    if (id && map[id]) return id;
    const byMi = mi || id;
    if (!byMi) return '';
    for (const [key, m] of Object.entries(map)) if (text(m.mi) === byMi) return key;
    return '';
  }

  /**
   * A delivery status event. The message is found by id, else by provider id;
   * a "read" without any id marks every outbound message of the conversation
   * read. Conversations without loaded messages are left alone.
   */
  function applyStatus(frame: StatusFrame): boolean {
    const chatId = text(frame.c);
    const st = text(frame.st);
    if (!chatId || !st || !threads.get(chatId)) return false;
    const id = text(frame.i) || text(frame.mid);
    const mi = text(frame.mi);
    const org = deps.orgId();
    return update(chatId, (map) => {
      if (!id && !mi) {
        if (st !== 'read') return false;
        let changed = false;
        for (const [key, m] of Object.entries(map)) {
          if (isMsgOutbound(m, org) && m.st !== 'read') {
            map[key] = { ...m, st: 'read' };
            changed = true;
          }
        }
        return changed;
      }
      const key = findKey(map, id, mi);
      if (!key) return false;
      const m: MessageRecord = { ...map[key], st };
      if (frame.std !== undefined) m.std = frame.std as number;
      if (frame.err !== undefined) m.err = text(frame.err);
      map[key] = m;
    });
  }

  /**
   * A transcript or update of a message (voice notes). The message is found by
   * id, else as the first whose `mi` or id is the given one, or that is being
   * transcribed and is outbound or carries the id in its media address. A
   * bubble found under a temporary id moves to the given id.
   */
  function applyTranscript(frame: Frame): boolean {
    const chatId = text(frame.c);
    const id = text(frame.i) || text(frame.mid);
    if (!chatId || !id || !threads.get(chatId)) return false;
    const org = deps.orgId();
    return update(chatId, (map) => {
      let key = map[id] ? id : '';
      if (!key) {
        for (const [k, m] of Object.entries(map)) {
          if (text(m.mi) === id || messageId(m) === id) {
            key = k;
            break;
          }
          if (m.tr_status === 'transcribing' && (isMsgOutbound(m, org) || text(m.me).includes(id))) {
            key = k;
            break;
          }
        }
      }
      if (!key) return false;
      const m: MessageRecord = { ...map[key] };
      for (const f of ['tr', 'tr_status', 'tr_lang', 'tr_en', 'meta_type'] as const) {
        if (frame[f] !== undefined) (m as Frame)[f] = frame[f];
      }
      if (isTempId(key) && key !== id) {
        delete map[key];
        m.id = id;
        key = id;
      }
      map[key] = m;
      if (typeof frame.tr_en === 'string' && frame.tr_en && deps.userLang() === 'en') {
        rememberedTranslations.set(key, frame.tr_en);
      }
    });
  }

  /**
   * Replaces a pending id (`rpi`) or a temporary id (`ri`) with the real `i`.
   * For `ri`, a loaded conversation that lacks the old id stores the frame's
   * message under `i` instead.
   */
  function replaceId(frame: Frame): boolean {
    const chatId = text(frame.c);
    const id = text(frame.i);
    const old = text(frame.rpi) || text(frame.ri);
    if (!chatId || !id || !old || !threads.get(chatId)) return false;
    return update(chatId, (map) => {
      const m = map[old];
      noteArrival(chatId, id);
      if (m) {
        map[id] = { ...(JSON.parse(JSON.stringify(m)) as MessageRecord), id };
        if (old !== id) delete map[old];
        return;
      }
      if (frame.rpi !== undefined && text(frame.rpi)) return false;
      const own = normalise({ ...(frame as MessageRecord) }, deps.now());
      delete own.ri;
      own.id = id;
      map[id] = own;
    });
  }

  /** Thread events from the socket (statuses, transcripts, id replacements); true when something changed. */
  function handleThreadFrame(frame: unknown): boolean {
    if (!frame || typeof frame !== 'object') return false;
    const f = frame as Frame;
    const kinds = kindsOf(f);
    if (kinds.includes('msg_status')) return applyStatus(f);
    if (kinds.includes('msg_transcript') || kinds.includes('msg_update')) return applyTranscript(f);
    if (f.rpi !== undefined || f.ri !== undefined) return replaceId(f);
    return false;
  }

  /**
   * A new message from the socket. When the conversation already has its id
   * and the message carries `seq`, it is the next chunk of a streamed reply:
   * its text is appended and true is returned (nothing else is to be done).
   * Otherwise it is stored when the conversation's messages are loaded or the
   * conversation is the shown one, and false is returned.
   */
  function receiveMessage(chatId: string, raw: MessageRecord, opts: { decoded?: boolean } = {}): boolean {
    if (!chatId) return false;
    const m = normalise(raw, deps.now(), opts.decoded);
    const id = messageId(m);
    if (!id) return false;
    const map = threads.get(chatId);
    const known = map?.[id];
    if (known && m.seq !== undefined) {
      setMap(chatId, { ...map, [id]: { ...known, b: `${known.b ?? ''}${m.b ?? ''}`, seq: m.seq } });
      if (chatId === shownId.value) requestScroll(chatId);
      return true;
    }
    m.ur = 1;
    if (map || chatId === shownId.value) {
      noteArrival(chatId, id);
      // Only a message that becomes the newest brings the view down; one that
      // sorts above (a late delivery) leaves the reader where they are.
      const newest = Object.values(map ?? {}).every((other) => (other.d ?? 0) <= (m.d ?? 0));
      setMap(chatId, { ...map, [id]: m });
      knownEmpty.delete(chatId);
      if (chatId === shownId.value && newest) requestScroll(chatId);
    }
    return false;
  }

  // ---- conversations ------------------------------------------------------------------

  /** The conversation got its real id (a new conversation the platform accepted): its messages follow. */
  function renameConversation(oldId: string, newId: string): void {
    if (!oldId || !newId || oldId === newId) return;
    const map = threads.get(oldId);
    if (map) {
      threads.delete(oldId);
      setMap(newId, { ...(threads.get(newId) ?? {}), ...map });
    }
    if (shownId.value === oldId) shownId.value = newId;
  }

  function removeConversation(chatId: string): void {
    threads.delete(chatId);
    knownEmpty.delete(chatId);
    pages.delete(chatId);
  }

  /** Forgets every thread (the page changed route). */
  function clearAll(): void {
    threads.clear();
    knownEmpty.clear();
    pages.clear();
    expanded.clear();
    rememberedTranslations.clear();
    shownTranslations.clear();
  }

  // ---- translations ---------------------------------------------------------------------

  let translator: MessageTranslator | null = null;
  /** Messages whose translation is shown instead of their text, by message key. */
  const shownTranslations = shallowReactive(new Map<string, Translation>());
  /** Message keys whose translation is being fetched. */
  const translating = shallowReactive(new Set<string>());

  function setTranslator(t: MessageTranslator | null): void {
    translator = t;
  }
  const hasTranslator = () => translator !== null;

  /** The translation a message carries for a language in its `tr` map, when it differs from its text. */
  function carriedTranslation(m: MessageRecord, code: string): string {
    const map = m.tr;
    if (!map || typeof map !== 'object') return '';
    const t = text((map as Record<string, unknown>)[code]);
    return t && t !== text(m.b) ? t : '';
  }

  /**
   * Shows a message in the user's language: the translation it carries, else
   * the translator's, which is then written into its `tr` map. Resolves false
   * when no translation could be had.
   */
  async function translateMessage(chatId: string, key: string, target: TargetLanguage): Promise<boolean> {
    const m = threads.get(chatId)?.[key] ?? Object.values(threads.get(chatId) ?? {}).find((x) => messageId(x) === key);
    if (!m) return false;
    const carried = carriedTranslation(m, target.code);
    if (carried) {
      shownTranslations.set(key, { text: carried });
      return true;
    }
    if (!translator || translating.has(key)) return false;
    translating.add(key);
    try {
      const got = await translator.translateText(m, text(m.b), target);
      if (!got?.text) return false;
      shownTranslations.set(key, got);
      const id = messageId(m);
      const current = threads.get(chatId)?.[id];
      if (current) {
        const tr = current.tr && typeof current.tr === 'object' ? current.tr : {};
        patchMessage(chatId, id, { tr: { ...tr, [target.code]: got.text } });
      }
      return true;
    } catch (err) {
      console.warn('[Thread] translation failed:', err);
      return false;
    } finally {
      translating.delete(key);
    }
  }

  const showOriginal = (key: string) => void shownTranslations.delete(key);

  /** Translates a voice note's transcript once (kept for the page's life). */
  async function translateTranscript(key: string, m: MessageRecord, transcript: string, target: TargetLanguage): Promise<void> {
    if (!translator || rememberedTranslations.has(key) || translating.has(key)) return;
    translating.add(key);
    try {
      const got = await translator.translateTranscript(m, transcript, target);
      if (got) rememberedTranslations.set(key, got);
    } catch (err) {
      console.warn('[Thread] transcript translation failed:', err);
    } finally {
      translating.delete(key);
    }
  }

  // ---- per-message view state -----------------------------------------------------------

  const isExpanded = (key: string) => expanded.has(key);
  function toggleExpanded(key: string): void {
    if (expanded.has(key)) expanded.delete(key);
    else expanded.add(key);
  }

  const isLoading = (chatId: string) => loading.has(chatId);
  const isKnownEmpty = (chatId: string) => knownEmpty.has(chatId);
  const pageOf = (chatId: string) => pages.get(chatId) ?? 0;

  /** A record in its stored form, for callers that build messages themselves. */
  const normaliseIncoming = (raw: MessageRecord) => normaliseSender({ ...raw }, deps.orgId());

  return {
    threads,
    shownId,
    scrollRequest,
    rememberedTranslations,
    shownTranslations,
    translating,
    configure,
    setTranslator,
    hasTranslator,
    carriedTranslation,
    translateMessage,
    showOriginal,
    translateTranscript,
    messagesOf,
    sortedMessages,
    loadConversation,
    prefetch,
    setShown,
    requestScroll,
    addOptimistic,
    patchMessage,
    confirmSent,
    markFailed,
    removeMessage,
    applyStatus,
    applyTranscript,
    replaceId,
    handleThreadFrame,
    receiveMessage,
    renameConversation,
    removeConversation,
    clearAll,
    isExpanded,
    toggleExpanded,
    isLoading,
    isKnownEmpty,
    pageOf,
    normaliseIncoming,
  };
});

export type ThreadStore = ReturnType<typeof useThreadStore>;
