// Binding a conversation to its contact record: the contact id, the fixes
// applied to a contact as read, the web-chat lookup, and a page cache with one
// request per key in flight.

import type { ConversationRow } from '../types';
import { rowId, text } from '../list/rows';

export type ContactRec = Record<string, unknown>;
export type FieldDef = Record<string, unknown> & { n?: string; l?: string; t?: string; o?: unknown };

/** The contact id of a conversation: its `x` unless missing or temporary, else "t-" + the conversation id. */
export function contactIdFor(row: ConversationRow): string {
  const x = text(row.x);
  return x && !x.startsWith('t-') ? x : `t-${rowId(row)}`;
}

export const isTemporaryId = (id: string) => !id || id.startsWith('t-');

/** The id a contact record carries: `id`, else `i`, else `_id`. */
export const contactRecordId = (c: ContactRec | null | undefined) => text(c?.id) || text(c?.i) || text(c?._id);

const NOT_NAMES = new Set(['web chat user', 'web chat', 'website visitor', 'visitor', 'signal user', 'unknown', 'contact', 'user']);
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const HEX_ID = /^[0-9a-f]{16,}$/i;
const PHONE = /^[\d\s+\-().]+$/;

/** Whether a conversation name could be a person's name (not an id, address, number or placeholder). */
export function looksLikePersonName(value: unknown): boolean {
  const name = text(value).trim();
  if (name.length < 2 || name.includes('@')) return false;
  if (UUID.test(name) || HEX_ID.test(name)) return false;
  if (PHONE.test(name) && name.replace(/\D/g, '').length >= 7) return false;
  return !NOT_NAMES.has(name.toLowerCase());
}

const PLACEHOLDER_PAIRS = [
  ['web chat', 'user'],
  ['website', 'visitor'],
  ['visitor', ''],
  ['contact', ''],
];

/** First and last names that are empty or a placeholder pair ("Web Chat" / "User", …). */
export function hasPlaceholderName(c: ContactRec): boolean {
  const f = text(c.f).trim().toLowerCase();
  const l = text(c.l).trim().toLowerCase();
  if (!f && !l) return true;
  return PLACEHOLDER_PAIRS.some(([pf, pl]) => f === pf && l === pl);
}

/** A contact with a placeholder name takes the conversation's name when that looks like a person's. */
export function fixContactName(c: ContactRec, conversationName: unknown): ContactRec {
  const name = text(conversationName).trim();
  if (!hasPlaceholderName(c) || !looksLikePersonName(name)) return c;
  const [first, ...rest] = name.split(/\s+/);
  return { ...c, f: first, l: rest.join(' '), n: name };
}

const optionsOf = (def: FieldDef): Array<{ n: string; v: string }> =>
  Array.isArray(def.o) ? (def.o as ContactRec[]).map((o) => ({ n: text(o?.n), v: text(o?.v) })) : [];

const looseName = (s: string) => s.trim().replace(/\./g, '').toLowerCase();

/** Select values that are not option values are mapped to the option with that value as text, else that name. */
export function fixContactOptions(c: ContactRec, fields: readonly FieldDef[]): ContactRec {
  let out = c;
  for (const def of fields) {
    if (def.t !== 's' || !def.n) continue;
    const stored = out[def.n];
    if (stored === undefined || stored === null || stored === '') continue;
    const raw = Array.isArray(def.o) ? (def.o as ContactRec[]) : [];
    if (raw.some((o) => o?.v === stored)) continue;
    const opts = optionsOf(def);
    const k = opts.findIndex((o) => o.v === text(stored));
    const j = k >= 0 ? k : opts.findIndex((o) => looseName(o.n) === looseName(text(stored)));
    if (j >= 0) out = { ...out, [def.n]: raw[j]!.v };
  }
  return out;
}

const hasPhoneDigits = (v: string) => !v.includes('@') && !v.includes('/') && v.replace(/\D/g, '').length >= 7;

/** What a web-chat conversation without a real contact is looked up by: e-mail, else phone, else name. */
export function webchatLookup(row: ConversationRow): { email: string; phone: string; name: string } {
  const tc = text(row.tc).trim();
  const email = tc.includes('@') ? tc : text(row.e).trim();
  const p = text(row.p).trim();
  const phone = hasPhoneDigits(tc) ? tc : hasPhoneDigits(p) ? p : '';
  const n = text(row.n).trim();
  return { email, phone, name: n && n.toLowerCase() !== 'visitor' ? n : '' };
}

export const needsWebchatBinding = (row: ConversationRow) => row.c === 'w' && isTemporaryId(text(row.x));

// ---- the page cache ------------------------------------------------------------------------

export interface ContactCache {
  get(id: string): ContactRec | undefined;
  put(id: string, c: ContactRec): void;
  /** One request per key at a time: a second caller shares the first's answer. */
  load(key: string, fetcher: () => Promise<ContactRec | null>): Promise<ContactRec | null>;
}

export function createContactCache(): ContactCache {
  const cache = new Map<string, ContactRec>();
  const inFlight = new Map<string, Promise<ContactRec | null>>();
  return {
    get: (id) => cache.get(id),
    put: (id, c) => void cache.set(id, c),
    load(key, fetcher) {
      const running = inFlight.get(key);
      if (running) return running;
      const p = fetcher().finally(() => inFlight.delete(key));
      inFlight.set(key, p);
      return p;
    },
  };
}
