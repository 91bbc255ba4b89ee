import { describe, expect, test } from 'vitest';
import type { ConversationRow } from '../types';
import { activeFilterCount, defaultFilters, messagingWindow, unreadTotal, visibleRows, type FilterState, type ListContext } from './filters';
import type { InboxOption } from './inboxes';

const NOW = 1_760_000_000;
const ME = 'u-me';
const INBOXES: InboxOption[] = [
  { id: 'ib-main', name: 'Main', color: '#00c5cd' },
  { id: 'ib-sales', name: 'Sales', color: '#f59e0b' },
];

// One small organisation: each row differs from the others in the field a filter looks at.
const hex = (n: number) => n.toString(16).padStart(24, '0');
function fixture(): ConversationRow[] {
  return [
    { id: hex(1), c: 'tw', n: 'Olivia Hartley', tc: '14155551000', b: 'Hello', d: NOW - 60, ur: 2, g: 'ib-main', gr: ['ib-main', ME], ds: 1, tags: ['vip'] },
    { id: hex(2), c: 'fb', n: 'Liam Nguyen', tc: 'psid-2', b: 'Is it in stock?', d: NOW - 3_600, ur: 0, g: 'ib-sales', gr: ['ib-sales'], ds: 1, last_customer_msg_at: NOW - (86_400 - 3_600) },
    { id: hex(3), c: 'ig', n: 'Mia Rossi', tc: 'ig-3', b: 'Thanks', d: NOW - 7_200, ur: 1, g: ['ib-sales'], ds: 1, last_customer_msg_at: NOW - 10_000 },
    { id: hex(4), c: 'ig', n: 'Noah Berg', tc: 'ig-4', b: 'Any news?', d: NOW - 100_000, g: 'ib-main', ds: 1, t: ['lead'] },
    { id: hex(5), c: 'gm', n: 'Ava Chen', tc: 'ava@example.com', b: 'Invoice attached', sub: 'Invoice', d: NOW - 200, ur: 0, g: 'ib-main', ds: 2, u: ME },
    { id: hex(6), c: 'wa', n: 'Lucas Meyer', tc: '4915112345678', b: 'Closed deal', d: NOW - 400, g: 'ib-sales', ds: 4 },
    { id: hex(7), c: 'sms', n: 'Unassigned person', tc: '14155552222', b: 'Hi', d: NOW - 500, status: 'Closed' },
    { id: hex(8), c: 'rcs', n: 'Rich Card', tc: '14155553333', b: 'RCS hello', d: NOW - 900, g: 'ib-main', ds: 1, ur: true },
  ];
}

const ctx = (over: Partial<ListContext> = {}): ListContext => ({ selectedId: '', userId: ME, inboxes: INBOXES, now: NOW, ...over });
const names = (rows: ConversationRow[]) => rows.map((r) => r.n);
const run = (over: Partial<FilterState>, c: Partial<ListContext> = {}) =>
  names(visibleRows(fixture(), { ...defaultFilters(), disposition: 0, inboxes: ['ib-main', 'ib-sales'], ...over }, ctx(c)));

describe('each filter alone (all statuses, all inboxes)', () => {
  test.each<[string, Partial<FilterState>, string[]]>([
    ['no filter: everything, newest first', {}, ['Olivia Hartley', 'Ava Chen', 'Lucas Meyer', 'Unassigned person', 'Rich Card', 'Liam Nguyen', 'Mia Rossi', 'Noah Berg']],
    ['status Open (missing ds is open)', { disposition: 1 }, ['Olivia Hartley', 'Rich Card', 'Liam Nguyen', 'Mia Rossi', 'Noah Berg']],
    ['status Pending', { disposition: 2 }, ['Ava Chen']],
    ['status Closed counts the text status', { disposition: 4 }, ['Lucas Meyer', 'Unassigned person']],
    ['one inbox: g as value or list, or gr', { inboxes: ['ib-sales'] }, ['Lucas Meyer', 'Liam Nguyen', 'Mia Rossi']],
    ['no inbox selected: nothing', { inboxes: [] }, []],
    ['unread only (true counts)', { unreadOnly: true }, ['Olivia Hartley', 'Rich Card', 'Mia Rossi']],
    ['channel SMS family', { channels: ['sms'] }, ['Olivia Hartley', 'Unassigned person']],
    ['channel RCS matches the code exactly', { channels: ['rcs'] }, ['Rich Card']],
    ['channels Facebook + Instagram', { channels: ['f', 'ig'] }, ['Liam Nguyen', 'Mia Rossi', 'Noah Berg']],
    ['channel e-mail family', { channels: ['gm'] }, ['Ava Chen']],
    ['assigned to me: gr or u', { assignee: 'me' }, ['Olivia Hartley', 'Ava Chen']],
    ['assigned to a teammate', { assignee: 'someone-else' }, []],
    ['unassigned: no gr, u or s', { assignee: 'unassigned' }, ['Lucas Meyer', 'Unassigned person', 'Rich Card', 'Mia Rossi', 'Noah Berg']],
    ['24h expiring: Meta rows with at most 2 h left', { window: 'expiring' }, ['Liam Nguyen']],
    ['24h active: open Meta windows', { window: 'active' }, ['Liam Nguyen', 'Mia Rossi']],
    ['24h expired: closed Meta windows (d when no customer time)', { window: 'expired' }, ['Noah Berg']],
    ['tags from tags or t', { tags: ['vip', 'lead'] }, ['Olivia Hartley', 'Noah Berg']],
    ['text search over name, handle, preview and subject', { searchTerm: 'INVOICE' }, ['Ava Chen']],
    ['text search by handle digits', { searchTerm: '5552222' }, ['Unassigned person']],
  ])('%s', (_name, filters, expected) => {
    expect(run(filters)).toEqual(expected);
  });
});

describe('combined filters', () => {
  test.each<[string, Partial<FilterState>, string[]]>([
    ['open + Sales inbox + unread', { disposition: 1, inboxes: ['ib-sales'], unreadOnly: true }, ['Mia Rossi']],
    ['Instagram + active window', { channels: ['ig'], window: 'active' }, ['Mia Rossi']],
    ['SMS family + expiring window leaves nothing', { channels: ['sms'], window: 'expiring' }, []],
    ['main inbox + assigned to me + vip', { inboxes: ['ib-main'], assignee: 'me', tags: ['vip'] }, ['Olivia Hartley']],
    ['text + status', { searchTerm: 'o', disposition: 4 }, ['Lucas Meyer', 'Unassigned person']],
  ])('%s', (_name, filters, expected) => {
    expect(run(filters)).toEqual(expected);
  });
});

test('the selected conversation stays visible through status and inbox filters, not through the others', () => {
  const selected = hex(6); // Lucas: closed, Sales inbox
  expect(run({ disposition: 1, inboxes: ['ib-main'] }, { selectedId: selected })).toContain('Lucas Meyer');
  expect(run({ unreadOnly: true }, { selectedId: selected })).not.toContain('Lucas Meyer');
});

describe('server search', () => {
  test('chats mode replaces the loaded rows with the server rows, then filters them by the term', () => {
    const server: ConversationRow[] = [
      { id: hex(90), c: 'tw', n: 'Found by message', b: 'spoke about the parcel', d: NOW },
      { id: hex(91), c: 'tw', n: 'Other', b: 'nothing', d: NOW },
    ];
    expect(run({ searchTerm: 'parcel', searchType: 'Chats', searchResults: server })).toEqual(['Found by message']);
  });
  test('contacts mode keeps loaded rows named by id, i, c or h_id', () => {
    const contacts = [{ i: 'contact-1', h_id: hex(1) }, { id: hex(3) }, { c: hex(8) }];
    // The local text filter still applies on top ("a" is in all three names).
    expect(run({ searchTerm: 'a', searchType: 'contacts', searchResults: contacts })).toEqual(['Olivia Hartley', 'Rich Card', 'Mia Rossi']);
  });
});

describe('ordering', () => {
  const rows = (): ConversationRow[] => [
    { id: hex(1), c: 'tw', n: 'neutral new', b: 'Where is my parcel?', d: NOW },
    { id: hex(2), c: 'tw', n: 'delighted', b: 'Thank you so much!', d: NOW - 10 },
    { id: hex(3), c: 'tw', n: 'urgent old', b: 'This is UNACCEPTABLE', d: NOW - 5_000 },
    { id: hex(4), c: 'tw', n: 'hot lead', b: 'Can you send a quote for 20 jackets?', d: NOW - 100 },
    { id: hex(5), c: 'tw', n: 'urgent new', b: 'the app is not   working', d: NOW - 1 },
    { id: hex(6), c: 'tw', n: 'ms time', b: 'hello', d: (NOW - 2) * 1000 },
  ];
  const sorted = (sort: FilterState['sort']) => names(visibleRows(rows(), { ...defaultFilters(), sort }, ctx({ inboxes: [] })));
  test('recent: newest first, times in seconds and milliseconds compared alike', () => {
    expect(sorted('recent')).toEqual(['neutral new', 'urgent new', 'ms time', 'delighted', 'hot lead', 'urgent old']);
  });
  test('urgency: urgent, hot lead, delighted, others; ties newest first', () => {
    expect(sorted('urgency')).toEqual(['urgent new', 'urgent old', 'hot lead', 'delighted', 'neutral new', 'ms time']);
  });
});

test('e-mail threads with the same subject and recipient show as one row in the visible list', () => {
  const rows: ConversationRow[] = [
    { id: hex(1), c: 'gm', tc: 'Ava@Example.com', n: 'Ava', sub: 'Re: Invoice [#42]', b: 'older', d: NOW - 100, ur: 1 },
    { id: hex(2), c: 'gm', tc: 'ava@example.com', n: 'Ava', sub: 'invoice', b: 'newer', d: NOW, ur: 2 },
  ];
  const [row, ...rest] = visibleRows(rows, { ...defaultFilters(), disposition: 0 }, ctx({ inboxes: [] }));
  expect(rest).toEqual([]);
  expect(row).toMatchObject({ ur: 3, d: NOW, b: 'newer', _constituentIds: [hex(1), hex(2)] });
});

test('previews are percent-decoded for display', () => {
  const rows: ConversationRow[] = [{ id: hex(1), c: 'tw', b: 'Caf%C3%A9 at 100% ok', d: NOW }];
  expect(visibleRows(rows, { ...defaultFilters(), disposition: 0 }, ctx({ inboxes: [] }))[0].b).toBe('Café at 100% ok');
});

describe('24-hour window', () => {
  test.each<[string, Partial<ConversationRow>, { open: boolean; remaining: number }]>([
    ['just written', { last_customer_msg_at: NOW }, { open: true, remaining: 86_400 }],
    ['customer time in milliseconds', { last_customer_msg_at: (NOW - 86_000) * 1000 }, { open: true, remaining: 400 }],
    ['falls back to d', { d: NOW - 90_000 }, { open: false, remaining: 0 }],
    ['exactly 24 h: closed', { last_customer_msg_at: NOW - 86_400 }, { open: false, remaining: 0 }],
    ['no time at all', {}, { open: false, remaining: 0 }],
  ])('%s', (_name, row, expected) => {
    expect(messagingWindow(row, NOW)).toMatchObject(expected);
  });
});

describe('filter count and unread total', () => {
  test.each<[string, Partial<FilterState>, number]>([
    ['defaults', {}, 0],
    ['every filter set', { disposition: 0, inboxes: ['ib-main'], unreadOnly: true, channels: ['sms'], assignee: 'me', window: 'active', tags: ['x'], searchTerm: 'a' }, 8],
    ['every inbox deselected counts once', { inboxes: [] }, 1],
    ['a blank search term does not count', { searchTerm: '   ' }, 0],
  ])('%s', (_name, over, count) => {
    const base = { ...defaultFilters(), inboxes: INBOXES.map((b) => b.id) };
    expect(activeFilterCount({ ...base, ...over }, INBOXES)).toBe(count);
  });
  test('unread total sums numbers and counts other truthy values once', () => {
    expect(unreadTotal([{ ur: 2 }, { ur: true }, { ur: '3' }, { ur: 0 }, { ur: -4 }, {}])).toBe(6);
  });
});
