// Reading ConversationRow fields. Every field is optional and the platform is
// loose about types (numbers as text, one inbox id or a list of them), so each
// reader tolerates anything and falls back to the field's neutral meaning.

import type { ConversationRow } from '../types';

/** Platform times above this are milliseconds, below it Unix seconds. */
export const MILLISECONDS_ABOVE = 100_000_000_000;

/** Unix seconds of a platform time (seconds, milliseconds, or either as text); 0 when missing. */
export function toSeconds(value: unknown): number {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  if (typeof n !== 'number' || !Number.isFinite(n) || n <= 0) return 0;
  return n > MILLISECONDS_ABOVE ? n / 1000 : n;
}

/** Last activity of a row in Unix seconds. */
export const rowTime = (row: ConversationRow): number => toSeconds(row.d);

/** The row's id: `id`, else `_id`, else `i`; '' when it has none. */
export function rowId(row: { id?: unknown; _id?: unknown; i?: unknown } | null | undefined): string {
  if (!row) return '';
  for (const value of [row.id, row._id, row.i]) {
    if ((typeof value === 'string' && value !== '') || typeof value === 'number') return String(value);
  }
  return '';
}

/**
 * Unread messages of a row: a positive number as it is, a numeric text as its
 * number, any other truthy value as 1, everything else 0.
 */
export function unreadOf(ur: unknown): number {
  if (typeof ur === 'number') return Number.isFinite(ur) && ur > 0 ? ur : 0;
  if (typeof ur === 'string' && /^\s*-?\d+(\.\d+)?\s*$/.test(ur)) return Math.max(0, Number(ur));
  return ur ? 1 : 0;
}

export const DISPOSITION = { open: 1, pending: 2, ignored: 3, closed: 4, doNotCall: 99, all: 0 } as const;

/** Disposition of a row: the text status "Closed" counts as closed; a missing `ds` as open. */
export function dispositionOf(row: ConversationRow): number {
  if (typeof row.status === 'string' && row.status.trim().toLowerCase() === 'closed') return DISPOSITION.closed;
  const ds = typeof row.ds === 'string' ? Number(row.ds) : row.ds;
  return typeof ds === 'number' && Number.isFinite(ds) ? ds : DISPOSITION.open;
}

/** Inbox ids of a row's `g` (one id or a list). */
export function inboxIdsOf(row: ConversationRow): string[] {
  const g = row.g;
  if (Array.isArray(g)) return g.filter((v) => v !== null && v !== undefined && v !== '').map(String);
  return g === undefined || g === null || g === '' ? [] : [String(g)];
}

/** The row's visibility list `gr` as ids ([] when it is not a list). */
export function visibilityOf(row: ConversationRow): string[] {
  return Array.isArray(row.gr) ? row.gr.map(String) : [];
}

/** Tag ids of a row (`tags`, else `t`, lists only). */
export function tagsOf(row: ConversationRow): string[] {
  if (Array.isArray(row.tags)) return row.tags.map(String);
  if (Array.isArray(row.t)) return row.t.map(String);
  return [];
}

/** E-mail subject of a row. */
export function subjectOf(row: ConversationRow): string {
  const s = row.sub ?? row.subject;
  return typeof s === 'string' ? s : '';
}

export const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

// ---- ids --------------------------------------------------------------------

const PLATFORM_ID = /^[0-9a-f]{24}$/i;
const CLIENT_CHAT_ID = /^(ch|gm|sig|rcs)-/;

/** A platform conversation id: 24 hexadecimal characters. */
export const isPlatformId = (id: unknown): id is string => typeof id === 'string' && PLATFORM_ID.test(id);

/** Ids that can be opened: platform ids and the temporary ids of conversations the client started. */
export const isSelectableId = (id: unknown): id is string =>
  typeof id === 'string' && (PLATFORM_ID.test(id) || CLIENT_CHAT_ID.test(id));

// ---- percent decoding ---------------------------------------------------------

/**
 * Decodes a percent-encoded preview. A "%" that does not start an escape is
 * taken literally; when the text still does not decode (a broken UTF-8
 * sequence), plain URI decoding is tried, and failing that the text stays as it is.
 */
export function percentDecode(value: string): string {
  if (!value.includes('%')) return value;
  try {
    return decodeURIComponent(value.replace(/%(?![0-9a-fA-F]{2})/g, '%25'));
  } catch {
    try {
      return decodeURI(value);
    } catch {
      return value;
    }
  }
}

// Rows whose preview has already been decoded: decoding twice would turn a
// literal "%41" a customer typed into "A".
const decoded = new WeakSet<object>();

/** Decodes the row's preview once (in place) and returns the row. */
export function decodeRow<T extends ConversationRow>(row: T): T {
  // Only a preview with "%" needs decoding, and only those rows are remembered.
  if (typeof row.b !== 'string' || !row.b.includes('%') || decoded.has(row)) return row;
  row.b = percentDecode(row.b);
  decoded.add(row);
  return row;
}

/** Rows of a list answer: a bare list, or an object whose `result` is one; objects only. */
export function rowsOfAnswer(answer: unknown): ConversationRow[] {
  const list = Array.isArray(answer)
    ? answer
    : answer && typeof answer === 'object' && Array.isArray((answer as { result?: unknown }).result)
      ? (answer as { result: unknown[] }).result
      : [];
  return list.filter((r): r is ConversationRow => !!r && typeof r === 'object' && !Array.isArray(r));
}

// ---- contacts -----------------------------------------------------------------

export const digitsOf = (v: unknown): string => text(v).replace(/\D/g, '');

/**
 * Whether two phone numbers name the same line: equal digits, or one ends with
 * the other (a stored number with or without its country code), for numbers of
 * at least 7 digits.
 */
export function samePhone(a: unknown, b: unknown): boolean {
  const x = digitsOf(a);
  const y = digitsOf(b);
  if (x.length < 7 || y.length < 7) return false;
  return x === y || x.endsWith(y) || y.endsWith(x);
}

export interface ContactRef {
  contactId?: string;
  phone?: string;
  email?: string;
}

/** Whether a row belongs to a contact: by contact id, phone digits or e-mail. */
export function matchesContact(row: ConversationRow, who: ContactRef): boolean {
  if (who.contactId && row.x === who.contactId) return true;
  if (who.phone && samePhone(row.tc, who.phone)) return true;
  const email = who.email?.trim().toLowerCase();
  return !!email && text(row.tc).trim().toLowerCase() === email;
}

/** Newest first by last activity (stable for equal times). */
export const byRecent = (a: ConversationRow, b: ConversationRow): number => rowTime(b) - rowTime(a);

/**
 * The `count` newest rows, newest first, in the order a stable sort by
 * `byRecent` gives, without sorting the whole list (lists run to thousands
 * of rows, and only their head is kept on the device).
 */
export function newestRows(rows: readonly ConversationRow[], count: number): ConversationRow[] {
  const best: ConversationRow[] = [];
  const times: number[] = [];
  for (const row of rows) {
    const t = rowTime(row);
    if (best.length >= count && t <= times[times.length - 1]) continue;
    // after every row at least as new: equal times keep their order
    let lo = 0;
    let hi = times.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (times[mid] >= t) lo = mid + 1;
      else hi = mid;
    }
    best.splice(lo, 0, row);
    times.splice(lo, 0, t);
    if (best.length > count) {
      best.pop();
      times.pop();
    }
  }
  return best;
}
