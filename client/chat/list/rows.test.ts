import { describe, expect, test } from 'vitest';
import type { ConversationRow } from '../types';
import { constituentIds, groupEmailThreads, normaliseSubject, threadKey } from './grouping';
import { byRecent, decodeRow, dispositionOf, isSelectableId, matchesContact, newestRows, percentDecode, rowsOfAnswer, toSeconds, unreadOf } from './rows';

describe('times', () => {
  test.each<[unknown, number]>([
    [1_760_000_000, 1_760_000_000],
    [1_760_000_000_000, 1_760_000_000],
    ['1760000000', 1_760_000_000],
    [100_000_000_000, 100_000_000_000], // the threshold itself is still seconds
    [100_000_000_001, 100_000_000.001],
    [undefined, 0],
    ['soon', 0],
    [-5, 0],
  ])('%j → %d s', (input, seconds) => {
    expect(toSeconds(input)).toBe(seconds);
  });
});

describe('the newest rows', () => {
  // Times in seconds and milliseconds, ties, and rows without a time.
  const rows: ConversationRow[] = [500, 900, 700_000, 900, undefined, 1_700_000_000_000, 300, 900, 650, 1_700_000_000].map((d, k) => ({ id: `r${k}`, d }));
  test.each([0, 1, 3, 5, 10, 20])('the %i newest are the head of a stable sort by recency', (count) => {
    expect(newestRows(rows, count).map((r) => r.id)).toEqual(rows.slice().sort(byRecent).slice(0, count).map((r) => r.id));
  });
});

describe('row fields', () => {
  test.each<[unknown, number]>([
    [3, 3], [0, 0], [-1, 0], ['2', 2], ['0', 0], [true, 1], ['yes', 1], [null, 0], [undefined, 0], [Number.NaN, 0],
  ])('unread %j → %d', (ur, n) => {
    expect(unreadOf(ur)).toBe(n);
  });
  test.each<[Partial<ConversationRow>, number]>([
    [{}, 1], [{ ds: 2 }, 2], [{ ds: 0 }, 0], [{ ds: '99' as unknown as number }, 99], [{ ds: 1, status: 'Closed' }, 4],
  ])('disposition of %j is %d', (row, ds) => {
    expect(dispositionOf(row)).toBe(ds);
  });
  test.each<[unknown, boolean]>([
    ['68cd1978b2bc83affd9c3d95', true],
    ['68CD1978B2BC83AFFD9C3D95', true],
    ['gm-abcdefghijklmnopqrstu', true],
    ['sig-x', true],
    ['68cd1978b2bc83affd9c3d9', false], // 23 characters
    ['tmp-abc', false],
    ['', false],
    [42, false],
  ])('%j selectable: %s', (id, ok) => {
    expect(isSelectableId(id)).toBe(ok);
  });
  test('a list answer is a bare list or an object with result; non-objects are dropped', () => {
    expect(rowsOfAnswer([{ id: 'a' }, null, 3])).toEqual([{ id: 'a' }]);
    expect(rowsOfAnswer({ ok: true, result: [{ id: 'b' }] })).toEqual([{ id: 'b' }]);
    expect(rowsOfAnswer({ ok: false, err: 'x' })).toEqual([]);
  });
});

describe('percent decoding', () => {
  test.each<[string, string]>([
    ['plain text', 'plain text'],
    ['Hello%20there', 'Hello there'],
    ['50% off%21', '50% off!'],
    ['%E2%9C%93 done', '✓ done'],
    ['broken %E2%9C sequence', 'broken %E2%9C sequence'],
    ['100%', '100%'],
  ])('%j → %j', (input, output) => {
    expect(percentDecode(input)).toBe(output);
  });
  test('a row is decoded only once', () => {
    const row = decodeRow({ b: 'literal %2541' });
    expect(row.b).toBe('literal %41');
    expect(decodeRow(row).b).toBe('literal %41');
  });
});

describe('contact matching', () => {
  const row: ConversationRow = { x: 'c1', tc: '+1 (415) 555-1000' };
  test.each<[string, Parameters<typeof matchesContact>[1], boolean]>([
    ['by contact id', { contactId: 'c1' }, true],
    ['same digits', { phone: '14155551000' }, true],
    ['without the country code', { phone: '4155551000' }, true],
    ['too short to compare', { phone: '51000' }, false],
    ['other number', { phone: '4155559999' }, false],
    ['an e-mail never matches a phone handle', { email: 'A@B.C' }, false],
  ])('%s', (_n, who, ok) => {
    expect(matchesContact(row, who)).toBe(ok);
  });
  test('e-mail handles compare case-insensitively', () => {
    expect(matchesContact({ tc: 'Ava@Example.com ' }, { email: 'ava@example.COM' })).toBe(true);
  });
});

describe('e-mail thread grouping', () => {
  test.each<[string, string]>([
    ['Re: Invoice [#42]', 'invoice'],
    ['RE: Fwd: FW:  invoice', 'invoice'],
    ['Re[2]: Fwd[3]: Order  [ticket 9]  shipped', 'order shipped'],
    ['Invoice re: March', 'invoice re: march'],
  ])('subject %j → %j', (subject, normal) => {
    expect(normaliseSubject(subject)).toBe(normal);
  });

  test.each<[string, Partial<ConversationRow>, string]>([
    ['subject and recipient', { id: 'a', sub: 'Hi', tc: 'X@Y.z' }, 'sub-recip:hi|x@y.z'],
    ['recipient falls back to the contact', { id: 'a', subject: 'Hi', x: 'c9' }, 'sub-recip:hi|c9'],
    ['thread id without a subject', { id: 'a', tc: 'x@y.z', tid: 't1' }, 'tid:t1'],
    ['the row alone', { id: 'a' }, 'id:a'],
  ])('key: %s', (_n, row, key) => {
    expect(threadKey(row)).toBe(key);
  });

  test('merges by key; other channels and other keys stay apart; the newest row gives time, preview and subject', () => {
    const rows: ConversationRow[] = [
      { id: 'm1', c: 'gm', tc: 'ava@x.io', sub: 'Invoice', b: 'first', d: 100, ur: 1 },
      { id: 's1', c: 'tw', tc: 'ava@x.io', sub: 'Invoice', b: 'sms', d: 300, ur: 1 },
      { id: 'm2', c: 'email', tc: 'AVA@x.io', sub: 'RE: invoice [#42]', b: 'second', d: 200, ur: 2 },
      { id: 'm3', c: 'gm', tc: 'ava@x.io', sub: 'Other', b: 'other', d: 50 },
      { id: 'm4', c: 'o', tc: 'ava@x.io', sub: 'Invoice', b: 'older', d: 10, ur: true },
    ];
    const out = groupEmailThreads(rows);
    expect(out.map((r) => r.id)).toEqual(['m1', 's1', 'm3']);
    expect(out[0]).toMatchObject({ _constituentIds: ['m1', 'm2', 'm4'], ur: 4, d: 200, b: 'second', sub: 'RE: invoice [#42]' });
    expect(rows[0]).toMatchObject({ d: 100, ur: 1, b: 'first' }); // loaded rows are not changed
    expect(constituentIds(out[0])).toEqual(['m1', 'm2', 'm4']);
    expect(constituentIds(out[1])).toEqual(['s1']);
    expect(out[2]).toBe(rows[3]); // a row alone under its key is not copied
  });

  test('a row whose subject changed is grouped by its new subject', () => {
    const rows: ConversationRow[] = [
      { id: 'm1', c: 'gm', tc: 'a@x.io', sub: 'Invoice', d: 2 },
      { id: 'm2', c: 'gm', tc: 'a@x.io', sub: 'Invoice', d: 1 },
    ];
    expect(groupEmailThreads(rows)).toHaveLength(1);
    rows[1].sub = 'Delivery';
    expect(groupEmailThreads(rows).map((r) => r.id)).toEqual(['m1', 'm2']);
  });
});
