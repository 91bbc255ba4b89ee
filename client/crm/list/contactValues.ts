// Contact fields the platform stores in several forms, read into one form:
// tags, owners, do-not-contact, date added, phone and e-mail.

import type { ContactRecord } from '../contactsStore';

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The contact's id: `id`, else `i`, else `_id`, as text ("" when none). */
export function contactId(c: ContactRecord): string {
  const v = present(c.id) ? c.id : present(c.i) ? c.i : c._id;
  return present(v) ? String(v) : '';
}

/** One tag entry as text: objects give `i`, `id` or `n`. */
function tagText(x: unknown): string {
  if (x && typeof x === 'object') {
    const o = x as Record<string, unknown>;
    const v = present(o.i) ? o.i : present(o.id) ? o.id : o.n;
    return present(v) ? String(v).trim() : '';
  }
  return present(x) ? String(x).trim() : '';
}

/**
 * Tag ids of a contact from `t` (else `tags`): a list, text joined by "||",
 * an object's values, or one value; compared as text.
 */
export function tagIdsOf(c: ContactRecord): string[] {
  const v = present(c.t) ? c.t : c.tags;
  let list: unknown[];
  if (Array.isArray(v)) list = v;
  else if (typeof v === 'string') list = v.split('||');
  else if (v && typeof v === 'object') list = Object.values(v as Record<string, unknown>);
  else if (present(v)) list = [v];
  else list = [];
  const out: string[] = [];
  for (const x of list) {
    const t = tagText(x);
    if (t && !out.includes(t)) out.push(t);
  }
  return out;
}

/** Owner ids from a list, a JSON list text, or text split on commas or vertical bars. */
export function ownerIdsOf(v: unknown): string[] {
  if (Array.isArray(v)) return v.map((x) => String(x ?? '').trim()).filter(Boolean);
  if (typeof v === 'number') return [String(v)];
  if (typeof v !== 'string') return [];
  const text = v.trim();
  if (text.startsWith('[')) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) return parsed.map((x) => String(x ?? '').trim()).filter(Boolean);
    } catch {
      /* broken JSON such as "[u1": read it as separated text below */
    }
  }
  return text
    .split(/[,|]/)
    .map((x) => x.replace(/[[\]"']/g, '').trim())
    .filter(Boolean);
}

/** Do not contact: `dnc` 1, "1" or true, or state `ds` 99. */
export function isDnc(c: ContactRecord): boolean {
  const d = c.dnc;
  return d === 1 || d === '1' || d === true || Number(c.ds) === 99;
}

/** Date added in Unix seconds from `da`, else `cd`, else `created_at`; values of 10 000 000 000 or more are milliseconds. */
export function addedSeconds(c: ContactRecord): number | null {
  const raw = present(c.da) ? c.da : present(c.cd) ? c.cd : c.created_at;
  if (!present(raw)) return null;
  const n = typeof raw === 'number' ? raw : Number(raw);
  if (!Number.isFinite(n) || n <= 0) return null;
  return n < 10_000_000_000 ? n : n / 1000;
}

const trimmed = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** Phone: trimmed `p`, else `p2`, else `phone`. */
export function phoneOf(c: ContactRecord): string {
  return trimmed(c.p) || trimmed(c.p2) || trimmed(c.phone);
}

/** E-mail: trimmed `e`, else `email`. */
export function emailOf(c: ContactRecord): string {
  return trimmed(c.e) || trimmed(c.email);
}

const IMAGE_FILE = /\.(jpe?g|png|gif|webp|svg)$/i;

/**
 * The number the call tool dials: `p` when it is text without "/", "\" or
 * "@" and not an image file name; else `phone`, `p2` or `mobile`; "" for none.
 */
export function callNumberOf(c: ContactRecord): string {
  const p = c.p;
  if (typeof p === 'string' && p.trim() && !/[/\\@]/.test(p) && !IMAGE_FILE.test(p.trim())) return p.trim();
  for (const k of ['phone', 'p2', 'mobile']) {
    const v = trimmed(c[k]);
    if (v) return v;
  }
  return '';
}

/** Name for the list and links: `n` (unless "No name"/"Untitled"), first and last name, company, e-mail, phone. */
export function listName(c: ContactRecord): string {
  const n = trimmed(c.n);
  if (n && n !== 'No name' && n !== 'Untitled') return n;
  const fl = `${trimmed(c.f)} ${trimmed(c.l)}`.trim();
  return fl || trimmed(c.cp) || trimmed(c.company) || emailOf(c) || phoneOf(c) || n;
}
