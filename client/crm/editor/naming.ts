// How a contact is named and recognised: its display name and initials, the
// rows of the search call, and the duplicate lookup of the add-contact form.
// Phones are compared as plain digit strings on purpose: a stored number is a
// duplicate when its digits match, whether or not a phone library would call
// either of them valid.

import type { ContactRecord } from '../contactsStore';

const NO_NAMES = new Set(['No name', 'Untitled']);

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** The name shown for a contact, never empty. */
export function getContactDisplayName(c: Record<string, unknown> | null | undefined): string {
  if (!c) return 'Contact';
  const n = text(c.n);
  if (n && !NO_NAMES.has(n)) return n;
  const full = `${text(c.f)} ${text(c.l)}`.trim();
  if (full) return full;
  for (const key of ['contact', 'cp', 'company', 'e', 'p']) {
    const v = text(c[key]);
    if (v) return v;
  }
  return 'Contact';
}

/** Avatar initials: first letters of the first two words, else the first two letters; "C" when empty. */
export function contactInitials(name: unknown): string {
  const words = text(name).split(/\s+/).filter(Boolean);
  if (words.length === 0) return 'C';
  if (words.length >= 2) return (words[0][0] + words[1][0]).toUpperCase();
  return words[0].slice(0, 2).toUpperCase();
}

/** A row of the search call as the pages list it. */
export interface SearchContact {
  id: string;
  n: string;
  p: string;
  e: string;
  d: string;
  d2: string;
}

/**
 * Maps a search answer row ({i, l, d, d2}). `d2` holds a label and a value
 * separated by two or more spaces; its value is the e-mail when it has an "@",
 * else the phone. Failing that, `d` without a "label:" prefix is used.
 */
export function mapSearchRow(row: Record<string, unknown>): SearchContact {
  const d = text(row.d);
  const d2 = text(row.d2);
  let p = text(row.p);
  let e = text(row.e);
  const second = d2.split(/\s{2,}/)[1]?.trim() ?? '';
  if (second) {
    if (second.includes('@')) e = e || second;
    else p = p || second;
  }
  if (!p && !e && d) {
    const value = d.replace(/^[^:]*:\s*/, '').trim();
    if (value.includes('@')) e = value;
    else if (/\d/.test(value)) p = value;
  }
  return { id: text(row.i), n: text(row.l) || d || 'No name', p, e, d, d2 };
}

/** Digits of a phone with the leading "1" of an 11-digit number dropped. */
export function phoneKey(value: unknown): string {
  const digits = text(value).replace(/\D/g, '');
  return digits.length === 11 && digits.startsWith('1') ? digits.slice(1) : digits;
}

export interface ContactMatch {
  contact: ContactRecord;
  reason: 'phone' | 'email';
  name: string;
}

const PHONE_KEYS = ['p', 'phone', 'p2', 'phone2', 'mobile', 'cell'];
const MIN_PHONE_DIGITS = 7;

/** Contacts that look like the one being typed, by phone digits or e-mail; each once. */
export function findMatchingContacts(phone: unknown, email: unknown, contacts: readonly ContactRecord[]): ContactMatch[] {
  const wantPhone = phoneKey(phone);
  const usePhone = wantPhone.length >= MIN_PHONE_DIGITS;
  const wantEmail = text(email).toLowerCase();
  const useEmail = wantEmail.length >= 4 && /[@.]/.test(wantEmail);
  // A typed address counts as a prefix only once its domain has begun.
  const at = wantEmail.indexOf('@');
  const asPrefix = at >= 0 && wantEmail.length - at - 1 >= 2;
  if (!usePhone && !useEmail) return [];

  const out: ContactMatch[] = [];
  const seen = new Set<string>();
  for (const c of contacts) {
    if (!c || typeof c !== 'object') continue;
    const id = text(c.id ?? c.i ?? c._id);
    if (id && seen.has(id)) continue;
    const d2Words = text(c.d2).split(/\s+/).filter(Boolean);
    let reason: ContactMatch['reason'] | null = null;
    if (usePhone) {
      const phones = PHONE_KEYS.map((k) => c[k]);
      if (!text(c.d2).includes('@')) phones.push(c.d2);
      const hit = phones.some((v) => {
        const k = phoneKey(v);
        return k.length >= MIN_PHONE_DIGITS && (k === wantPhone || k.endsWith(wantPhone) || wantPhone.endsWith(k));
      });
      if (hit) reason = 'phone';
    }
    if (!reason && useEmail) {
      const emails = [c.e, c.email, ...d2Words.filter((w) => w.includes('@'))].map((v) => text(v).toLowerCase()).filter(Boolean);
      if (emails.some((v) => v === wantEmail || (asPrefix && v.startsWith(wantEmail)))) reason = 'email';
    }
    if (!reason) continue;
    if (id) seen.add(id);
    out.push({ contact: c, reason, name: getContactDisplayName(c) });
  }
  return out;
}
