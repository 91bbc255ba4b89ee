// Loading the conversation list from the platform: pages with sequence numbers
// (only the newest answer is applied), infinite paging, searches, the lookup
// of one conversation and a contact's conversations. Rows are plain objects
// changed in place; `tick` tells views that something changed.
//
// A reload never empties the list while it waits: the shown rows stay until
// the new page arrives (and stay for good when it cannot be had), and the
// open conversation's row stays when the new page does not hold it, so the
// thread and the composer beside the list are never taken away.

import { ref, shallowRef } from 'vue';
import type { ConversationRow } from '../types';
import { decodeRow, rowId, rowsOfAnswer } from './rows';
import type { RowChanges } from './visibleList';

export const FIRST_PAGE_SIZE = 50;
export const PAGE_SIZE = 100;
/** Only the head of the list is kept on the device. */
export const CACHED_ROWS = 100;

export interface PageParams {
  /** The selected disposition (0 = all statuses). */
  disposition: number;
  /** Selected inbox ids; none sends no `igs`. */
  inboxes: readonly string[];
  /** The assistant conversations ("/chat-ai"). */
  ai: boolean;
  /** Inboxes exist but none is selected: the list is empty without asking. */
  noInboxSelected: boolean;
}

export interface ListLoaderDeps {
  params(): PageParams;
  /** The conversation shown; its row arrives read. */
  selectedId(): string;
  /** Called after each page with the whole list (the page writes its head to the local store). */
  afterPage?(rows: readonly ConversationRow[]): void;
  fetch?: typeof fetch;
}

export function pageUrl(page: number, p: PageParams): string {
  let url = `/proc2/chat?a=listchat&lf=${FIRST_PAGE_SIZE}&l=${PAGE_SIZE}&p=${page}&ds=${p.disposition}`;
  if (p.inboxes.length) url += `&igs=${p.inboxes.map(encodeURIComponent).join(',')}`;
  if (p.ai) url += '&c=ai';
  return url;
}

/** GET a JSON answer; null for a network failure, a non-OK status or a body that is not JSON. */
export async function getJson(fetchFn: typeof fetch, url: string): Promise<unknown> {
  try {
    const res = await fetchFn(url, { headers: { Accept: 'application/json' } });
    if (!res.ok) return null;
    return JSON.parse(await res.text()) as unknown;
  } catch {
    return null;
  }
}

export function createListLoader(deps: ListLoaderDeps) {
  const fetchFn = (input: string) => getJson(deps.fetch ?? globalThis.fetch, input);
  /** The loaded rows (plain objects; mutate in place and call `touch`). */
  const rows = shallowRef<ConversationRow[]>([]);
  const tick = ref(0);
  // The page starts in the loading state: nothing may page before the first load.
  const loading = ref(true);
  const moreAllowed = ref(true);
  const started = ref(false);
  /** Rows shown from the local store until the platform's first page replaces them. */
  const provisional = ref(false);
  let page = 0;
  let seq = 0;
  let inFlight = false;

  // What changed since each reader (the visible list, the copy on the device)
  // last looked: a few rows changed in place, or anything ("all").
  const readers: { changes: Set<ConversationRow> | 'all' }[] = [];

  // Each row's own change count, and one count for "anything changed": a
  // view of one row draws it again only when either moved.
  const versions = new WeakMap<ConversationRow, number>();
  let epoch = 0;

  /** Something about the rows changed (views read them again). */
  const touch = () => {
    for (const r of readers) r.changes = 'all';
    epoch++;
    tick.value++;
  };
  /** These loaded rows changed in place, and nothing else. */
  const touchRows = (changed: readonly ConversationRow[]) => {
    for (const r of readers) if (r.changes !== 'all') for (const row of changed) r.changes.add(row);
    for (const row of changed) versions.set(row, (versions.get(row) ?? 0) + 1);
    tick.value++;
  };
  /** Changes whenever this row may look different (read with the change tick). */
  const rowVersion = (row: ConversationRow): string => `${epoch}.${versions.get(row) ?? 0}`;
  /** A new reader of the changes: each call of the returned function gives the changes since its last call. */
  const changeReader = (): (() => RowChanges) => {
    const reader: { changes: Set<ConversationRow> | 'all' } = { changes: 'all' };
    readers.push(reader);
    return () => {
      const taken = reader.changes;
      reader.changes = new Set();
      return taken;
    };
  };
  const byId = (id: string) => rows.value.find((r) => rowId(r) === id);

  /** Adds rows not yet listed, decoded; the shown conversation's row arrives read. */
  function append(incoming: ConversationRow[]): void {
    const known = new Set(rows.value.map(rowId));
    const selected = deps.selectedId();
    const next = rows.value.slice();
    for (const row of incoming) {
      const id = rowId(row);
      if (!id || known.has(id)) continue;
      known.add(id);
      decodeRow(row);
      if (selected && id === selected) row.ur = 0;
      next.push(row);
    }
    rows.value = next;
  }

  /** The open conversation's loaded row when `incoming` does not hold it (it stays listed). */
  function keptSelected(incoming: readonly ConversationRow[]): ConversationRow[] {
    const selected = deps.selectedId();
    if (!selected || incoming.some((r) => rowId(r) === selected)) return [];
    const row = byId(selected);
    return row ? [row] : [];
  }

  /** Puts `incoming` in place of the list, keeping the open conversation's row. */
  function replaceRows(incoming: ConversationRow[]): void {
    rows.value = keptSelected(incoming);
    provisional.value = false;
    append(incoming);
  }

  /**
   * Loads the next page. `replace` (a reload from page 1) swaps the list for
   * the answer only once it has arrived; a failed reload keeps the list shown.
   */
  async function loadPage(replace = false): Promise<void> {
    const mine = ++seq;
    const params = deps.params();
    if (params.noInboxSelected) {
      rows.value = keptSelected([]);
      provisional.value = false;
      moreAllowed.value = false;
      loading.value = false;
      touch();
      return;
    }
    const number = page + 1;
    inFlight = true;
    loading.value = true;
    const answer = await fetchFn(pageUrl(number, params));
    if (mine !== seq) return; // a newer load started meanwhile
    inFlight = false;
    loading.value = false;
    const failed = answer === null;
    const list = rowsOfAnswer(answer);
    if (!failed) page = number;
    // Rows from the local store stand in until the platform answers, and so
    // does the list before a reload; a failed answer leaves them shown.
    if (!failed && (replace || provisional.value)) replaceRows(list);
    else append(list);
    if (failed || list.length === 0 || list.length < (number === 1 ? FIRST_PAGE_SIZE : PAGE_SIZE)) moreAllowed.value = false;
    touch();
    deps.afterPage?.(rows.value);
  }

  /** Next page for the infinite scroll; `done(true)` when there is nothing more. */
  async function moreChats(_index: number, done: (stop?: boolean) => void): Promise<void> {
    if (inFlight || !started.value || !moreAllowed.value) {
      done(!moreAllowed.value);
      return;
    }
    await loadPage();
    done(!moreAllowed.value);
  }

  /** The first load of the page instance (later calls do nothing). */
  function firstLoad(): Promise<void> {
    if (started.value) return Promise.resolve();
    started.value = true;
    return loadPage();
  }

  /** Drops any page in flight and loads again from page 1; the shown rows stay until it arrives. */
  function refreshChatsList(): Promise<void> {
    seq++;
    inFlight = false;
    page = 0;
    started.value = true;
    moreAllowed.value = true;
    return loadPage(true);
  }

  /** Shows rows kept on the device while the list is still empty. */
  function showCached(cached: ConversationRow[]): boolean {
    if (rows.value.length || !cached.length) return false;
    provisional.value = true;
    append(cached);
    touch();
    return true;
  }

  /** Page 1 again, merged by id with the server's fields winning (after a message for an unknown conversation). */
  async function mergeFirstPage(): Promise<void> {
    const answer = await fetchFn(pageUrl(1, deps.params()));
    const list = rowsOfAnswer(answer);
    if (!list.length) return;
    const selected = deps.selectedId();
    const fresh: ConversationRow[] = [];
    for (const row of list) {
      const id = rowId(row);
      const existing = id ? byId(id) : undefined;
      if (!existing) {
        fresh.push(row);
        continue;
      }
      Object.assign(existing, decodeRow(row));
      if (selected && id === selected) existing.ur = 0;
    }
    append(fresh);
    touch();
  }

  /** Page 1 again replacing the list when it has rows (a reload command). */
  async function replaceWithFirstPage(): Promise<boolean> {
    const mine = ++seq;
    const list = rowsOfAnswer(await fetchFn(pageUrl(1, deps.params())));
    if (mine !== seq || !list.length) return false;
    replaceRows(list);
    page = 1;
    inFlight = false;
    loading.value = false;
    moreAllowed.value = list.length >= FIRST_PAGE_SIZE;
    touch();
    return true;
  }

  /** Looks up a conversation that is not listed and puts it first, read. Null when the platform does not know it. */
  async function lookUp(id: string): Promise<ConversationRow | null> {
    const list = rowsOfAnswer(await fetchFn(`/proc2/chat?qchat=${encodeURIComponent(id)}&r=1`));
    const first = list[0];
    if (!first || rowId(first) !== id) return null;
    const existing = byId(id);
    if (existing) return existing;
    decodeRow(first);
    first.ur = 0;
    rows.value = [first, ...rows.value];
    touch();
    return first;
  }

  /** Lists a row shown from elsewhere (a search result) that the open conversation needs kept. */
  function adopt(row: ConversationRow): void {
    const id = rowId(row);
    if (!id || byId(id)) return;
    rows.value = [...rows.value, row];
    touch();
  }

  /** A contact's conversations (by contact id, else phone or e-mail), added to the list. */
  async function contactConversations(who: { contactId?: string; phone?: string; email?: string }): Promise<ConversationRow[]> {
    const key = who.contactId ? `x=${encodeURIComponent(who.contactId)}` : `qchat=${encodeURIComponent(who.phone || who.email || '')}`;
    const list = rowsOfAnswer(await fetchFn(`/proc2/chat?a=listchat&r=20&${key}`));
    append(list);
    touch();
    return list.map((r) => byId(rowId(r))).filter((r): r is ConversationRow => !!r);
  }

  return {
    rows,
    tick,
    loading,
    moreAllowed,
    started,
    provisional,
    touch,
    touchRows,
    changeReader,
    rowVersion,
    byId,
    firstLoad,
    moreChats,
    refreshChatsList,
    showCached,
    mergeFirstPage,
    replaceWithFirstPage,
    lookUp,
    adopt,
    contactConversations,
    fetchJson: fetchFn,
  };
}

export type ListLoader = ReturnType<typeof createListLoader>;

/** The server's answer to a search: rows for "Chats", contacts naming conversations for "contacts". */
export function createSearch(fetchJson: (url: string) => Promise<unknown>) {
  const results = shallowRef<Record<string, unknown>[]>([]);
  let seq = 0;

  async function search(term: string, type: 'Chats' | 'contacts'): Promise<void> {
    const mine = ++seq;
    if (term.length < 2) {
      results.value = [];
      return;
    }
    const url = type === 'Chats' ? `/proc2/chat?qchat=${encodeURIComponent(term)}` : `/proc2/contacts?q=${encodeURIComponent(term)}`;
    const answer = await fetchJson(url);
    if (mine !== seq) return; // the user typed on
    const list = Array.isArray(answer) ? answer.filter((r) => r && typeof r === 'object') : [];
    results.value = (type === 'Chats' ? list.map((r) => decodeRow(r as ConversationRow)) : list) as Record<string, unknown>[];
  }

  function clear(): void {
    seq++;
    results.value = [];
  }

  return { results, search, clear };
}
