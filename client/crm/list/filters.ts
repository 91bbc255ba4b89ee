// The contact list's five filters, in order: tags, reachability, compliance,
// date added, owners. A loaded contact is read once into a `PreparedContact`
// (its tags, owners, DNC state, date and reachability), so a filter pass over
// tens of thousands of contacts only compares ready values.

import type { ContactRecord } from '../contactsStore';
import { addedSeconds, contactId, emailOf, isDnc, listName, ownerIdsOf, phoneOf, tagIdsOf } from './contactValues';

export type TagMode = 'any' | 'all';
export type Reachability = 'all' | 'has_phone' | 'has_email' | 'has_both' | 'missing_phone' | 'missing_email';
export type Compliance = 'all' | 'exclude_dnc' | 'only_dnc';
export type AddedRange = 'all' | 'today' | '7d' | '30d' | '90d';

export interface ContactFilters {
  tags: string[];
  tagMode: TagMode;
  untagged: boolean;
  reach: Reachability;
  compliance: Compliance;
  added: AddedRange;
  /** "mine", "unassigned", "all" or a teammate's id. */
  owner: string;
}

export interface PreparedContact {
  /** The row the grid shows: the record, with `id` and a readable `n` filled in when missing. */
  row: ContactRecord & { id: string };
  tags: Set<string>;
  owners: string[];
  dnc: boolean;
  added: number | null;
  hasPhone: boolean;
  hasEmail: boolean;
}

export interface FilterContext {
  userId: string;
  /** The user may see only the contacts they own. */
  ownOnly: boolean;
  now: Date;
}

const cache = new WeakMap<object, PreparedContact>();

/** Reads a contact's stored forms once; the same record object is never read twice. */
export function prepareContact(c: ContactRecord): PreparedContact {
  const seen = cache.get(c);
  if (seen) return seen;
  const id = contactId(c);
  const name = listName(c);
  const row = (c.id === id && c.n === name ? c : { ...c, id, n: name }) as PreparedContact['row'];
  const p: PreparedContact = {
    row,
    tags: new Set(tagIdsOf(c)),
    owners: ownerIdsOf(c.ow),
    dnc: isDnc(c),
    added: addedSeconds(c),
    hasPhone: phoneOf(c) !== '',
    hasEmail: emailOf(c) !== '',
  };
  cache.set(c, p);
  return p;
}

export function defaultFilters(ownerStart: 'mine' | 'all' = 'all'): ContactFilters {
  return { tags: [], tagMode: 'any', untagged: false, reach: 'all', compliance: 'all', added: 'all', owner: ownerStart };
}

/** The owner filter a user starts with: "mine" in sales mode or when restricted, else "all". */
export function ownerStartFor(salesMode: boolean, ownOnly: boolean): 'mine' | 'all' {
  return salesMode || ownOnly ? 'mine' : 'all';
}

/** "Clear All": every filter back to its default, the owner filter to "all" unless restricted. */
export function clearedFilters(ownOnly: boolean): ContactFilters {
  return defaultFilters(ownOnly ? 'mine' : 'all');
}

/** How many filters are active (the owner filter counts only for an unrestricted user not on "all"). */
export function activeFilterCount(f: ContactFilters, ownOnly: boolean): number {
  let n = 0;
  if (f.untagged || f.tags.length > 0) n++;
  if (f.reach !== 'all') n++;
  if (f.compliance !== 'all') n++;
  if (f.added !== 'all') n++;
  if (!ownOnly && f.owner !== 'all') n++;
  return n;
}

const DAY = 86400;

/** The earliest date added (Unix seconds) the range keeps; null for all time. */
export function addedSince(range: AddedRange, now: Date): number | null {
  if (range === 'all') return null;
  if (range === 'today') {
    const midnight = new Date(now);
    midnight.setHours(0, 0, 0, 0);
    return midnight.getTime() / 1000;
  }
  const days = range === '7d' ? 7 : range === '30d' ? 30 : 90;
  return now.getTime() / 1000 - days * DAY;
}

function reachable(p: PreparedContact, r: Reachability): boolean {
  switch (r) {
    case 'has_phone':
      return p.hasPhone;
    case 'has_email':
      return p.hasEmail;
    case 'has_both':
      return p.hasPhone && p.hasEmail;
    case 'missing_phone':
      return !p.hasPhone;
    case 'missing_email':
      return !p.hasEmail;
    default:
      return true;
  }
}

/**
 * The rows that pass every filter, in the order given. This runs over every
 * loaded contact on each filter change, so the loop tests plain flags first
 * and calls no function per contact for the tag test.
 */
export function filterContacts(list: readonly PreparedContact[], f: ContactFilters, ctx: FilterContext): ContactRecord[] {
  const selected = f.untagged ? [] : f.tags.map(String);
  const tagCount = selected.length;
  const allTags = f.tagMode === 'all';
  const untagged = f.untagged;
  const since = addedSince(f.added, ctx.now);
  const owner = ctx.ownOnly ? 'mine' : f.owner;
  const ownerId = owner === 'mine' ? ctx.userId : owner;
  const anyOwner = owner === 'all';
  const unassigned = owner === 'unassigned';
  const reach = f.reach;
  const hideDnc = f.compliance === 'exclude_dnc';
  const onlyDnc = f.compliance === 'only_dnc';
  const out: ContactRecord[] = [];
  for (let i = 0; i < list.length; i++) {
    const p = list[i];
    if (hideDnc && p.dnc) continue;
    if (onlyDnc && !p.dnc) continue;
    if (untagged) {
      if (p.tags.size > 0) continue;
    } else if (tagCount > 0) {
      let ok = allTags;
      for (let t = 0; t < tagCount; t++) {
        if (p.tags.has(selected[t]) !== allTags) {
          ok = !allTags;
          break;
        }
      }
      if (!ok) continue;
    }
    if (reach !== 'all' && !reachable(p, reach)) continue;
    if (since !== null && (p.added === null || p.added < since)) continue;
    if (!anyOwner) {
      if (unassigned) {
        if (p.owners.length > 0) continue;
      } else if (!p.owners.includes(ownerId)) continue;
    }
    out.push(p.row);
  }
  return out;
}
