// The visible list kept up to date by small steps. A realtime message changes
// one row of thousands; filtering, grouping and sorting them all again for it
// would cost more than a frame. When only known rows changed in place and the
// filters are as before, those rows alone are taken out, checked against the
// filters and put back at their place in the order. Anything else (new rows,
// other filters, a search, e-mail rows, which group with others) works the
// whole list out again. Both ways give the same list.

import type { ConversationRow } from '../types';
import { isEmailChannel } from '../../core/stores/channels';
import { rowFilter, visibleRows, type FilterState, type ListContext } from './filters';
import { decodeRow, rowTime } from './rows';
import { classifyRow, urgencyRank } from './urgency';

/** Rows changed in place since the list was last worked out, or "all" when anything may have changed. */
export type RowChanges = ReadonlySet<ConversationRow> | 'all';

/** Above this many changed rows the whole list is worked out again. */
const MAX_PATCHED = 64;

interface Computed {
  loaded: readonly ConversationRow[];
  filters: string;
  searchResults: readonly unknown[];
  inboxes: readonly unknown[];
  ctx: string;
  out: ConversationRow[];
  /** each loaded row's position (ties in the order keep the loaded order) */
  position: Map<ConversationRow, number> | null;
}

const filtersKey = (f: FilterState) => JSON.stringify({ ...f, searchResults: undefined });
const ctxKey = (c: ListContext) => `${c.selectedId}\u0000${c.userId}\u0000${c.now}`;

export function createVisibleList() {
  let last: Computed | null = null;

  function patchable(loaded: readonly ConversationRow[], f: FilterState, ctx: ListContext, changes: RowChanges): changes is ReadonlySet<ConversationRow> {
    if (changes === 'all' || !last || changes.size > MAX_PATCHED) return false;
    if (last.loaded !== loaded || last.searchResults !== f.searchResults || last.inboxes !== ctx.inboxes) return false;
    if (last.filters !== filtersKey(f) || last.ctx !== ctxKey(ctx)) return false;
    // A chat search shows the server's rows, not the loaded ones.
    if (f.searchTerm.trim() && f.searchResults.length && f.searchType === 'Chats') return false;
    for (const row of changes) if (isEmailChannel(row.c)) return false;
    return true;
  }

  function positions(c: Computed): Map<ConversationRow, number> {
    if (!c.position) {
      c.position = new Map();
      c.loaded.forEach((row, k) => c.position!.set(row, k));
    }
    return c.position;
  }

  /** The visible list for these rows and filters; `changes` names what changed since the last call. */
  function update(loaded: readonly ConversationRow[], f: FilterState, ctx: ListContext, changes: RowChanges): ConversationRow[] {
    if (!patchable(loaded, f, ctx, changes)) {
      const out = visibleRows(loaded, f, ctx);
      last = { loaded, filters: filtersKey(f), searchResults: f.searchResults, inboxes: ctx.inboxes, ctx: ctxKey(ctx), out, position: null };
      return out;
    }
    const prev = last!;
    const at = positions(prev);
    const out = prev.out.filter((row) => !changes.has(row));
    const passes = rowFilter(f, ctx);
    const rank = (row: ConversationRow) => (f.sort === 'urgency' ? urgencyRank(row) : 0);
    // "a before b" exactly as the full sort orders them: rank, then time, then loaded order.
    const before = (a: ConversationRow, b: ConversationRow) =>
      rank(a) - rank(b) || rowTime(a) - rowTime(b) || (at.get(b) ?? 0) - (at.get(a) ?? 0);
    for (const row of changes) {
      if (!passes(row)) continue;
      decodeRow(row);
      if (f.sort === 'urgency') classifyRow(row);
      let lo = 0;
      let hi = out.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (before(out[mid], row) > 0) lo = mid + 1;
        else hi = mid;
      }
      out.splice(lo, 0, row);
    }
    prev.out = out;
    return out;
  }

  return { update };
}
