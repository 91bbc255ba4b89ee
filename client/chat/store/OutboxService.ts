// The outbox: replies written while the platform cannot be reached wait in the
// local database and are sent, one at a time and oldest first, when the
// connection returns (the browser's "online" event, or the realtime socket
// connecting again, since the browser can be online while the platform is not).

import { reactive, readonly } from 'vue';
import type { OutboxItem, StorageServiceApi, StoredRequest } from './StorageService';
import { chatOrgId } from './orgId';

export const SEND_URL = '/proc/chat?a=w';

export interface QueueRequest {
  /** Conversation id. */
  chatId: string;
  body?: string;
  /** Alternative name of the body. */
  text?: string;
  /** The customer handle. */
  to?: string;
  /** Channel code; "sms" when missing. */
  channel?: string;
  /** The bubble's temporary id. */
  tempId?: string;
  /** The organisation; the active one when missing. */
  orgId?: string;
  /** The request to send it with instead of the outbox request (see `StoredRequest`). */
  request?: StoredRequest;
}

/**
 * What became of a reply handed to the outbox. `queued` false means the reply
 * is NOT stored anywhere: the caller must keep the text and show the bubble as
 * not sent.
 */
export type QueueResult =
  | { queued: true; item: OutboxItem }
  | { queued: false; item: OutboxItem; reason: 'no-organisation' | 'not-stored' };

export type MessageSentListener = (
  tempId: string,
  realId: string,
  chatId: string,
  orgId: string,
  body: string,
) => void;
export type StatusChangeListener = (online: boolean) => void;
/** The platform refused a queued reply: it is kept as failed until Retry or Discard. */
export type MessageFailedListener = (tempId: string, chatId: string, error: string) => void;
/** A conversation the client made up got the platform's id (and channel) when its first reply was sent. */
export type ConversationRenamedListener = (oldId: string, newId: string, channel: string) => void;

export interface OutboxState {
  isOnline: boolean;
  pendingCount: number;
  /** Replies of the organisation the platform refused, waiting for Retry or Discard. */
  failedCount: number;
  isFlushing: boolean;
}

export interface OutboxDeps {
  storage: StorageServiceApi;
  /** The active organisation (empty or "default": none). */
  getOrgId: () => string;
  /** The request function; the page's fetch (with the request layer's interception) by default. */
  fetch?: typeof fetch;
  /** Where the browser's "online"/"offline" events arrive; none means no listeners. */
  events?: EventTarget | null;
  /** The initial online state; `navigator.onLine` by default. */
  online?: boolean;
  now?: () => number;
}

/** What became of a held reply's own send. */
export type HeldOutcome = 'sent' | 'refused' | 'queued';

export interface OutboxServiceApi {
  readonly state: Readonly<OutboxState>;
  queueMessage(request: QueueRequest): Promise<QueueResult>;
  /**
   * Stores a reply that is about to be sent directly, so that a reload or a
   * lost answer cannot lose it. The flush leaves a held reply, and every later
   * item of its conversation, alone until `release` says what became of it.
   */
  holdMessage(request: QueueRequest): Promise<QueueResult>;
  /**
   * "sent": the reply leaves the outbox; "queued": it waits like any queued
   * item; "refused": it stays as failed (with the platform's `error`) until
   * the user retries or discards it.
   */
  release(tempId: string, outcome: HeldOutcome, error?: string): Promise<void>;
  /** A failed reply is queued again and the flush starts; false when it is no longer stored. */
  retryMessage(tempId: string): Promise<boolean>;
  /** A failed (or queued) reply is given up and removed. */
  discardMessage(tempId: string): Promise<boolean>;
  /** The organisation's stored items of one conversation (queued and failed, none being sent directly), oldest first. */
  itemsOf(chatId: string): Promise<OutboxItem[]>;
  /** Whether items of the conversation wait in the outbox (held ones and `except` aside). */
  hasQueued(chatId: string, except?: string): Promise<boolean>;
  /** Sends the queued items; a call during a running flush joins it. */
  flushOutbox(): Promise<void>;
  refreshPendingCount(): Promise<number>;
  /** Registers a listener; returns the function that removes it. */
  onMessageSent(listener: MessageSentListener): () => void;
  onStatusChange(listener: StatusChangeListener): () => void;
  onMessageFailed(listener: MessageFailedListener): () => void;
  onConversationRenamed(listener: ConversationRenamedListener): () => void;
  /** The realtime socket (re)connected: the platform answers, so send what waits. */
  notifySocketConnected(): Promise<void>;
  /** Resolves when no flush is running. */
  whenIdle(): Promise<void>;
  /** Removes the browser event listeners. */
  dispose(): void;
}

type SendOutcome =
  | { kind: 'sent'; realId: string; chatId: string; channel: string }
  | { kind: 'rejected'; error: string }
  | { kind: 'network'; error: unknown };

const idText = (value: unknown) => ((typeof value === 'string' && value !== '') || typeof value === 'number' ? String(value) : '');

/** The real message id: the outbox request answers `id`, else `msg_id`; the composer's `mId`, else `id`, else `mid`. */
function firstId(answer: Record<string, unknown>, composerRequest: boolean): string {
  const keys = composerRequest ? [answer.mId, answer.id, answer.mid] : [answer.id, answer.msg_id];
  for (const value of keys) if (idText(value)) return idText(value);
  return '';
}

/** The platform's reason for refusing a reply: `err` and `err2` joined, else `error`, else the status. */
export function refusalText(answer: Record<string, unknown>, status: number): string {
  const parts = [answer.err, answer.err2].map((v) => (typeof v === 'string' ? v.trim() : '')).filter(Boolean);
  if (parts.length) return parts.join(': ');
  if (typeof answer.error === 'string' && answer.error.trim()) return answer.error.trim();
  return `HTTP ${status}`;
}

function parseAnswer(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {}; // an answer that is not JSON counts as empty
  }
}

/** The item as it is sent to conversation `newId` instead of `oldId` (its own request too). */
export function retarget(item: OutboxItem, oldId: string, newId: string): OutboxItem {
  if (item.chatId !== oldId) return item;
  const request = item.request
    ? { ...item.request, fields: item.request.fields.map(([k, v]): [string, string] => [k, k === 'c' && v === oldId ? newId : v]) }
    : undefined;
  return { ...item, chatId: newId, ...(request ? { request } : {}) };
}

export function createOutboxService(deps: OutboxDeps): OutboxServiceApi {
  const { storage } = deps;
  const now = deps.now ?? Date.now;
  const send = (input: string, init: RequestInit) => (deps.fetch ?? globalThis.fetch)(input, init);

  const state = reactive<OutboxState>({
    isOnline: deps.online ?? (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
    pendingCount: 0,
    failedCount: 0,
    isFlushing: false,
  });
  const sentListeners = new Set<MessageSentListener>();
  const statusListeners = new Set<StatusChangeListener>();
  const failedListeners = new Set<MessageFailedListener>();
  const renamedListeners = new Set<ConversationRenamedListener>();

  let running: Promise<void> | null = null;
  let rerun = false;
  // Items the platform accepted whose removal from the database has not succeeded
  // yet: they are removed on the next pass, never sent a second time.
  const delivered = new Map<string, string>();
  // Replies whose direct send is under way (this page life only: after a
  // reload they are ordinary queued items again).
  const held = new Set<string>();
  // A refused item waits for the user, not for the connection: it neither counts nor holds later replies.
  // Items the user retried while a flush had already tried them: that flush tries them again.
  const retried = new Set<string>();
  const waiting = (item: OutboxItem) => item.status !== 'failed' && !delivered.has(item.tempId) && !held.has(item.tempId);

  function currentOrg(): string {
    try {
      return chatOrgId(deps.getOrgId());
    } catch {
      return '';
    }
  }

  async function refreshPendingCount(): Promise<number> {
    const org = currentOrg();
    const items = org ? await storage.getPendingOutboxMessages(org) : [];
    // Items already accepted by the platform are not pending, even while their removal is
    // retried, and neither are replies whose own send is still under way.
    const count = items.filter(waiting).length;
    state.pendingCount = count;
    state.failedCount = items.filter((item) => item.status === 'failed').length;
    return count;
  }

  async function queueMessage(request: QueueRequest): Promise<QueueResult> {
    const org = chatOrgId(request.orgId) || currentOrg();
    const attempted: OutboxItem = {
      tempId: request.tempId ?? '',
      chatId: String(request.chatId ?? ''),
      orgId: org,
      body: String(request.body ?? request.text ?? ''),
      to: String(request.to ?? ''),
      channel: request.channel || 'sms',
      queuedAt: now(),
      retryCount: 0,
      status: 'queued',
    };
    if (request.request) attempted.request = request.request;
    if (!org) return { queued: false, item: attempted, reason: 'no-organisation' };
    const stored = await storage.saveOutboxMessage(attempted, org);
    await refreshPendingCount();
    return stored ? { queued: true, item: stored } : { queued: false, item: attempted, reason: 'not-stored' };
  }

  async function holdMessage(request: QueueRequest): Promise<QueueResult> {
    if (request.tempId) held.add(request.tempId);
    const result = await queueMessage(request);
    if (!result.queued && request.tempId) held.delete(request.tempId);
    return result;
  }

  async function release(tempId: string, outcome: HeldOutcome, error = ''): Promise<void> {
    if (!held.delete(tempId)) return;
    if (outcome === 'sent') {
      delivered.set(tempId, '');
      await settleDelivered(tempId);
    } else if (outcome === 'refused') {
      await storage.updateOutboxMessage(tempId, { status: 'failed', error });
    }
    await refreshPendingCount();
  }

  async function retryMessage(tempId: string): Promise<boolean> {
    const item = await storage.updateOutboxMessage(tempId, { status: 'queued', error: undefined });
    await refreshPendingCount();
    if (!item) return false;
    retried.add(tempId);
    void flushOutbox();
    return true;
  }

  async function discardMessage(tempId: string): Promise<boolean> {
    if (held.has(tempId)) return false; // its send is under way
    const removed = await storage.removeOutboxMessage(tempId);
    await refreshPendingCount();
    return removed;
  }

  async function itemsOf(chatId: string): Promise<OutboxItem[]> {
    const org = currentOrg();
    if (!org || !chatId) return [];
    // Replies being sent directly in this page life already have their bubble.
    return (await storage.getPendingOutboxMessages(org)).filter((item) => item.chatId === chatId && !delivered.has(item.tempId) && !held.has(item.tempId));
  }

  async function hasQueued(chatId: string, except = ''): Promise<boolean> {
    const org = currentOrg();
    if (!org) return false;
    const items = await storage.getPendingOutboxMessages(org);
    return items.some((item) => item.chatId === chatId && item.tempId !== except && waiting(item));
  }

  /** The item's own request (URL-encoded, as the composer sends it), else the outbox request. */
  function requestOf(item: OutboxItem): [string, RequestInit] {
    const stored = item.request;
    if (stored && typeof stored.url === 'string' && Array.isArray(stored.fields)) {
      const form = new URLSearchParams();
      for (const [key, value] of stored.fields) form.append(String(key), String(value));
      return [
        stored.url,
        {
          method: 'POST',
          body: form.toString(),
          headers: { 'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8', Accept: 'application/json' },
        },
      ];
    }
    // The outbox request carries no temporary id: a send whose answer is lost is stored
    // again when it is retried. Only replies that never left through another request use it.
    const form = new FormData();
    form.append('a', 'w');
    form.append('to', item.to);
    form.append('b', item.body);
    form.append('cid', item.chatId);
    if (item.channel) form.append('c', item.channel);
    return [SEND_URL, { method: 'POST', body: form, headers: { Accept: 'application/json' } }];
  }

  async function sendItem(item: OutboxItem): Promise<SendOutcome> {
    let response: Response;
    try {
      response = await send(...requestOf(item));
    } catch (error) {
      return { kind: 'network', error };
    }
    let text = '';
    try {
      text = await response.text();
    } catch {
      // The platform accepted the message; only its answer was lost.
    }
    const answer = parseAnswer(text);
    // The platform's convention marks a refused request with ok false even on status 200.
    if (!response.ok || answer.ok === false) return { kind: 'rejected', error: refusalText(answer, response.status) };
    // The composer's request answers ok true; anything else did not take the reply.
    if (item.request && answer.ok !== true) return { kind: 'rejected', error: refusalText(answer, response.status) };
    return {
      kind: 'sent',
      realId: firstId(answer, !!item.request) || `msg_${now()}`,
      chatId: idText(answer.chatId),
      channel: idText(answer.channel),
    };
  }

  function emit<A extends unknown[]>(listeners: Set<(...args: A) => void>, what: string, ...args: A) {
    for (const listener of [...listeners]) {
      try {
        listener(...args);
      } catch (err) {
        console.error(`OutboxService ${what} listener failed:`, err);
      }
    }
  }

  function emitSent(item: OutboxItem, realId: string) {
    emit(sentListeners, 'message-sent', item.tempId, realId, item.chatId, item.orgId, item.body);
  }

  /** The platform named the conversation a made-up id stood for: later items follow it, then the page. */
  async function renameConversation(org: string, oldId: string, newId: string, channel: string) {
    for (const other of await storage.getPendingOutboxMessages(org)) {
      if (other.chatId !== oldId) continue;
      const moved = retarget(other, oldId, newId);
      await storage.updateOutboxMessage(other.tempId, { chatId: moved.chatId, ...(moved.request ? { request: moved.request } : {}) });
    }
    emit(renamedListeners, 'conversation-renamed', oldId, newId, channel);
  }

  async function settleDelivered(tempId: string): Promise<void> {
    if (await storage.removeOutboxMessage(tempId)) delivered.delete(tempId);
  }

  /** One pass over the organisation's items. Resolves false when a network failure stopped it. */
  async function pass(org: string, attempted: Set<string>): Promise<boolean> {
    const items = await storage.getPendingOutboxMessages(org);
    // A conversation whose reply is being sent directly waits, so that its order holds.
    const blocked = new Set<string>();
    // Conversations that got their real id during this pass: their later items follow.
    const renamedTo = new Map<string, string>();
    for (const listed of items) {
      const item = renamedTo.has(listed.chatId) ? retarget(listed, listed.chatId, renamedTo.get(listed.chatId)!) : listed;
      if (retried.delete(item.tempId)) attempted.delete(item.tempId);
      if (item.orgId !== org || attempted.has(item.tempId) || blocked.has(item.chatId)) continue;
      if (item.status === 'failed') continue;
      if (held.has(item.tempId)) {
        blocked.add(item.chatId);
        continue;
      }
      attempted.add(item.tempId);
      if (delivered.has(item.tempId)) {
        await settleDelivered(item.tempId);
        continue;
      }
      if (!state.isOnline) return false;
      const outcome = await sendItem(item);
      if (outcome.kind === 'network') {
        console.warn('OutboxService flush item failed, will retry later:', outcome.error);
        return false;
      }
      if (outcome.kind === 'sent') {
        delivered.set(item.tempId, outcome.realId);
        await settleDelivered(item.tempId);
        const renamed = outcome.chatId && outcome.chatId !== item.chatId ? outcome.chatId : '';
        if (renamed) {
          renamedTo.set(item.chatId, renamed);
          await renameConversation(org, item.chatId, renamed, outcome.channel);
        }
        emitSent(renamed ? { ...item, chatId: renamed } : item, outcome.realId);
      } else {
        // A refused item is kept, marked failed, for the user to retry or discard; the next one is still sent.
        await storage.updateOutboxMessage(item.tempId, { status: 'failed', error: outcome.error });
        emit(failedListeners, 'message-failed', item.tempId, item.chatId, outcome.error);
      }
    }
    return true;
  }

  function flushOutbox(): Promise<void> {
    if (running) {
      // A trigger during a flush (socket and browser both reporting the connection,
      // or a reply queued meanwhile) runs one more pass over items not yet tried.
      rerun = true;
      return running;
    }
    const org = currentOrg();
    if (!state.isOnline || !org) return Promise.resolve();
    state.isFlushing = true;
    running = (async () => {
      const attempted = new Set<string>();
      try {
        for (;;) {
          rerun = false;
          const completed = await pass(org, attempted).catch((err: unknown) => {
            console.error('OutboxService flush failed:', err);
            return false;
          });
          await refreshPendingCount();
          // Nothing awaits between this check and the end of the flush, so a trigger
          // arriving now is either seen here or starts a flush of its own.
          if (!(completed && rerun && state.isOnline && currentOrg() === org)) break;
        }
      } finally {
        rerun = false;
        running = null;
        state.isFlushing = false;
      }
    })();
    return running;
  }

  function setOnline(online: boolean) {
    state.isOnline = online;
    // The flush starts before listeners run, so a listener can wait for it with `whenIdle`.
    if (online) void flushOutbox();
    for (const listener of [...statusListeners]) {
      try {
        listener(online);
      } catch (err) {
        console.error('OutboxService status listener failed:', err);
      }
    }
  }

  const onOnline = () => setOnline(true);
  const onOffline = () => setOnline(false);
  deps.events?.addEventListener('online', onOnline);
  deps.events?.addEventListener('offline', onOffline);

  function notifySocketConnected(): Promise<void> {
    // A live socket proves the platform answers, whatever the browser's flag says.
    if (state.isOnline) return flushOutbox();
    setOnline(true);
    return running ?? Promise.resolve();
  }

  return {
    state: readonly(state) as Readonly<OutboxState>,
    queueMessage,
    holdMessage,
    release,
    hasQueued,
    retryMessage,
    discardMessage,
    itemsOf,
    flushOutbox,
    refreshPendingCount,
    onMessageSent(listener) {
      sentListeners.add(listener);
      return () => sentListeners.delete(listener);
    },
    onStatusChange(listener) {
      statusListeners.add(listener);
      return () => statusListeners.delete(listener);
    },
    onMessageFailed(listener) {
      failedListeners.add(listener);
      return () => failedListeners.delete(listener);
    },
    onConversationRenamed(listener) {
      renamedListeners.add(listener);
      return () => renamedListeners.delete(listener);
    },
    notifySocketConnected,
    whenIdle: () => running ?? Promise.resolve(),
    dispose() {
      deps.events?.removeEventListener('online', onOnline);
      deps.events?.removeEventListener('offline', onOffline);
    },
  };
}
