// The send path of a reply: the bubble under a temporary id at once, the reply
// stored on the device before it leaves (so a reload or a lost answer cannot
// lose it), then the send request, or the outbox when the browser is offline,
// the request fails on the way, or older replies of the same conversation
// still wait there. Replies of one conversation go out one after the other, in
// the order written.

import type { ConversationRow, MessageRecord } from '../types';
import type { OutboxServiceApi, QueueRequest } from '../store';
import { bubblePatchFor } from '../store';
import type { ThreadStore } from '../thread/threadStore';
import { readAnswer } from '../../core/api';
import { rowId, text } from '../list/rows';
import {
  buildSendForm,
  customerHandle,
  emailReplySubject,
  readSendAnswer,
  SEND_EXTERNAL_URL,
  SEND_HEADERS,
  type SendAnswer,
  type SendExtras,
} from './sendRequest';
import { isComposerEmail } from './text';

export const OFFLINE_NOTICE = 'Offline: Message saved to outbox and will send once connected';
export const OFFLINE_NOTICE_MS = 2500;
export const FAILURE_NOTICE_MS = 7000;
/** Shown on an assistant reply whose socket frame could not leave. */
export const SOCKET_NOT_SENT_TEXT = 'No connection to the platform. Retry once you are back online.';
/** A send that has not answered by then counts as failed on the way; the outbox retries it. */
export const SEND_TIMEOUT_MS = 30_000;

export interface Notice {
  message: string;
  caption?: string;
  type: 'positive' | 'negative' | 'warning' | 'info';
  timeout: number;
  /** A close button on the notice. */
  close?: boolean | string;
}

export interface SenderEnv {
  fetch: typeof fetch;
  outbox: Pick<OutboxServiceApi, 'holdMessage' | 'release' | 'hasQueued' | 'queueMessage' | 'flushOutbox'>;
  thread: Pick<ThreadStore, 'addOptimistic' | 'patchMessage' | 'confirmSent' | 'markFailed' | 'messagesOf'>;
  notify(notice: Notice): void;
  /** Translation of the client's own texts. */
  t(text: string): string;
  /** The browser's own report (`navigator.onLine`). */
  browserOnline(): boolean;
  userId(): string;
  /** Sends a socket frame; false when the socket is not open and the frame was dropped. */
  sendWS(frame: Record<string, unknown>): boolean;
  /** Unix seconds. */
  now(): number;
  newTempId(): string;
  /** The conversation's preview and time follow the reply. */
  touchRow?(row: ConversationRow, text: string, now: number): void;
  setTimeout?(fn: () => void, ms: number): unknown;
  clearTimeout?(handle: unknown): void;
  sendTimeoutMs?: number;
}

export interface ReplyRequest {
  row: ConversationRow;
  /** The text as it is sent (already normalised). */
  text: string;
  /** The social message tag chosen for the conversation. */
  metaTag?: string;
  extras?: SendExtras;
}

export type DeliveryOutcome =
  | { kind: 'sent'; realId: string; answer: SendAnswer }
  | { kind: 'failed'; error: string; answer: SendAnswer }
  | { kind: 'queued' }
  /** Neither sent nor stored anywhere: the caller puts the text back. */
  | { kind: 'not-stored' }
  | { kind: 'socket' }
  /** The assistant's socket was not open: the bubble shows the reply as not sent. */
  | { kind: 'socket-failed' };

export interface SendHandle {
  tempId: string;
  /** Resolves once the reply is kept on the device (false: it could not be, it is being sent anyway). */
  stored: Promise<boolean>;
  /** What became of the reply. */
  delivered: Promise<DeliveryOutcome>;
}

const EXTRA_BUBBLE_FIELDS = ['me', 'meta_product', 'meta_quick_replies', 'meta_type'] as const;

/** The optimistic bubble of a reply. */
export function replyBubble(req: ReplyRequest, tempId: string, userId: string, now: number): MessageRecord {
  const bubble: MessageRecord = { id: tempId, b: req.text, d: now, s: userId, st: 'sending' };
  const subject = text(req.row.sub) || text(req.row.subject);
  if (isComposerEmail(req.row.c) && subject) bubble.sub = emailReplySubject(req.row);
  if (req.metaTag) bubble.meta_tag = req.metaTag;
  for (const f of EXTRA_BUBBLE_FIELDS) if (req.extras?.[f] !== undefined) (bubble as Record<string, unknown>)[f] = req.extras[f];
  return bubble;
}

const STATUS_RANK: Record<string, number> = { sending: 0, sent: 1, delivered: 2, read: 3 };

export function createReplySender(env: SenderEnv) {
  const chains = new Map<string, Promise<unknown>>();
  const later = env.setTimeout ?? ((fn: () => void, ms: number) => setTimeout(fn, ms));
  const cancel = env.clearTimeout ?? ((h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>));

  /** Runs `task` after every earlier reply of the conversation has been dealt with. */
  function inOrder<T>(chatId: string, task: () => Promise<T>): Promise<T> {
    const before = chains.get(chatId) ?? Promise.resolve();
    const mine = before.then(task, task);
    chains.set(chatId, mine);
    void mine.then(
      () => chains.get(chatId) === mine && chains.delete(chatId),
      () => chains.get(chatId) === mine && chains.delete(chatId),
    );
    return mine;
  }

  async function post(form: URLSearchParams): Promise<Response> {
    const abort = new AbortController();
    const timer = later(() => abort.abort(), env.sendTimeoutMs ?? SEND_TIMEOUT_MS);
    try {
      return await env.fetch(SEND_EXTERNAL_URL, { method: 'POST', headers: SEND_HEADERS, body: form.toString(), signal: abort.signal });
    } finally {
      cancel(timer);
    }
  }

  /** The reply waits in the outbox; its bubble says so. */
  async function toOutbox(chatId: string, tempId: string, held: boolean, request: QueueRequest, offline: boolean): Promise<DeliveryOutcome> {
    if (held) {
      await env.outbox.release(tempId, 'queued');
    } else {
      const result = await env.outbox.queueMessage(request);
      if (!result.queued) {
        env.thread.patchMessage(chatId, tempId, bubblePatchFor(result));
        return { kind: 'not-stored' };
      }
    }
    env.thread.patchMessage(chatId, tempId, { st: 'sending', deliveryStatus: 'queued' });
    if (offline) env.notify({ message: env.t(OFFLINE_NOTICE), type: 'warning', timeout: OFFLINE_NOTICE_MS });
    return { kind: 'queued' };
  }

  /** The platform took the reply: the bubble is "sent" under the real id. */
  function confirm(chatId: string, tempId: string, answer: SendAnswer): void {
    const fields: Partial<MessageRecord> = answer.mid ? { mi: answer.mid } : {};
    if (env.thread.confirmSent(chatId, tempId, answer.realId || undefined, fields)) return;
    // The socket's copy of the message already moved the bubble to its real id.
    const moved = answer.realId ? env.thread.messagesOf(chatId)?.[answer.realId] : undefined;
    if (!moved) return;
    const further = (STATUS_RANK[text(moved.st)] ?? -1) > STATUS_RANK.sent;
    env.thread.patchMessage(chatId, answer.realId, { ...fields, _sent: true, ...(further ? {} : { st: 'sent' }) });
  }

  async function deliver(chatId: string, tempId: string, form: URLSearchParams, stored: Promise<boolean>, request: QueueRequest): Promise<DeliveryOutcome> {
    const held = await stored;
    if (!env.browserOnline()) return toOutbox(chatId, tempId, held, request, true);
    if (await env.outbox.hasQueued(chatId, tempId)) {
      // Older replies of this conversation wait: this one goes behind them.
      const outcome = await toOutbox(chatId, tempId, held, request, false);
      void env.outbox.flushOutbox();
      return outcome;
    }
    let res: Response;
    try {
      res = await post(form);
    } catch {
      return toOutbox(chatId, tempId, held, request, false);
    }
    const answer = readSendAnswer(await readAnswer(res));
    if (answer.ok) {
      if (held) await env.outbox.release(tempId, 'sent');
      confirm(chatId, tempId, answer);
      return { kind: 'sent', realId: answer.realId, answer };
    }
    if (held) await env.outbox.release(tempId, 'refused', answer.error);
    env.thread.markFailed(chatId, tempId, answer.error);
    // Kept on the device: the bubble offers Retry and Discard.
    if (held) env.thread.patchMessage(chatId, tempId, { _retry: 'outbox' });
    env.notify({
      message: answer.error,
      caption: answer.code ? `${env.t('Error code')} ${answer.code}` : undefined,
      type: 'negative',
      timeout: FAILURE_NOTICE_MS,
      close: true,
    });
    return { kind: 'failed', error: answer.error, answer };
  }

  /**
   * Sends a message to the assistant over the socket. Returns whether the frame
   * left; when it did not, the bubble is marked not sent with Retry.
   */
  function sendAssistantFrame(row: ConversationRow, tempId: string, body: string): boolean {
    const chatId = rowId(row);
    if (env.sendWS({ i: tempId, c: chatId, oc: 'ai-ge', tc: text(row.g) || env.userId(), b: body, l: 's' })) return true;
    const error = env.t(SOCKET_NOT_SENT_TEXT);
    env.thread.markFailed(chatId, tempId, error);
    env.thread.patchMessage(chatId, tempId, { _retry: 'socket' });
    return false;
  }

  /** Sends an assistant bubble that was not sent again, under its temporary id. */
  function retryAssistant(row: ConversationRow, tempId: string, body: string): boolean {
    const chatId = rowId(row);
    env.thread.patchMessage(chatId, tempId, { st: 'sending', _error: false, _errorMsg: '', err: '', _retry: undefined });
    if (!sendAssistantFrame(row, tempId, body)) return false;
    env.thread.confirmSent(chatId, tempId);
    return true;
  }

  /** Sends a reply to a customer conversation. */
  function send(req: ReplyRequest): SendHandle {
    const chatId = rowId(req.row);
    const tempId = env.newTempId();
    const now = env.now();
    env.thread.addOptimistic(chatId, replyBubble(req, tempId, env.userId(), now));
    env.touchRow?.(req.row, req.text, now);

    if (text(req.row.c) === 'ai') {
      // The assistant conversation is answered over the socket; a frame the closed
      // socket dropped never reached it, so the bubble must not say "sent".
      if (sendAssistantFrame(req.row, tempId, req.text)) {
        env.thread.confirmSent(chatId, tempId);
        return { tempId, stored: Promise.resolve(true), delivered: Promise.resolve({ kind: 'socket' }) };
      }
      return { tempId, stored: Promise.resolve(false), delivered: Promise.resolve({ kind: 'socket-failed' }) };
    }

    const form = buildSendForm({ tempId, text: req.text, row: req.row, metaTag: req.metaTag, extras: req.extras });
    // The outbox keeps the reply's own request: the outbox request could carry only its
    // text, and a reply whose direct send may have reached the platform must be retried
    // under the same temporary id.
    const request: QueueRequest = {
      chatId,
      body: req.text,
      to: customerHandle(req.row),
      channel: text(req.row.c) || 'sms',
      tempId,
      request: { url: SEND_EXTERNAL_URL, fields: [...form.entries()] },
    };
    const stored = env.outbox.holdMessage(request).then((r) => r.queued, () => false);
    const delivered = inOrder(chatId, () => deliver(chatId, tempId, form, stored, request));
    return { tempId, stored, delivered };
  }

  return { send, inOrder, retryAssistant };
}

export type ReplySender = ReturnType<typeof createReplySender>;
