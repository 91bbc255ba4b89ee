import { describe, expect, it } from 'vitest';
import { callNumber, dialerContact, getMeta24hStatus, headerHandle, headerName, toggledVisibility } from './rules';
import type { ConversationRow } from '../types';

const fmt = (v: string) => (/^\d{11}$/.test(v) ? `+${v[0]} (${v.slice(1, 4)}) ${v.slice(4, 7)}-${v.slice(7)}` : v);

describe('header name and handle', () => {
  it.each<[string, ConversationRow, string, string]>([
    ['name and a different phone handle', { n: 'Olivia Hartley', tc: '14155551000' }, 'Olivia Hartley', '+1 (415) 555-1000'],
    ['no name: the formatted handle, no repeat', { tc: '14155551000' }, '+1 (415) 555-1000', ''],
    ['name equal to the handle as digits', { n: '+1 415-555-1000', tc: '14155551000' }, '+1 415-555-1000', ''],
    ['e-mail handle shown as written', { n: 'Visitor', tc: 'Maya@Example.com' }, 'Visitor', 'Maya@Example.com'],
    ['nothing at all', {}, 'No name', ''],
  ])('%s', (_n, row, name, handle) => {
    const shown = headerName(row, fmt);
    expect(shown).toBe(name);
    expect(headerHandle(row, shown, fmt)).toBe(handle);
  });
});

describe('calling from the header', () => {
  const X = '683972005c75ab2b4176c22a';
  const C = '6836cf00c159d11cb5ce074d';
  it.each<[string, ConversationRow, Record<string, unknown> | null, string]>([
    ['the handle when dialable', { tc: ' +1 415 555 1000 ' }, { p: '14155550000' }, '+1 415 555 1000'],
    ['an e-mail handle falls to the contact phone', { tc: 'a@b.co' }, { p: '14155550000' }, '14155550000'],
    ['image names and paths are skipped', { tc: '1234567.jpg' }, { p: '/img/1234567', p2: '4155550101' }, '4155550101'],
    ['too few or too many digits', { tc: '123456' }, { p: '1234567890123456' }, ''],
    ['the row phone and their handle last', { tc: 'x' }, null, ''],
    ['their handle', { tc: 'x', theirHandle: '4155551234' }, {}, '4155551234'],
  ])('%s', (_n, row, contact, number) => {
    expect(callNumber(row, contact)).toBe(number);
  });

  it.each<[string, ConversationRow, Record<string, unknown> | null, string]>([
    ['a real row contact', { id: 'c1', x: X }, { id: C }, X],
    ['a temporary row contact: the bound 24-character id', { id: 'c1', x: 't-c1' }, { id: C }, C],
    ['short ids: the row x, then the bound id', { id: 'c1', x: 'short' }, { id: 'b' }, 'short'],
    ['no row x: the bound id', { id: 'c1' }, { id: 'b' }, 'b'],
    ['nothing', { id: 'c1' }, null, ''],
  ])('contactId: %s', (_n, row, contact, expected) => {
    const rec = dialerContact(row, contact);
    expect(rec.contactId).toBe(expected);
    expect(rec).toMatchObject({ chatId: 'c1', id: 'c1', _id: 'c1' });
  });

  it('names the record from the row, else the contact', () => {
    expect(dialerContact({ id: 'c', n: 'Row' }, { name: 'Contact' })).toMatchObject({ n: 'Row', name: 'Row', x: '' });
    expect(dialerContact({ id: 'c' }, { name: 'Contact' })).toMatchObject({ n: 'Contact', name: 'Contact' });
  });
});

describe('the 24-hour window', () => {
  const start = 1_700_000_000;
  it.each<[string, number, string, string]>([
    ['just opened', 0, '24h 00m 00s remaining', 'positive'],
    ['one second above half a day', 86_400 - 43_201, '12h 00m 01s remaining', 'positive'],
    ['exactly half a day left', 86_400 - 43_200, '12h 00m 00s remaining', 'positive'],
    ['one second below half a day', 86_400 - 43_199, '11h 59m 59s remaining', 'warning'],
    ['exactly two hours left', 86_400 - 7_200, '2h 00m 00s remaining', 'warning'],
    ['below two hours', 86_400 - 7_199, '1h 59m 59s remaining', 'negative'],
    ['ended', 86_400, '24h Window Expired', 'negative'],
  ])('%s', (_n, elapsed, label, color) => {
    const s = getMeta24hStatus({ last_customer_msg_at: start }, start + elapsed);
    expect([s.label, s.color]).toEqual([label, color]);
  });

  it('falls back to the activity time, in seconds or milliseconds, and reads "Expired" without one', () => {
    expect(getMeta24hStatus({ d: start * 1000 }, start + 60).label).toBe('23h 59m 00s remaining');
    expect(getMeta24hStatus({ d: start }, start + 60).label).toBe('23h 59m 00s remaining');
    expect(getMeta24hStatus({}, start).label).toBe('Expired');
  });
});

describe('visibility changes', () => {
  it('keeps inboxes in place and adds or removes one user', () => {
    expect(toggledVisibility(['inbox', 'u1'], 'u2', true)).toEqual(['inbox', 'u1', 'u2']);
    expect(toggledVisibility(['inbox', 'u1', 'u2'], 'u1', false)).toEqual(['inbox', 'u2']);
    expect(toggledVisibility(undefined, 'u1', true)).toEqual(['u1']);
  });
});
