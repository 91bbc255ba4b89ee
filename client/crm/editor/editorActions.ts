// The editor's header actions as plain functions: the recent channel shown on
// its Chat button, and the changes the assistant's normalisation proposes.

import type { ContactForm } from './contactForm';

export interface RecentChannel {
  code: string;
  name: string;
  icon: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const time = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/**
 * The channel to reach a contact on: the kind of its newest recent
 * conversation; else SMS when it has a phone, Email when it has an e-mail.
 */
export function recentChannel(
  conversations: readonly Record<string, unknown>[],
  form: Record<string, unknown>,
  describe: (code: string) => { name: string; icon: string },
): RecentChannel | null {
  const newest = [...conversations].filter((c) => text(c.c)).sort((a, b) => time(b.d) - time(a.d))[0];
  if (newest) {
    const code = text(newest.c).toLowerCase();
    return { code, ...describe(code) };
  }
  if (text(form.p) || text(form.p2)) return { code: 'tw', name: 'SMS', icon: 'phone_android' };
  if (text(form.e)) return { code: 'gm', name: 'Email', icon: 'mail' };
  return null;
}

// The assistant's contact keys and the form's.
const AI_KEYS: Array<[string, string]> = [['fn', 'f'], ['ln', 'l'], ['p', 'p'], ['e', 'e'], ['a', 'a'], ['c', 'c'], ['s', 's'], ['z', 'z']];

/** The contact as the normalisation action takes it. */
export function normalizeInput(form: ContactForm): Record<string, string> {
  return Object.fromEntries(AI_KEYS.map(([ai, key]) => [ai, text(form[key])]));
}

/** The form fields to set from the answer's `normalized` map: non-empty values that differ. */
export function normalizedChanges(form: ContactForm, answer: Record<string, unknown> | null | undefined): Array<[string, string]> {
  const map = answer?.normalized;
  if (!map || typeof map !== 'object') return [];
  const out: Array<[string, string]> = [];
  for (const [ai, raw] of Object.entries(map as Record<string, unknown>)) {
    const key = AI_KEYS.find(([k]) => k === ai)?.[1] ?? ai;
    const value = text(raw);
    if (value && value !== text(form[key])) out.push([key, value]);
  }
  return out;
}
