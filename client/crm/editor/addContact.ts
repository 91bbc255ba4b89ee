// The add-contact form's rules as plain functions: when a form may be saved,
// the record the create call carries, and the writes that follow it.

import { ownersWithUserFirst } from './owners';

export interface AddForm {
  f: string;
  l: string;
  cp: string;
  e: string;
  p: string;
  p2: string;
  a: string;
  c: string;
  s: string;
  z: string;
  cm: string;
  w: string;
  /** Tag ids. */
  t: string[];
  /** Owner user ids. */
  ow: string[];
}

export const emptyAddForm = (owner: string): AddForm => ({
  f: '', l: '', cp: '', e: '', p: '', p2: '', a: '', c: '', s: '', z: '', cm: '', w: '', t: [], ow: owner ? [owner] : [],
});

const TEXT_KEYS = ['f', 'l', 'cp', 'e', 'p', 'p2', 'a', 'c', 's', 'z', 'cm', 'w'] as const;

/** A form may be saved once it has a name, e-mail, phone or company. */
export const canSave = (form: AddForm) => [form.f, form.l, form.e, form.p, form.cp].some((v) => v.trim() !== '');

/** The create call's record: each field only when filled; the company under `cp` and `o`. */
export function createRecord(form: AddForm, userId: string): Record<string, string | string[]> {
  const out: Record<string, string | string[]> = {};
  for (const k of TEXT_KEYS) {
    const v = form[k].trim();
    if (v) out[k] = v;
  }
  if (out.cp) out.o = out.cp;
  const tags = form.t.filter(Boolean);
  if (tags.length) out.t = tags.join('||');
  const owners = ownersWithUserFirst(form.ow, userId);
  if (owners.length) out.ow = owners;
  return out;
}

/** The single-field writes after a create: tags, owners (comma-joined) and, with a company, `cp` and `o`. */
export function followUpWrites(record: Record<string, string | string[]>): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  if (record.t) out.push(['t', String(record.t)]);
  if (Array.isArray(record.ow) && record.ow.length) out.push(['ow', record.ow.join(',')]);
  if (record.cp) out.push(['cp', String(record.cp)], ['o', String(record.cp)]);
  return out;
}

/** Fills the form's empty fields from a found contact ("details loaded"). */
export function loadDetails(form: AddForm, contact: Record<string, unknown>): AddForm {
  const next = { ...form };
  const pick = (...keys: string[]) => keys.map((k) => contact[k]).find((v) => typeof v === 'string' && v.trim() !== '') as string | undefined;
  for (const k of TEXT_KEYS) {
    if (next[k].trim()) continue;
    const v = k === 'cp' ? pick('cp', 'o', 'company') : k === 'e' ? pick('e', 'email') : k === 'p' ? pick('p', 'phone') : pick(k);
    if (v) next[k] = v.trim();
  }
  return next;
}
