// The conversation side panel's platform calls. Writes report whether the
// platform accepted them; reads give null (or '') when nothing usable came back.

import { send, type Outcome } from '../../crm/journal/requests';
import type { ContactRec, FieldDef } from './binding';

const q = encodeURIComponent;
const JSON_ACCEPT = { Accept: 'application/json' };

async function getJson(path: string): Promise<unknown> {
  const res = await fetch(path, { headers: JSON_ACCEPT });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  const body = await res.text();
  if (!body.trim()) return null;
  try {
    return JSON.parse(body) as unknown;
  } catch {
    return null;
  }
}

const isRecord = (v: unknown): v is ContactRec => !!v && typeof v === 'object' && !Array.isArray(v);

/** The conversation's contact; null for an empty answer. */
export async function getContact(chatId: string, contactId: string, handle: string): Promise<ContactRec | null> {
  let path = `/proc2/chat?a=getcontact&chatid=${q(chatId)}`;
  if (contactId) path += `&crmid=${q(contactId)}`;
  path += `&tc=${q(handle)}`;
  const a = await getJson(path);
  if (!isRecord(a) || a.ok === false) return null;
  const c = isRecord(a.contact) ? a.contact : a;
  const { ok: _ok, ...rest } = c;
  if (!Object.keys(rest).length) return null;
  const id = [rest.id, rest.i, rest._id].find((v) => typeof v === 'string' && v);
  return id ? { ...rest, id } : rest;
}

/** The single-result contact search: the id of the contact found, or ''. */
export async function findContact(term: string): Promise<string> {
  try {
    const a = await getJson(`/proc2/contacts?q=${q(term)}&r=1`);
    const first = Array.isArray(a) ? a[0] : null;
    if (!isRecord(first)) return '';
    return String(first.i ?? first.id ?? '');
  } catch {
    return '';
  }
}

/** Creates a web-chat contact (form post); its id or ''. */
export async function createWebchatContact(fields: { n: string; e: string; p: string }): Promise<string> {
  const body = new URLSearchParams({ n: fields.n || 'Webchat Visitor', e: fields.e, p: fields.p, t: 'Webchat' });
  const r = await send('/proc2/contacts?a=create', { method: 'POST', body });
  if (!r.ok) return '';
  return String(r.answer.id ?? r.answer.i ?? '');
}

/** The field definitions as a list and the keys the panel shows. */
export async function readFieldDefs(): Promise<{ fields: FieldDef[]; mini: string[] }> {
  const a = await getJson('/proc2/contacts?a=cfr');
  if (!isRecord(a)) return { fields: [], mini: [] };
  const input = a.input;
  const fields: FieldDef[] = Array.isArray(input)
    ? (input.filter(isRecord) as FieldDef[])
    : isRecord(input)
      ? Object.entries(input).filter(([, d]) => isRecord(d)).map(([k, d]) => ({ n: k, ...(d as FieldDef) }))
      : [];
  // `mini` names the shown fields by their place in `input` (or, from older forms, by key).
  const mini = Array.isArray(a.mini)
    ? a.mini.map((m) => (typeof m === 'number' ? String(fields[m]?.n ?? '') : String(m))).filter(Boolean)
    : [];
  return { fields, mini };
}

/** Adds the panel contact to the contacts of the organisation, tied to the conversation. */
export async function addToContacts(chatId: string, contact: ContactRec): Promise<ContactRec | null> {
  const r = await send(`/proc2/contacts?a=nc&h=${q(chatId)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(contact),
  });
  if (!r.ok || !isRecord(r.answer.nc)) return null;
  const nc = r.answer.nc;
  return { ...nc, id: String(nc.i ?? nc.id ?? '') };
}

export const setStatus = (chatId: string, ds: 1 | 4): Promise<Outcome> => send(`/proc2/chat?a=dsup&c=${q(chatId)}&ds=${ds}`);
export const deleteConversation = (chatId: string): Promise<Outcome> => send(`/proc2/chat?a=dc&c=${q(chatId)}`);
export const saveVisibility = (chatId: string, gr: readonly string[]): Promise<Outcome> =>
  send(`/proc2/chat?a=ugr&c=${q(chatId)}&gr=${gr.map(q).join(',')}`);
