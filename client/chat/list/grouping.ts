// E-mail thread grouping: e-mail conversations about the same subject with the
// same recipient (or in the same provider thread) show as one row.

import type { ConversationRow } from '../types';
import { isEmailChannel } from '../../core/stores/channels';
import { rowId, rowTime, subjectOf, text, unreadOf } from './rows';

// A leading run of reply and forward prefixes: "Re:", "FWD:", "Fw :", "Re[2]:", "Fwd[3]:".
const PREFIXES = /^(\s*(re|fwd|fw)\s*(\[\d+\])?\s*:\s*)+/i;

const normalised = new Map<string, string>();
const NORMALISED_LIMIT = 20_000;

/** A subject without reply/forward prefixes and bracketed parts, trimmed and lower-cased. */
export function normaliseSubject(subject: string): string {
  let out = normalised.get(subject);
  if (out === undefined) {
    out = subject.replace(PREFIXES, '').replace(/\[[^\]]*\]/g, '').replace(/\s+/g, ' ').trim().toLowerCase();
    // Lists are grouped again on every change: each subject is worked out once.
    if (normalised.size >= NORMALISED_LIMIT) normalised.clear();
    normalised.set(subject, out);
  }
  return out;
}

/** Who an e-mail conversation is with: `tc`, else `x`, else `n`, trimmed and lower-cased. */
function recipientOf(row: ConversationRow): string {
  return (text(row.tc) || text(row.x) || text(row.n)).trim().toLowerCase();
}

/** The grouping key of an e-mail row. */
export function threadKey(row: ConversationRow): string {
  const subject = normaliseSubject(subjectOf(row));
  const recipient = recipientOf(row);
  if (subject && recipient) return `sub-recip:${subject}|${recipient}`;
  const tid = text(row.tid);
  if (tid) return `tid:${tid}`;
  return `id:${rowId(row)}`;
}

// Each row's key with the fields it came from; worked out again only when one
// changed (lists are grouped again on every change, so no allocation per row).
interface KeyedFrom {
  sub: unknown; subject: unknown; tc: unknown; x: unknown; n: unknown; tid: unknown; id: unknown; key: string;
}
const keys = new WeakMap<object, KeyedFrom>();

function cachedThreadKey(row: ConversationRow): string {
  const hit = keys.get(row);
  if (
    hit && hit.sub === row.sub && hit.subject === row.subject && hit.tc === row.tc && hit.x === row.x &&
    hit.n === row.n && hit.tid === row.tid && hit.id === row.id
  ) {
    return hit.key;
  }
  const key = threadKey(row);
  keys.set(row, { sub: row.sub, subject: row.subject, tc: row.tc, x: row.x, n: row.n, tid: row.tid, id: row.id, key });
  return key;
}

// Channel codes seen so far and whether they are e-mail (codes are few, rows many).
const emailCode = new Map<unknown, boolean>();
function isEmailRow(row: ConversationRow): boolean {
  let yes = emailCode.get(row.c);
  if (yes === undefined) {
    yes = isEmailChannel(row.c);
    if (emailCode.size < 1000) emailCode.set(row.c, yes);
  }
  return yes;
}

/**
 * Merges e-mail rows that share a key. The first row of a key becomes the
 * group (a copy carrying `_constituentIds`); every later row adds its id and
 * unread count, and its time, preview and subject when it is newer. Other rows
 * pass unchanged, in their places. A row alone under its key is passed as it
 * is (its constituents are itself), so long lists copy only merged rows.
 */
export function groupEmailThreads(rows: readonly ConversationRow[]): ConversationRow[] {
  const out: ConversationRow[] = [];
  // key -> position in `out` and whether that entry is already a group copy
  const groups = new Map<string, { at: number; copied: boolean }>();
  for (const row of rows) {
    if (!isEmailRow(row)) {
      out.push(row);
      continue;
    }
    const key = cachedThreadKey(row);
    const entry = groups.get(key);
    if (!entry) {
      groups.set(key, { at: out.length, copied: false });
      out.push(row);
      continue;
    }
    if (!entry.copied) {
      out[entry.at] = { ...out[entry.at], _constituentIds: [rowId(out[entry.at])] };
      entry.copied = true;
    }
    const group = out[entry.at];
    group._constituentIds!.push(rowId(row));
    group.ur = unreadOf(group.ur) + unreadOf(row.ur);
    if (rowTime(row) > rowTime(group)) {
      group.d = row.d;
      group.b = row.b;
      if (row.sub !== undefined) group.sub = row.sub;
      if (row.subject !== undefined) group.subject = row.subject;
    }
  }
  return out;
}

/** The conversation ids a (possibly grouped) row stands for. */
export function constituentIds(row: ConversationRow): string[] {
  const ids = Array.isArray(row._constituentIds) ? row._constituentIds.filter(Boolean) : [];
  return ids.length ? ids : [rowId(row)].filter(Boolean);
}
