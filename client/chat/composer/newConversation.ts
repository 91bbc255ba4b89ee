// Starting a conversation from the new-conversation dialog: an existing one
// that matches is opened (and the message sent there), otherwise a row under
// a client-made id is put first and its first message sent; the platform's
// answer names the conversation for good, or its refusal removes the row.

import type { ConversationRow, MessageRecord } from '../types';
import type { OutboxServiceApi } from '../store';
import type { ThreadStore } from '../thread/threadStore';
import { readAnswer } from '../../core/api';
import { rowId, text } from '../list/rows';
import { buildNewConversationRow, findExistingConversation, type NewChatResult, type NewRowContext } from './newChat';
import type { Notice } from './sender';
import { SEND_EXTERNAL_URL, SEND_HEADERS } from './sendRequest';
import { normaliseOutgoing } from './text';

export const FIRST_MESSAGE_NOTICE_MS = 6000;

/** The conversation list as the dialog's result needs it. */
export interface NewChatList {
  rows(): readonly ConversationRow[];
  has(id: string): boolean;
  /** Puts a row first. */
  add(row: ConversationRow): void;
  remove(id: string): void;
  /** The row takes the platform's id (and channel when given). */
  rename(oldId: string, newId: string, channel?: string): void;
  /** Opens a conversation (and shows it in the address). */
  select(id: string): Promise<void> | void;
}

export interface NewConversationEnv {
  list: NewChatList;
  thread: Pick<ThreadStore, 'addOptimistic' | 'confirmSent' | 'markFailed' | 'patchMessage' | 'renameConversation' | 'removeConversation'>;
  outbox: Pick<OutboxServiceApi, 'queueMessage'>;
  fetch: typeof fetch;
  notify(n: Notice): void;
  t(text: string): string;
  /** Sends a reply in an existing conversation the usual way. */
  sendReply(row: ConversationRow, text: string): void;
  rowContext(): Omit<NewRowContext, 'id'>;
  userId(): string;
  newTempId(): string;
}

export type NewConversationOutcome = { kind: 'reused'; id: string } | { kind: 'created'; id: string; sent: 'sent' | 'failed' | 'queued' | 'none' };

function failureNotice(env: NewConversationEnv, answer: Record<string, unknown> | null): Notice {
  const error = text(answer?.err) || text(answer?.error) || env.t('Failed to dispatch message to carrier.');
  return {
    message: `${env.t('Message sending failed:')} ${error}${env.t('. Please verify your channel connection in Settings > Channels.')}`,
    type: 'negative',
    timeout: FIRST_MESSAGE_NOTICE_MS,
    close: env.t('Dismiss'),
  };
}

async function sendFirstMessage(env: NewConversationEnv, row: ConversationRow, result: NewChatResult, body: string) {
  const chatId = rowId(row);
  const tempId = env.newTempId();
  const subject = text(row.sub);
  const bubble: MessageRecord = { id: tempId, b: body, d: row.d, s: env.userId(), st: 'sending' };
  if (subject) bubble.sub = subject;
  env.thread.addOptimistic(chatId, bubble);
  // A refused first message takes its row away again.
  function fail(a: Record<string, unknown> | null) {
    env.notify(failureNotice(env, a));
    env.thread.markFailed(chatId, tempId, text(a?.err) || text(a?.error) || env.t('Failed to dispatch message to carrier.'));
    env.list.remove(chatId);
    env.thread.removeConversation(chatId);
    return { sent: 'failed' as const, id: chatId };
  }

  const form = new URLSearchParams({ id: tempId, c: chatId, b: body, to: result.recipient, channel: text(row.c) });
  if (text(row.oc) !== 'channel') form.set('oc', text(row.oc));
  if (subject) form.set('sub', subject);
  let res: Response;
  try {
    res = await env.fetch(SEND_EXTERNAL_URL, { method: 'POST', headers: SEND_HEADERS, body: form.toString() });
  } catch {
    // Not refused, just not delivered yet: the outbox sends it with this same request
    // (the platform makes the conversation from its channel and recipient, and the
    // subject and own handle go with it) and the row stays until the platform names it.
    const request = { url: SEND_EXTERNAL_URL, fields: [...form.entries()] };
    const queued = await env.outbox.queueMessage({ chatId, body, to: result.recipient, channel: text(row.c), tempId, request });
    if (queued.queued) {
      env.thread.patchMessage(chatId, tempId, { st: 'sending', deliveryStatus: 'queued' });
      return { sent: 'queued' as const, id: chatId };
    }
    return fail(null);
  }
  const answer = await readAnswer(res);
  if (!res.ok || answer?.ok === false) return fail(answer);

  let finalId = chatId;
  const named = text(answer?.chatId);
  if (named && named !== chatId) {
    if (env.list.has(named)) env.list.remove(chatId);
    else env.list.rename(chatId, named, text(answer?.channel) || undefined);
    env.thread.renameConversation(chatId, named);
    finalId = named;
    await env.list.select(named);
  }
  const realId = text(answer?.mId) || text(answer?.id);
  env.thread.confirmSent(finalId, tempId, realId || undefined, { mi: text(answer?.mid) || text(answer?.mId) });
  return { sent: 'sent' as const, id: finalId };
}

/** Acts on the dialog's result. */
export async function startConversation(env: NewConversationEnv, result: NewChatResult): Promise<NewConversationOutcome> {
  const body = normaliseOutgoing(result.body);
  const existing = findExistingConversation(env.list.rows(), result);
  if (existing) {
    const id = rowId(existing);
    await env.list.select(id);
    if (body) env.sendReply(existing, body);
    return { kind: 'reused', id };
  }
  const row = buildNewConversationRow({ ...result, body }, env.rowContext());
  env.list.add(row);
  await env.list.select(rowId(row));
  if (!body) return { kind: 'created', id: rowId(row), sent: 'none' };
  return { kind: 'created', ...(await sendFirstMessage(env, row, result, body)) };
}
