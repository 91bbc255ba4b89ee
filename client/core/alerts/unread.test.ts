import { describe, expect, it } from 'vitest';
import { customerUnread, entriesOf, internalUnread, type UnreadEntry } from './unread';

const me = { id: 'u1', email: 'ann@example.com' };

describe('customer unread', () => {
  it('sums the positive numeric counts only', () => {
    expect(customerUnread([{ ur: 2 }, { ur: 0 }, { ur: -1 }, { ur: '5' }, { ur: true }, {}, { ur: 3 }])).toBe(5);
  });

  it.each([
    ['a bare list', [{ ur: 1 }], 1],
    ['an object with result', { result: [{ ur: 4 }] }, 4],
    ['a list with junk entries', [null, 3, { ur: 2 }], 2],
  ])('reads %s', (_name, answer, total) => {
    expect(customerUnread(entriesOf(answer)!)).toBe(total);
  });

  it.each([[{ ok: false }], [null], ['<html>'], [{ result: 'x' }]])('refuses %j', (answer) => {
    expect(entriesOf(answer)).toBeNull();
  });
});

describe('internal unread', () => {
  const marks = { t1: 500, t2: 0, g9: 800 };

  it.each<[string, UnreadEntry, number]>([
    ['counts ur', { id: 'x', ur: 3, s: 'u2', d: 100 }, 3],
    ['a non-numeric ur counts one', { id: 'x', ur: 'yes', s: 'u2' }, 1],
    ['a missing ur counts one', { id: 'x', s: 'u2' }, 1],
    ['zero unread', { id: 'x', ur: 0, s: 'u2' }, 0],
    ['negative unread', { id: 'x', ur: -2, s: 'u2' }, 0],
    ['last sent by me', { id: 'x', ur: 2, s: 'u1' }, 0],
    ['last sent by the system', { id: 'x', ur: 2, s: 's' }, 0],
    ['last sent from my e-mail', { id: 'x', ur: 2, s: 'ann@example.com' }, 0],
    ['read mark equal to the last message', { id: 't1', ur: 2, s: 'u2', d: 500 }, 0],
    ['read mark after the last message', { id: 't1', ur: 2, s: 'u2', d: 400 }, 0],
    ['read mark before the last message', { id: 't1', ur: 2, s: 'u2', d: 501 }, 2],
    ['a zero read mark reads nothing', { id: 't2', ur: 2, s: 'u2', d: 1 }, 2],
    ['no last-message time', { id: 't1', ur: 2, s: 'u2' }, 2],
    ['read mark found by group id', { id: 'nope', g: 'g9', ur: 1, s: 'u2', d: 700 }, 0],
  ])('%s', (_name, entry, count) => {
    expect(internalUnread([entry], me, marks)).toBe(count);
  });

  it('a user without an e-mail does not match entries without a sender', () => {
    expect(internalUnread([{ id: 'x', ur: 1 }], { id: 'u1', email: '' }, {})).toBe(1);
  });
});
