import { describe, expect, test } from 'vitest';
import type { ConversationRow } from '../types';
import { defaultFilters, visibleRows, type FilterState, type ListContext } from './filters';
import { createVisibleList } from './visibleList';

const NOW = 1_760_000_000;
const hex = (n: number) => n.toString(16).padStart(24, '0');
const CHANNELS = ['tw', 'fb', 'ig', 'wa', 'gm', 'w'];
const PREVIEWS = ['Hello', 'I want a refund', 'ready to buy', 'thank you so much', 'Any news?'];

/** A small deterministic organisation: varied channels, statuses, unread counts, and several rows sharing a time. */
function organisation(count: number): ConversationRow[] {
  return Array.from({ length: count }, (_, k) => ({
    id: hex(k + 1),
    c: CHANNELS[k % CHANNELS.length],
    n: `Customer ${k}`,
    tc: `1415555${String(k).padStart(4, '0')}`,
    b: PREVIEWS[k % PREVIEWS.length],
    sub: k % 12 === 4 ? 'Invoice' : undefined,
    d: NOW - Math.floor(k / 3) * 60, // three rows per minute: ties in time
    ur: k % 4 === 0 ? 1 : 0,
    ds: k % 7 === 0 ? 2 : 1,
  }));
}

const ctx: ListContext = { selectedId: hex(5), userId: 'u-me', inboxes: [], now: NOW };
const ids = (rows: ConversationRow[]) => rows.map((r) => r.id);

// Realtime changes of one row, as the list applies them.
type Change = (row: ConversationRow, k: number) => void;
const newMessage: Change = (row, k) => {
  row.b = `new message ${k}`;
  row.d = NOW + k;
  row.ur = (Number(row.ur) || 0) + 1;
};
const read: Change = (row) => void (row.ur = 0);
const urgentMessage: Change = (row, k) => {
  row.b = 'this is an emergency';
  row.d = NOW - 600 - k; // not the newest: the order must come from the rank
};
const oldTimeTie: Change = (row) => void (row.d = NOW - 120); // lands among rows of the same time

describe('the visible list moves changed rows exactly as working the whole list out does', () => {
  test.each<[string, Partial<FilterState>, Change]>([
    ['new messages, newest first', {}, newMessage],
    ['new messages under the unread filter (rows come in)', { unreadOnly: true }, newMessage],
    ['read marks under the unread filter (rows leave)', { unreadOnly: true }, read],
    ['urgent messages in the urgency order', { sort: 'urgency' }, urgentMessage],
    ['rows moved among rows of the same time', {}, oldTimeTie],
    ['new messages with a status filter keeping the shown row', { disposition: 2 }, newMessage],
    ['new messages with a channel filter', { channels: ['f', 'ig'] }, newMessage],
  ])('%s', (_name, over, change) => {
    const rows = organisation(60);
    const filters = { ...defaultFilters(), ...over };
    const list = createVisibleList();
    list.update(rows, filters, ctx, 'all');
    // Changed one by one, then several at once; non-e-mail rows only take the short way.
    const picks = [7, 31, 0, 59, 13, 22, 45, 1];
    for (const [step, k] of picks.entries()) {
      change(rows[k], step);
      expect(ids(list.update(rows, filters, ctx, new Set([rows[k]])))).toEqual(ids(visibleRows(rows, filters, ctx)));
    }
    const batch = [3, 9, 27, 33];
    batch.forEach((k, step) => change(rows[k], 100 + step));
    expect(ids(list.update(rows, filters, ctx, new Set(batch.map((k) => rows[k]))))).toEqual(ids(visibleRows(rows, filters, ctx)));
  });

  type Arrange = (rows: ConversationRow[], f: FilterState) => [ConversationRow[], FilterState, Set<ConversationRow>];
  test.each<[string, Arrange]>([
    ['e-mail rows that changed (they now form one thread)', (rows, f) => {
      rows[16].tc = rows[4].tc; // both "Invoice" e-mails, now with the same customer
      rows[16].ur = 3;
      return [rows, f, new Set([rows[16]])];
    }],
    ['other filters', (rows, f) => [rows, { ...f, unreadOnly: true }, new Set()]],
    ['a new list of rows', (rows, f) => [[...rows, { id: hex(999), c: 'tw', n: 'New', d: NOW + 5 }], f, new Set()]],
  ])('works the whole list out again after %s', (_name, arrange) => {
    const rows = organisation(30);
    const list = createVisibleList();
    list.update(rows, defaultFilters(), ctx, 'all');
    const [next, filters, changed] = arrange(rows, defaultFilters());
    expect(ids(list.update(next, filters, ctx, changed))).toEqual(ids(visibleRows(next, filters, ctx)));
  });
});
