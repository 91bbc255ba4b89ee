// The send request of a reply and what its answer means.

import type { ConversationRow } from '../types';
import { text } from '../list/rows';
import { isComposerEmail, replySubject } from './text';

export const SEND_EXTERNAL_URL = '/proc/sendexternal';
export const SEND_HEADERS = {
  'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8',
  Accept: 'application/json',
};

/** Rich content a reply can carry besides its text (social actions, media). */
export interface SendExtras {
  me?: string;
  h?: unknown;
  meta_product?: unknown;
  meta_quick_replies?: unknown;
  meta_type?: string;
  meta_data?: unknown;
}

export interface SendFields {
  tempId: string;
  text: string;
  row: ConversationRow;
  metaTag?: string;
  extras?: SendExtras;
}

/** The customer's handle on the conversation: `tc`, else `phone`. */
export const customerHandle = (row: ConversationRow): string => text(row.tc) || text(row.phone);

/** The subject an e-mail reply carries: the row's subject (default "Message") with "Re: ". */
export const emailReplySubject = (row: ConversationRow): string => replySubject(text(row.sub) || text(row.subject) || 'Message');

const json = (v: unknown) => (typeof v === 'string' ? v : JSON.stringify(v));

/** The form of POST "/proc/sendexternal". */
export function buildSendForm({ tempId, text: body, row, metaTag, extras = {} }: SendFields): URLSearchParams {
  const form = new URLSearchParams();
  const channel = text(row.c);
  form.set('id', tempId);
  form.set('c', text(row.id) || text(row.i) || text(row._id));
  form.set('b', body);
  form.set('channel', channel);
  const to = customerHandle(row);
  if (isComposerEmail(channel)) {
    form.set('sub', emailReplySubject(row));
    if (to) form.set('to', to);
    if (text(row.tid)) form.set('threadId', text(row.tid));
  } else if (to) {
    form.set('to', to);
  }
  if (text(row.oc)) form.set('oc', text(row.oc));
  if (metaTag) form.set('meta_tag', metaTag);
  if (extras.me) form.set('me', extras.me);
  if (extras.h !== undefined && extras.h !== null && extras.h !== '') form.set('h', json(extras.h));
  if (extras.meta_product !== undefined) form.set('meta_product', json(extras.meta_product));
  if (extras.meta_quick_replies !== undefined) form.set('meta_quick_replies', json(extras.meta_quick_replies));
  if (extras.meta_type) form.set('meta_type', extras.meta_type);
  if (extras.meta_data !== undefined) form.set('meta_data', json(extras.meta_data));
  return form;
}

/** The bubble's error text: `err` and `err2` joined by ": ", either alone, else "Failed to send message". */
export function failureText(err: unknown, err2: unknown): string {
  const parts = [text(err).trim(), text(err2).trim()].filter(Boolean);
  return parts.length ? parts.join(': ') : 'Failed to send message';
}

export interface SendAnswer {
  ok: boolean;
  /** The message's real id: `mId`, else `id`, else `mid`. */
  realId: string;
  /** The provider's id (`mid`). */
  mid: string;
  error: string;
  code: string;
  /** For a conversation the client started: the platform's id and channel. */
  chatId: string;
  channel: string;
}

export function readSendAnswer(answer: unknown): SendAnswer {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  return {
    ok: a.ok === true,
    realId: text(a.mId) || text(a.id) || text(a.mid),
    mid: text(a.mid),
    error: failureText(a.err, a.err2),
    code: text(a.code),
    chatId: text(a.chatId),
    channel: text(a.channel),
  };
}
