// The grid's rules as tables: search over every field, page memory around a
// search, the sort clicks (missing values included), paging, and each cell
// rule at its boundaries.

import { describe, expect, it } from 'vitest';
import {
  cardBrand,
  cellKind,
  clickSort,
  compareValues,
  congestionCell,
  dirOf,
  effectiveQuery,
  filterRows,
  flagCodes,
  flagName,
  hasAvatarColumn,
  initialSort,
  jitterCell,
  kindIconName,
  mapLink,
  maxGridHeight,
  pageCount,
  pageRows,
  previewPosition,
  rowInitials,
  rttCell,
  searchPaging,
  sortRows,
  type Row,
  type SortState,
} from './gridLogic';

const rows: Row[] = [
  { id: 1, n: 'Ada', p: '14155550101', t: ['vip'] },
  { id: 2, n: 'Bo', p: '12125550199', e: 'bo@x.test' },
  { id: 3, n: 'Cy', extra: { city: 'Oakland' } },
];

describe('search', () => {
  it.each([
    ['415', [1], 'a phone that is not a shown column'],
    ['BO@X', [2], 'case is ignored'],
    ['vip', [1], 'list fields'],
    ['oakland', [3], 'nested records'],
    ['', [1, 2, 3], 'no query keeps everything'],
    ['zzz', [], 'nothing matches'],
    ['3', [3], 'ids are fields too'],
  ])('%s keeps %j (%s)', (q, ids) => {
    expect(filterRows(rows, effectiveQuery(q, '')).map((r) => r.id)).toEqual(ids);
  });

  it("uses the page's query only while the grid's own box is empty", () => {
    expect(effectiveQuery('', 'Ada')).toBe('ada');
    expect(effectiveQuery('Bo', 'Ada')).toBe('bo');
    expect(effectiveQuery(null, undefined)).toBe('');
  });

  it('remembers the page when a query starts and restores it when cleared', () => {
    let s = { page: 4, saved: null as number | null };
    s = searchPaging(s, '', 'a');
    expect(s).toEqual({ page: 1, saved: 4 });
    s = { ...s, page: 2 }; // the user pages through the results
    s = searchPaging(s, 'a', 'ab');
    expect(s).toEqual({ page: 1, saved: 4 });
    s = searchPaging(s, 'ab', '');
    expect(s).toEqual({ page: 4, saved: null });
  });
});

describe('sort', () => {
  const withGaps: Row[] = [
    { id: 'a', v: 3 },
    { id: 'b', v: null },
    { id: 'c', v: 1 },
    { id: 'd' },
    { id: 'e', v: '' },
    { id: 'f', v: 2 },
  ];
  const order = (s: SortState, data = withGaps) => sortRows(data, s.key, s.key ? dirOf(s, s.key) : 1).map((r) => r.id);
  const click = (s: SortState, ...keys: string[]) => keys.reduce(clickSort, s);

  it.each([
    ['one click sorts ascending, missing values last', ['v'], ['c', 'f', 'a', 'b', 'd', 'e']],
    ['a second click reverses, missing values first', ['v', 'v'], ['b', 'd', 'e', 'a', 'f', 'c']],
    ['a third click is ascending again', ['v', 'v', 'v'], ['c', 'f', 'a', 'b', 'd', 'e']],
    ['another column sorts ascending', ['v', 'v', 'id'], ['a', 'b', 'c', 'd', 'e', 'f']],
    ['a column left descending comes back ascending', ['v', 'v', 'id', 'v'], ['c', 'f', 'a', 'b', 'd', 'e']],
  ])('%s', (_name, keys, ids) => {
    expect(order(click(initialSort(), ...keys))).toEqual(ids);
  });

  it('starts on sortBy with the direction of sortDesc, and the first click on it flips', () => {
    const s = initialSort('v', true);
    expect(order(s)).toEqual(['b', 'd', 'e', 'a', 'f', 'c']);
    expect(order(clickSort(s, 'v'))).toEqual(['c', 'f', 'a', 'b', 'd', 'e']);
  });

  it('marks the sort key and keeps each column its own direction', () => {
    const s = click(initialSort(), 'a', 'a', 'b');
    expect(s.key).toBe('b');
    expect(s.dirs).toEqual({ a: -1, b: 1 });
  });

  it('compares raw values and treats missing values as equal among themselves', () => {
    expect(compareValues(null, undefined)).toBe(0);
    expect(compareValues('', null)).toBe(0);
    expect(compareValues('b', 'a')).toBe(1);
    expect(compareValues(2, 10)).toBe(-1);
    expect(compareValues(0, null)).toBe(-1); // zero is a value, not missing
    expect(compareValues(NaN, 1)).toBe(0);
  });

  it('keeps equal rows in their order', () => {
    const data = [{ id: 1, k: 'x' }, { id: 2, k: 'x' }, { id: 3, k: 'a' }];
    expect(sortRows(data, 'k', 1).map((r) => r.id)).toEqual([3, 1, 2]);
    expect(sortRows(data, 'k', -1).map((r) => r.id)).toEqual([1, 2, 3]);
  });
});

describe('paging and layout', () => {
  const many = Array.from({ length: 25 }, (_, i) => ({ id: i + 1 }));
  it.each([
    [1, 10, [1, 10]],
    [3, 10, [21, 25]],
    [1, undefined, [1, 25]],
  ])('page %i of %s per page holds ids %j', (page, per, [first, last]) => {
    const got = pageRows(many, page, per);
    expect([got[0].id, got[got.length - 1].id]).toEqual([first, last]);
  });
  it('counts pages', () => {
    expect([pageCount(25, 10), pageCount(0, 10), pageCount(25, undefined)]).toEqual([3, 1, 1]);
  });
  it('sizes the scroller to the window', () => {
    expect(maxGridHeight(1000, undefined, 200)).toBe(850);
    expect(maxGridHeight(1000, 100, 70)).toBe(800);
  });
  it.each([
    [{ x: 100, y: 100 }, { left: 116, top: 116 }, 'beside the pointer'],
    [{ x: 900, y: 700 }, { left: 1024 - 320 - 16, top: 768 - 200 - 16 }, 'pulled back inside the window'],
    [{ x: 0, y: 0 }, { left: 16, top: 16 }, 'never off the top left'],
  ])('places the preview %j at %j (%s)', (pointer, want) => {
    expect(previewPosition(pointer, { width: 320, height: 200 }, { width: 1024, height: 768 })).toEqual(want);
  });
});

describe('cell rules', () => {
  it.each([
    ['ow', ['u1'], 'contact', 'owners'],
    ['c', ['sms', 'wa'], '', 'channels'],
    ['c', 'wa', '', 'channel'],
    ['port', '', '', 'orDash'],
    ['ul', 'abc', '', 'upper'],
    ['tt', 0, '', 'relative'],
    ['oc', '+1555', '', 'details'],
    ['one', '4', '', 'card'],
    ['primary', 'Y', '', 'star'],
    ['d', 1700000000, '', 'date'],
    ['p', '555123', '', 'text'],
    ['p', '5551234', '', 'phone'],
    ['p', '555', 'contact', 'phone'],
    ['local', 'Paris', '', 'map'],
    ['ip', '1.2.3.4', '', 'ip'],
    ['domain', 'x.test', '', 'domain'],
    ['rank', 3, '', 'rank'],
    ['active', true, '', 'yes'],
    ['active', 'false', '', 'no'],
    ['st', 'true', '', 'yes'], // a true value wins over the state cell
    ['st', 'Active', '', 'state'],
    ['invoice_btn', 'x', '', 'invoice'],
    ['tags', ['a', 'b'], '', 'list'],
    ['n', '<img src=x onerror=alert(1)>', '', 'text'],
  ])('%s = %j on a "%s" grid is drawn as %s', (key, value, type, kind) => {
    expect(cellKind(key, value, type)).toBe(kind);
  });

  it.each([
    [30000, '30ms', 'positive', 'Great'],
    [80000, '80ms', 'positive', 'Good'],
    [80001, '80ms', 'orange', 'Meh'],
    [170000, '170ms', 'orange', 'Slow'],
    [170001, '170ms', 'negative', 'Bad'],
    [200001, '200ms', 'negative', 'Awful'],
  ])('rtt %i → %s %s "%s"', (v, text, tone, label) => {
    expect(rttCell(v)).toEqual({ text, tone, label, detail: text });
  });

  it.each([
    [5000, '±5.0ms', 'positive', 'Low jitter'],
    [9999, '±10.0ms', 'orange', 'Moderate jitter'],
    [10000, '±10ms', 'orange', 'Moderate jitter'],
    [20001, '±20ms', 'negative', 'High jitter'],
  ])('jitter %i → %s %s', (v, text, tone, label) => {
    expect(jitterCell(v)).toMatchObject({ text, tone, label });
  });

  it.each([
    [4, '4 pkts', 'negative', 'Throttled / congested'],
    [5, '5 pkts', 'orange', 'Moderate window'],
    [9, '9 pkts', 'orange', 'Moderate window'],
    [10, '10 pkts', 'positive', 'Healthy window'],
  ])('congestion %i → %s %s', (v, text, tone, label) => {
    expect(congestionCell(v)).toMatchObject({ text, tone, label });
  });

  it('has no measure for values that are not numbers', () => {
    expect([rttCell('fast'), jitterCell(null), congestionCell(undefined)]).toEqual([null, null, null]);
  });

  it.each([
    ['3', 'amex'],
    [4, 'visa'],
    ['5', 'mc'],
    ['6', 'discover'],
    ['Mastercard', 'mastercard'],
    ['JCB', 'jcb'],
    ['7', null],
    ['diners', null],
    [null, null],
  ])('card %j → %s', (v, brand) => {
    expect(cardBrand(v)).toBe(brand);
  });

  it('links a map search to local2 before local', () => {
    expect(mapLink({ local: 'Paris', local2: '1 Main St & 2nd' })).toBe(
      'https://www.google.com/maps/search/?api=1&query=1%20Main%20St%20%26%202nd',
    );
    expect(mapLink({ local: 'Paris' })).toContain('query=Paris');
  });

  it('names channel-kind icons by family', () => {
    expect(kindIconName({ i1: '', i2: 'sms', t: 'SMS' })).toBe('sms');
    expect(kindIconName({ i1: 'lab', i2: 'whatsapp', t: '' })).toBe('lab la-whatsapp');
    expect(kindIconName({ i1: 'fab', i2: 'tiktok', t: '' })).toBe('fab fa-tiktok');
    expect(kindIconName(undefined)).toBe('chat');
  });
});

describe('flags and avatars', () => {
  it.each([
    [['dnc', 'ue'], ['dnc', 'ue']],
    ['dnc,od|ode', ['dnc', 'od', 'ode']],
    ['', []],
    [null, []],
  ])('flags %j → %j', (flg, codes) => {
    expect(flagCodes(flg)).toEqual(codes);
  });
  it('names known flags and keeps unknown codes as they are', () => {
    expect(['dnc', 'dncbe', 'up', 'ue', 'od', 'ode', 'zz'].map(flagName)).toEqual([
      'Do not call',
      'Unsubscribed from Broadcast Email',
      'SMS Undeliverable',
      'Email Undeliverable',
      'Missing Phone Opt-in',
      'Missing Email Opt-in',
      'zz',
    ]);
  });
  it.each([
    [{ nf: 'ada', nl: 'lovelace', n: 'X' }, 'AL'],
    [{ nf: 'ada' }, 'A'],
    [{ n: 'bo' }, 'B'],
    [{ u: 'cy' }, 'C'],
    [{ n: '  ' }, '?'],
    [{}, '?'],
  ])('initials of %j are %s', (row, want) => {
    expect(rowInitials(row)).toBe(want);
  });
  it('adds the avatar column for contact, user and ses grids, or with avatar data', () => {
    expect(['contact', 'user', 'ses', 'chan', ''].map((k) => hasAvatarColumn(k))).toEqual([true, true, true, false, false]);
    expect(hasAvatarColumn('', { 7: 'x.png' })).toBe(true);
    expect(hasAvatarColumn('', {})).toBe(false);
  });
});
