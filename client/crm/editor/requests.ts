// The contact calls of the editor, the add-contact form and the merge dialog.
// Every call goes through the page's fetch (the request layer); a write counts
// as done only when the platform answered it with a readable, non-failing answer.

import { answerError, readAnswer, type PlatformAnswer } from '../../core/api';
import type { ContactRecord } from '../contactsStore';

const JSON_ACCEPT = { Accept: 'application/json' };
const q = encodeURIComponent;

/** The outcome of a write: its answer, or the reason it failed. */
export type WriteResult = { ok: true; answer: PlatformAnswer } | { ok: false; error: string; answer?: PlatformAnswer | null };

/** GET a JSON value (object or list); null when unreadable. Network failures throw. */
async function getJson(path: string): Promise<unknown> {
  const res = await fetch(path, { headers: JSON_ACCEPT });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  try {
    return JSON.parse(await res.text()) as unknown;
  } catch {
    return null;
  }
}

/** Sends a write and judges its answer: network failure, HTTP error, unreadable answer or `ok` false fail. */
async function write(path: string, init: RequestInit = {}): Promise<WriteResult> {
  let res: Response;
  try {
    res = await fetch(path, { ...init, headers: { ...JSON_ACCEPT, ...(init.headers as Record<string, string> | undefined) } });
  } catch {
    return { ok: false, error: 'Network error' };
  }
  const answer = await readAnswer(res);
  if (!res.ok) return { ok: false, error: answerError(answer, `HTTP ${res.status}`, ['msg', 'err', 'error']), answer };
  if (!answer) return { ok: false, error: 'Unreadable answer', answer };
  if (answer.ok === false) return { ok: false, error: answerError(answer, 'Refused', ['msg', 'err', 'error']), answer };
  return { ok: true, answer };
}

/** One contact, or null when it cannot be read. */
export async function readContact(id: string): Promise<ContactRecord | null> {
  const a = await getJson(`/proc2/contacts?a=r&i=${q(id)}`);
  if (!a || typeof a !== 'object' || Array.isArray(a)) return null;
  const rec = a as Record<string, unknown>;
  if (rec.ok === false) return null;
  // The record may come wrapped.
  for (const key of ['contact', 'data', 'd']) {
    const inner = rec[key];
    if (inner && typeof inner === 'object' && !Array.isArray(inner)) return inner as ContactRecord;
  }
  return rec as ContactRecord;
}

/** The first `limit` contacts (the add form's duplicate lookup); [] when not readable. */
export async function readContacts(limit: number): Promise<ContactRecord[]> {
  try {
    const a = await getJson(`/proc2/contacts?a=ra&p=1&l=${limit}`);
    return Array.isArray(a) ? (a.filter((c) => c && typeof c === 'object') as ContactRecord[]) : [];
  } catch {
    return [];
  }
}

/** Writes one field of a contact ("NewContact" creates it and answers its id in `i`). */
export function writeField(id: string, key: string, value: string): Promise<WriteResult> {
  return write(`/proc2/contacts?a=wc&i=${q(id)}&k=${q(key)}&v=${q(value)}`);
}

/** Creates a contact from a record. */
export function createContact(record: Record<string, unknown>): Promise<WriteResult> {
  return write('/proc2/contacts?a=nc', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(record) });
}

/** The id a create answer gives: `nc.i`, else `nc.id`, `id`, `i`. */
export function createdId(answer: PlatformAnswer | null | undefined): string {
  const nc = answer?.nc && typeof answer.nc === 'object' ? (answer.nc as Record<string, unknown>) : {};
  for (const v of [nc.i, nc.id, answer?.id, answer?.i]) if (typeof v === 'string' && v) return v;
  return '';
}

/** Saves a tag by name (an empty id creates it); the answer's `err` fails it. */
export async function saveTag(name: string, id = ''): Promise<WriteResult> {
  const r = await write(`/proc2/contacts?a=st&id=${q(id)}&n=${q(name)}`);
  if (r.ok && typeof r.answer.err === 'string' && r.answer.err) return { ok: false, error: r.answer.err, answer: r.answer };
  return r;
}

/** Merges the secondary contact into the primary; resolves with the merged record. */
export async function mergeContacts(primaryId: string, secondaryId: string): Promise<{ ok: true; merged: ContactRecord | null } | { ok: false; error: string }> {
  const r = await write(`/proc2/contacts?a=merge&p=${q(primaryId)}&s=${q(secondaryId)}`);
  if (!r.ok) return { ok: false, error: r.error };
  const err = r.answer.error;
  if (typeof err === 'string' && err) return { ok: false, error: err };
  const first = Array.isArray(r.answer.results) ? (r.answer.results[0] as Record<string, unknown> | undefined) : undefined;
  const merged = first && first.merged && typeof first.merged === 'object' ? (first.merged as ContactRecord) : null;
  return { ok: true, merged };
}

/** Tells the journal that two contacts were merged; failures are only logged. */
export async function postJournalMerge(primaryId: string, secondaryId: string): Promise<void> {
  const r = await write('/proc/notes', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ action: 'merge', primary_id: primaryId, secondary_id: secondaryId }),
  });
  if (!r.ok) console.log('[Contacts] journal merge failed:', r.error);
}

/** A contact's last five conversations, newest first as the platform sends them; [] when not readable. */
export async function recentConversations(contactId: string): Promise<Record<string, unknown>[]> {
  try {
    const a = await getJson(`/proc2/chat?qchat=${q(contactId)}&r=5`);
    const list = Array.isArray(a) ? a : a && typeof a === 'object' && Array.isArray((a as { result?: unknown }).result) ? (a as { result: unknown[] }).result : [];
    return list.filter((c): c is Record<string, unknown> => !!c && typeof c === 'object');
  } catch {
    return [];
  }
}

/** Asks the platform to read a contact's conversations for contact details. */
export async function extractFromChat(contactId: string): Promise<{ ok: true; answer: PlatformAnswer } | { ok: false; error: string }> {
  const r = await write(`/proc2/contacts?a=ai_extract&id=${q(contactId)}`);
  return r.ok ? r : { ok: false, error: r.error };
}
