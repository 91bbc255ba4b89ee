// The journal's platform calls: listing, adding, updating and deleting notes,
// and the contact calls of the extracted-field review. A write counts as done
// only when the platform answered it with a readable, non-failing answer.

import { answerError, readAnswer, type PlatformAnswer } from '../../core/api';

const JSON_ACCEPT = { Accept: 'application/json' };
const q = encodeURIComponent;

export type Outcome = { ok: true; answer: PlatformAnswer } | { ok: false; error: string; answer?: PlatformAnswer | null };

/** Sends a request and judges its answer: network failure, HTTP error, unreadable answer or `ok` false fail. */
export async function send(path: string, init: RequestInit = {}): Promise<Outcome> {
  let res: Response;
  try {
    res = await fetch(path, { ...init, headers: { ...JSON_ACCEPT, ...(init.headers as Record<string, string> | undefined) } });
  } catch {
    return { ok: false, error: 'Network error' };
  }
  const answer = await readAnswer(res);
  if (!res.ok) return { ok: false, error: answerError(answer, `HTTP ${res.status}`), answer };
  if (!answer) return { ok: false, error: 'Unreadable answer', answer };
  if (answer.ok === false) return { ok: false, error: answerError(answer, 'Refused'), answer };
  return { ok: true, answer };
}

const postJson = (path: string, body: unknown) =>
  send(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });

export interface JournalNote {
  id: string | number;
  content: string;
  author_id?: string;
  author_name?: string;
  created_at?: string;
  can_edit?: boolean;
  [field: string]: unknown;
}

export interface JournalUser {
  id?: string;
  username?: string;
  name?: string;
  is_admin_or_manager?: boolean;
}

export function listNotes(ids: { contactId?: string; chatId?: string }, oldestFirst: boolean): Promise<Outcome> {
  let path = '/proc/notes?a=list';
  if (ids.contactId) path += `&contact_id=${q(ids.contactId)}`;
  if (ids.chatId) path += `&chat_id=${q(ids.chatId)}`;
  if (oldestFirst) path += '&order=asc';
  return send(path);
}

export function addNote(contactId: string, chatId: string, content: string): Promise<Outcome> {
  return postJson('/proc/notes', { action: 'add', contact_id: contactId, chat_id: chatId, content });
}

export function updateNote(id: string | number, content: string): Promise<Outcome> {
  return postJson('/proc/notes', { action: 'update', id, content });
}

export function deleteNote(id: string | number): Promise<Outcome> {
  return postJson('/proc/notes', { action: 'delete', id });
}

/** Writes one contact field; key and value are URI-encoded so "&" or "#" arrive whole. */
export function writeContactField(id: string, key: string, value: string): Promise<Outcome> {
  return send(`/proc2/contacts?a=wc&i=${q(id)}&k=${q(key)}&v=${q(value)}`);
}

/** Creates a contact from a conversation; the answer's `nc.id` or `nc._id` is its id ('' when none). */
export async function createContactFromConversation(chatId: string): Promise<string> {
  const r = await postJson(`/proc2/contacts?a=nc&h=${q(chatId)}`, {});
  if (!r.ok) return '';
  const nc = (r.answer.nc ?? {}) as Record<string, unknown>;
  for (const v of [nc.id, nc._id, nc.i]) if (typeof v === 'string' && v) return v;
  return '';
}
