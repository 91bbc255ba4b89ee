// Finding contacts that describe the same person: one pass per criterion
// (e-mail, phone, name and company) with a map from key to contacts, each
// contact in at most one group, the most complete contact first as master.

import type { ContactRecord } from '../contactsStore';
import { contactId, tagIdsOf } from '../list/contactValues';

export type Criterion = 'email' | 'phone' | 'nameCompany';
export type Criteria = Record<Criterion, boolean>;

export const ALL_CRITERIA: Criteria = { email: true, phone: true, nameCompany: true };

export interface DuplicateGroup {
  key: string;
  matchReason: string;
  masterId: string;
  contacts: ContactRecord[];
  merging: boolean;
}

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const filled = (v: unknown) => text(v) !== '';

/** How complete a contact is; the highest in a group is kept. */
export function completeness(c: ContactRecord): number {
  let s = 0;
  if (filled(c.stg) || filled(c.stageId)) s += 10;
  if (Number(c.lv) > 0) s += 5;
  if (filled(c.nt) || filled(c.note)) s += 4;
  if (filled(c.fup)) s += 4;
  if (filled(c.e) || filled(c.email)) s += 3;
  if (filled(c.p) || filled(c.phone)) s += 3;
  if (filled(c.cp) || filled(c.company)) s += 2;
  if (tagIdsOf(c).length > 0) s += 2;
  if (filled(c.cd)) s += 1;
  return s;
}

/** An address as a key: trimmed, lower-case, with "@" ("" otherwise). */
function emailKey(v: unknown): string {
  const e = text(v).toLowerCase();
  return e.includes('@') ? e : '';
}

/** A phone as digits, a leading "1" dropped from 11 digits; "" below 7 digits. */
export function phoneKey(v: unknown): string {
  const t = text(v);
  if (!t) return '';
  let d = t.replace(/\D/g, '');
  if (d.length === 11 && d.startsWith('1')) d = d.slice(1);
  return d.length >= 7 ? d : '';
}

/** Hands on each distinct non-empty key of four, in order (no list made: this runs for every contact). */
function eachDistinct(a: string, b: string, c: string, d: string, add: (k: string) => void): void {
  if (a) add(a);
  if (b && b !== a) add(b);
  if (c && c !== a && c !== b) add(c);
  if (d && d !== a && d !== b && d !== c) add(d);
}

/** Hands on the contact's distinct address keys from e, email, e2 and email2. */
const eachEmailKey = (c: ContactRecord, add: (k: string) => void) => eachDistinct(emailKey(c.e), emailKey(c.email), emailKey(c.e2), emailKey(c.email2), add);
/** Hands on the contact's distinct phone keys from p, phone, p2 and phone2. */
const eachPhoneKey = (c: ContactRecord, add: (k: string) => void) => eachDistinct(phoneKey(c.p), phoneKey(c.phone), phoneKey(c.p2), phoneKey(c.phone2), add);

const collect = (each: (c: ContactRecord, add: (k: string) => void) => void) => (c: ContactRecord): string[] => {
  const keys: string[] = [];
  each(c, (k) => keys.push(k));
  return keys;
};
/** The contact's distinct address keys, as a list (for a look-up of one contact). */
export const emailKeys = collect(eachEmailKey);
/** The contact's distinct phone keys, as a list (for a look-up of one contact). */
export const phoneKeys = collect(eachPhoneKey);

export const nameOf = (c: ContactRecord) => text(c.n) || [text(c.f), text(c.l)].filter(Boolean).join(' ');
export const companyOf = (c: ContactRecord) => text(c.cp) || text(c.company);

/** Name (at least 3 characters) and company (required), lower-case, or "" when either is missing. */
export function nameCompanyKey(c: ContactRecord): string {
  const name = (text(c.n) || text(c.f) + ' ' + text(c.l)).trim().toLowerCase();
  const company = companyOf(c).toLowerCase();
  return name.length >= 3 && company ? name + '__' + company : '';
}

interface Pass {
  criterion: Criterion;
  /** Hands each distinct key of the contact to `add`. */
  eachKey: (c: ContactRecord, add: (k: string) => void) => void;
  group: (key: string, members: ContactRecord[]) => { key: string; matchReason: string };
}

const PASSES: readonly Pass[] = [
  {
    criterion: 'email',
    eachKey: eachEmailKey,
    group: (k) => ({ key: 'email_' + k, matchReason: 'Email' + ': ' + k }),
  },
  {
    criterion: 'phone',
    eachKey: eachPhoneKey,
    group: (k, m) => ({ key: 'phone_' + k, matchReason: 'Phone' + ': ' + (text(m[0].p) || text(m[0].phone) || k) }),
  },
  {
    criterion: 'nameCompany',
    eachKey: (c, add) => {
      const k = nameCompanyKey(c);
      if (k) add(k);
    },
    group: (_k, m) => ({ key: 'nc_' + contactId(m[0]), matchReason: 'Name & Company' + ': ' + nameOf(m[0]) + ' (' + companyOf(m[0]) + ')' }),
  },
];

/** Orders a group's contacts by descending completeness (stable) and names the first its master. */
export function orderGroup(contacts: ContactRecord[]): ContactRecord[] {
  return contacts
    .map((c, n) => ({ c, n, s: completeness(c) }))
    .sort((a, b) => b.s - a.s || a.n - b.n)
    .map((x) => x.c);
}

/** Contacts (or keys) handled between two looks at the clock. */
const CHECK_EVERY = 256;

/** Milliseconds of work the sliced scan does before it lets the page breathe. */
const SLICE_MS = 12;

/**
 * One criterion over the contacts not yet grouped: every key shared by two or
 * more of them forms a group, and its contacts are marked as grouped. Yields
 * every few hundred items so a caller can see whether it is time to pause.
 */
function* runPass(pass: Pass, contacts: readonly ContactRecord[], grouped: Set<ContactRecord>, out: DuplicateGroup[]): Generator<void> {
  const index = new Map<string, ContactRecord[]>();
  let current: ContactRecord = {};
  const add = (k: string) => {
    const list = index.get(k);
    if (list) list.push(current);
    else index.set(k, [current]);
  };
  let n = 0;
  for (const c of contacts) {
    if (++n % CHECK_EVERY === 0) yield;
    if (grouped.has(c)) continue;
    current = c;
    pass.eachKey(c, add);
  }
  for (const [k, list] of index) {
    if (++n % CHECK_EVERY === 0) yield;
    if (list.length < 2) continue;
    // A contact may sit under two keys: an earlier group of this pass took it already.
    const members = list.filter((c) => !grouped.has(c));
    if (members.length < 2) continue;
    for (const c of members) grouped.add(c);
    const ordered = orderGroup(members);
    out.push({ ...pass.group(k, members), masterId: contactId(ordered[0]), contacts: ordered, merging: false });
  }
}

function* scanSteps(contacts: readonly ContactRecord[], criteria: Criteria, out: DuplicateGroup[]): Generator<void> {
  const valid = contacts.filter((c) => !!c && typeof c === 'object' && !!contactId(c));
  yield;
  const grouped = new Set<ContactRecord>();
  for (const pass of PASSES) if (criteria[pass.criterion]) yield* runPass(pass, valid, grouped, out);
}

/** Every duplicate group of the contacts under the chosen criteria. */
export function findDuplicates(contacts: readonly ContactRecord[], criteria: Criteria = ALL_CRITERIA): DuplicateGroup[] {
  const out: DuplicateGroup[] = [];
  for (const _ of scanSteps(contacts, criteria, out)) {
    /* run to the end */
  }
  return out;
}

/**
 * The same groups computed in slices of about `SLICE_MS` of work, pausing on
 * `yieldNow` between them so the page stays responsive. Slices are measured on
 * the clock rather than counted: a fixed count of contacts is too long a task
 * on a slow machine and needlessly many pauses (each one a timer's delay) on a
 * fast one.
 */
export async function findDuplicatesSliced(
  contacts: readonly ContactRecord[],
  criteria: Criteria = ALL_CRITERIA,
  yieldNow: () => Promise<void> = () => new Promise((r) => setTimeout(r, 0)),
  clock: () => number = () => performance.now(),
): Promise<DuplicateGroup[]> {
  const out: DuplicateGroup[] = [];
  let sliceStart = clock();
  for (const _ of scanSteps(contacts, criteria, out)) {
    if (clock() - sliceStart < SLICE_MS) continue;
    await yieldNow();
    sliceStart = clock();
  }
  return out;
}

export interface ScanSummary {
  scanned: number;
  groups: number;
  redundant: number;
}

export const summaryOf = (scanned: number, groups: readonly DuplicateGroup[]): ScanSummary => ({
  scanned,
  groups: groups.length,
  redundant: groups.reduce((n, g) => n + g.contacts.length - 1, 0),
});

/** The group with another contact as master (moved first). */
export function withMaster(g: DuplicateGroup, id: string): DuplicateGroup {
  const k = g.contacts.findIndex((c) => contactId(c) === id);
  if (k < 0) return g;
  const contacts = [g.contacts[k], ...g.contacts.filter((_, n) => n !== k)];
  return { ...g, masterId: id, contacts };
}

/** The merge pairs of a group: {p: master, s: duplicate} for every other contact. */
export function mergePairs(g: DuplicateGroup): Array<{ p: string; s: string }> {
  return g.contacts.map(contactId).filter((id) => id && id !== g.masterId).map((s) => ({ p: g.masterId, s }));
}
