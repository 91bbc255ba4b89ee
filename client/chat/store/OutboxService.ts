// The outbox: replies written while the platform cannot be reached wait in the
// local database and are sent, one at a time and oldest first, when the
// connection returns (the browser's "online" event, or the realtime socket
// connecting again, since the browser can be online while the platform is not).

import { reactive, readonly } from 'vue';
import type { OutboxItem, StorageServiceApi } from './StorageService';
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

export interface OutboxState {
  isOnline: boolean;
  pendingCount: number;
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
  /** "sent" or "refused": the reply leaves the outbox; "queued": it waits like any queued item. */
  release(tempId: string, outcome: HeldOutcome): Promise<void>;
  /** Whether items of the conversation wait in the outbox (held ones and `except` aside). */
  hasQueued(chatId: string, except?: string): Promise<boolean>;
  /** Sends the queued items; a call during a running flush joins it. */
  flushOutbox(): Promise<void>;
  refreshPendingCount(): Promise<number>;
  /** Registers a listener; returns the function that removes it. */
  onMessageSent(listener: MessageSentListener): () => void;
  onStatusChange(listener: StatusChangeListener): () => void;
  /** The realtime socket (re)connected: the platform answers, so send what waits. */
  notifySocketConnected(): Promise<void>;
  /** Resolves when no flush is running. */
  whenIdle(): Promise<void>;
  /** Removes the browser event listeners. */
  dispose(): void;
}

type SendOutcome = { kind: 'sent'; realId: string } | { kind: 'rejected'; status: number } | { kind: 'network'; error: unknown };

function firstId(answer: Record<string, unknown>): string {
  for (const value of [answer.id, answer.msg_id]) {
    if ((typeof value === 'string' && value !== '') || typeof value === 'number') return String(value);
  }
  return '';
}

function parseAnswer(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {}; // an answer that is not JSON counts as empty
  }
}

export function createOutboxService(deps: OutboxDeps): OutboxServiceApi {
  const { storage } = deps;
  const now = deps.now ?? Date.now;
  const send = (input: string, init: RequestInit) => (deps.fetch ?? globalThis.fetch)(input, init);

  const state = reactive<OutboxState>({
    isOnline: deps.online ?? (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
    pendingCount: 0,
    isFlushing: false,
  });
  const sentListeners = new Set<MessageSentListener>();
  const statusListeners = new Set<StatusChangeListener>();

  let running: Promise<void> | null = null;
  let rerun = false;
  // Items the platform accepted whose removal from the database has not succeeded
  // yet: they are removed on the next pass, never sent a second time.
  const delivered = new Map<string, string>();
  // Replies whose direct send is under way (this page life only: after a
  // reload they are ordinary queued items again).
  const held = new Set<string>();
  const waiting = (item: OutboxItem) => !delivered.has(item.tempId) && !held.has(item.tempId);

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

  async function release(tempId: string, outcome: HeldOutcome): Promise<void> {
    if (!held.delete(tempId)) return;
    if (outcome !== 'queued') {
      delivered.set(tempId, '');
      await settleDelivered(tempId);
    }
    await refreshPendingCount();
  }

  async function hasQueued(chatId: string, except = ''): Promise<boolean> {
    const org = currentOrg();
    if (!org) return false;
    const items = await storage.getPendingOutboxMessages(org);
    return items.some((item) => item.chatId === chatId && item.tempId !== except && waiting(item));
  }

  async function sendItem(item: OutboxItem): Promise<SendOutcome> {
    const form = new FormData();
    form.append('a', 'w');
    // The temporary id lets the platform recognise a retry of a reply it already
    // stored (the answer lost on the way) instead of storing it twice.
    if (item.tempId) form.append('id', item.tempId);
    form.append('to', item.to);
    form.append('b', item.body);
    form.append('cid', item.chatId);
    if (item.channel) form.append('c', item.channel);
    let response: Response;
    try {
      response = await send(SEND_URL, { method: 'POST', body: form, headers: { Accept: 'application/json' } });
    } catch (error) {
      return { kind: 'network', error };
    }
    if (!response.ok) return { kind: 'rejected', status: response.status };
    let text = '';
    try {
      text = await response.text();
    } catch {
      // The platform accepted the message; only its answer was lost.
    }
    const answer = parseAnswer(text);
    // The platform's convention marks a refused request with ok false even on status 200:
    // that reply was not sent and must stay queued.
    if (answer.ok === false) return { kind: 'rejected', status: response.status };
    return { kind: 'sent', realId: firstId(answer) || `msg_${now()}` };
  }

  function emitSent(item: OutboxItem, realId: string) {
    for (const listener of [...sentListeners]) {
      try {
        listener(item.tempId, realId, item.chatId, item.orgId, item.body);
      } catch (err) {
        console.error('OutboxService message-sent listener failed:', err);
      }
    }
  }

  async function settleDelivered(tempId: string): Promise<void> {
    if (await storage.removeOutboxMessage(tempId)) delivered.delete(tempId);
  }

  /** One pass over the organisation's items. Resolves false when a network failure stopped it. */
  async function pass(org: string, attempted: Set<string>): Promise<boolean> {
    const items = await storage.getPendingOutboxMessages(org);
    // A conversation whose reply is being sent directly waits, so that its order holds.
    const blocked = new Set<string>();
    for (const item of items) {
      if (item.orgId !== org || attempted.has(item.tempId) || blocked.has(item.chatId)) continue;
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
        emitSent(item, outcome.realId);
      }
      // A refused item stays queued; the next one is still sent.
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
    notifySocketConnected,
    whenIdle: () => running ?? Promise.resolve(),
    dispose() {
      deps.events?.removeEventListener('online', onOnline);
      deps.events?.removeEventListener('offline', onOffline);
    },
  };
}
