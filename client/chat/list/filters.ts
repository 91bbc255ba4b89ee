// The visible conversation list: server search, text filter, status, inboxes,
// unread, channels, assignee, 24-hour window and tags, then e-mail grouping and
// ordering. Plain functions over the loaded rows and the filter state.

import type { ConversationRow } from '../types';
import { isMetaChannel } from '../../core/stores/channels';
import { inSelectedFamilies } from './families';
import { groupEmailThreads } from './grouping';
import { isPartialSelection, type InboxOption } from './inboxes';
import {
  DISPOSITION,
  decodeRow,
  dispositionOf,
  inboxIdsOf,
  rowId,
  rowTime,
  subjectOf,
  tagsOf,
  text,
  toSeconds,
  unreadOf,
  visibilityOf,
} from './rows';
import { classifyRow, urgencyRank } from './urgency';

export type SearchType = 'Chats' | 'contacts';
export type WindowFilter = 'all' | 'expiring' | 'active' | 'expired';
export type SortOrder = 'recent' | 'urgency';

export interface FilterState {
  /** 1 open, 2 pending, 3 ignored, 4 closed, 99 do not call, 0 all. */
  disposition: number;
  inboxes: string[];
  unreadOnly: boolean;
  /** Channel filter family ids ("sms", "gm", …). */
  channels: string[];
  /** "all", "me", "unassigned" or a user id. */
  assignee: string;
  window: WindowFilter;
  tags: string[];
  searchTerm: string;
  searchType: SearchType;
  /** The server's answer to the current search (rows, or contacts naming conversations). */
  searchResults: Record<string, unknown>[];
  sort: SortOrder;
}

export function defaultFilters(): FilterState {
  return {
    disposition: DISPOSITION.open,
    inboxes: [],
    unreadOnly: false,
    channels: [],
    assignee: 'all',
    window: 'all',
    tags: [],
    searchTerm: '',
    searchType: 'Chats',
    searchResults: [],
    sort: 'recent',
  };
}

export interface ListContext {
  /** The conversation shown: it stays visible whatever the status and inbox filters say. */
  selectedId: string;
  userId: string;
  inboxes: readonly InboxOption[];
  /** Unix seconds; the 24-hour window is measured against it. */
  now: number;
}

// ---- 24-hour messaging window ---------------------------------------------------

export const WINDOW_SECONDS = 86_400;
export const EXPIRING_SECONDS = 7_200;

export interface WindowStatus {
  open: boolean;
  /** Seconds left (0 when closed). */
  remaining: number;
  /** Unix seconds the window opened, 0 when unknown. */
  start: number;
}

/** The response window of a conversation: it opens at the customer's last message (else the last activity) for 24 hours. */
export function messagingWindow(row: ConversationRow, now: number): WindowStatus {
  const start = toSeconds(row.last_customer_msg_at) || toSeconds(row.d);
  if (!start) return { open: false, remaining: 0, start: 0 };
  const remaining = start + WINDOW_SECONDS - now;
  return remaining > 0 ? { open: true, remaining, start } : { open: false, remaining: 0, start };
}

function inWindowBucket(row: ConversationRow, bucket: WindowFilter, now: number): boolean {
  if (!isMetaChannel(row.c)) return false;
  const w = messagingWindow(row, now);
  if (bucket === 'expiring') return w.open && w.remaining <= EXPIRING_SECONDS;
  if (bucket === 'active') return w.open;
  return !w.open;
}

// ---- single filters -------------------------------------------------------------------

function matchesTerm(row: ConversationRow, term: string): boolean {
  return [row.n, row.l, row.tc, row.b, subjectOf(row)].some((v) => text(v).toLowerCase().includes(term));
}

function assignedTo(row: ConversationRow, uid: string): boolean {
  if (!uid) return false;
  if (visibilityOf(row).includes(uid)) return true;
  return text(row.u) === uid || text(row.s) === uid;
}

function unassigned(row: ConversationRow): boolean {
  return visibilityOf(row).length === 0 && !row.u && !row.s;
}

function inInboxes(row: ConversationRow, chosen: Set<string>): boolean {
  return inboxIdsOf(row).some((id) => chosen.has(id)) || visibilityOf(row).some((id) => chosen.has(id));
}

/** Conversation ids named by contact search results (`id`, `i`, `c` or `h_id`). */
export function idsNamedBy(results: readonly Record<string, unknown>[]): Set<string> {
  const ids = new Set<string>();
  for (const r of results) {
    for (const k of ['id', 'i', 'c', 'h_id']) {
      const v = r?.[k];
      if ((typeof v === 'string' && v) || typeof v === 'number') ids.add(String(v));
    }
  }
  return ids;
}

// ---- the visible list ---------------------------------------------------------------

/** The loaded rows the filters start from: the server's rows in a chat search, else the loaded ones. */
function sourceRows(loaded: readonly ConversationRow[], f: FilterState, term: string): readonly ConversationRow[] {
  return term && f.searchResults.length && f.searchType === 'Chats' ? (f.searchResults as ConversationRow[]) : loaded;
}

/**
 * Whether one row passes the filters (text, contact search, status, inboxes,
 * unread, channels, assignee, 24-hour window, tags). Each filter looks at the
 * row alone, so a row that changed can be checked again by itself.
 */
export function rowFilter(f: FilterState, ctx: ListContext): (row: ConversationRow) => boolean {
  const term = f.searchTerm.trim().toLowerCase();
  const named = term && f.searchResults.length && f.searchType !== 'Chats' ? idsNamedBy(f.searchResults) : null;
  const keep = (r: ConversationRow) => ctx.selectedId !== '' && rowId(r) === ctx.selectedId;
  const partial = isPartialSelection(f.inboxes, ctx.inboxes);
  const chosenInboxes = new Set(f.inboxes);
  const chosenTags = new Set(f.tags);
  const assignee = f.assignee === 'me' ? ctx.userId : f.assignee;
  return (r) => {
    if (named && !named.has(rowId(r))) return false;
    if (term && !matchesTerm(r, term)) return false;
    if (f.disposition !== DISPOSITION.all && dispositionOf(r) !== f.disposition && !keep(r)) return false;
    if (partial && !(chosenInboxes.size && (inInboxes(r, chosenInboxes) || keep(r)))) return false;
    if (f.unreadOnly && !(unreadOf(r.ur) > 0)) return false;
    if (f.channels.length && !inSelectedFamilies(r.c, f.channels)) return false;
    if (f.assignee === 'unassigned' ? !unassigned(r) : f.assignee !== 'all' && !assignedTo(r, assignee)) return false;
    if (f.window !== 'all' && !inWindowBucket(r, f.window, ctx.now)) return false;
    if (chosenTags.size && !tagsOf(r).some((t) => chosenTags.has(t))) return false;
    return true;
  };
}

/** The visible list: the rows that pass the filters, e-mail threads grouped, decoded and sorted. */
export function visibleRows(loaded: readonly ConversationRow[], f: FilterState, ctx: ListContext): ConversationRow[] {
  const term = f.searchTerm.trim().toLowerCase();
  const out = groupEmailThreads(sourceRows(loaded, f, term).filter(rowFilter(f, ctx)));
  for (const r of out) decodeRow(r);
  // The urgency order needs every row classified; otherwise rows are classified
  // as they are drawn (the result is the same whenever it is looked at).
  if (f.sort === 'urgency') for (const r of out) classifyRow(r);
  return sortRows(out, f.sort);
}

/** "recent": newest first; "urgency": highest rank first, then newest. Equal rows keep their order. */
export function sortRows(rows: ConversationRow[], order: SortOrder): ConversationRow[] {
  // Keys are read once per row into typed arrays: lists of thousands of rows
  // are sorted on every change, and re-reading fields per comparison is slow.
  const n = rows.length;
  const time = new Float64Array(n);
  const rank = new Uint8Array(n);
  const index = new Uint32Array(n);
  for (let k = 0; k < n; k++) {
    time[k] = rowTime(rows[k]);
    rank[k] = order === 'urgency' ? urgencyRank(rows[k]) : 0;
    index[k] = k;
  }
  index.sort((a, b) => rank[b] - rank[a] || time[b] - time[a] || a - b);
  const out = new Array<ConversationRow>(n);
  for (let k = 0; k < n; k++) out[k] = rows[index[k]];
  return out;
}

/** How many filters differ from the defaults (what "Clear All" shows). */
export function activeFilterCount(f: FilterState, inboxes: readonly InboxOption[]): number {
  return [
    f.disposition !== DISPOSITION.open,
    isPartialSelection(f.inboxes, inboxes),
    f.unreadOnly,
    f.channels.length > 0,
    f.assignee !== 'all',
    f.window !== 'all',
    f.tags.length > 0,
    f.searchTerm.trim() !== '',
  ].filter(Boolean).length;
}

/** The list's unread total: the sum of `ur` over unread rows (a non-numeric truthy value counts 1). */
export function unreadTotal(rows: readonly ConversationRow[]): number {
  let sum = 0;
  for (const r of rows) sum += unreadOf(r.ur);
  return sum;
}
