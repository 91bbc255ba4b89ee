import { describe, expect, it } from 'vitest';
import { appendedNote, callLine, customerName, formatDuration, inviteLink, newRoomId, randomBase36, ROOM_ID_RE, withInvitation } from './meetLinks';

describe('room ids', () => {
  it('are "meet-", six base-36 digits and the time in base 36, drawn from Web Crypto', () => {
    const id = newRoomId(1_700_000_000_000);
    expect(id).toMatch(/^meet-[0-9a-z]{6}-loyw3v28$/);
    expect(ROOM_ID_RE.test(id)).toBe(true);
    expect(new Set(Array.from({ length: 20 }, () => newRoomId(1)))).toHaveProperty('size', 20);
  });

  it('skip bytes that would favour some digits', () => {
    // 252..255 are skipped; 0, 35 and 251 map to "0", "z" and "z".
    const bytes = [255, 252, 0, 35, 251, 36, 71, 1];
    let i = 0;
    const fill = (b: Uint8Array) => b.map(() => bytes[i++ % bytes.length]);
    expect(randomBase36(6, fill)).toBe('0zz0z1');
  });
});

describe('invitation links and text', () => {
  it.each<[string, { n?: string; tc?: string } | null, string, string]>([
    ['the name, URI-encoded', { n: 'Ann & Bob Lee', tc: '14155551000' }, 'Ann & Bob Lee', 'https://s.example.io/meet/meet-abc123-x?name=Ann%20%26%20Bob%20Lee'],
    ['markup is encoded, not kept', { n: '<b>Zoë</b>' }, '<b>Zoë</b>', 'https://s.example.io/meet/meet-abc123-x?name=%3Cb%3EZo%C3%AB%3C%2Fb%3E'],
    ['the handle without a name', { n: '  ', tc: '14155551000' }, '14155551000', 'https://s.example.io/meet/meet-abc123-x?name=14155551000'],
    ['neither: "Customer"', {}, 'Customer', 'https://s.example.io/meet/meet-abc123-x?name=Customer'],
    ['no conversation: "Customer"', null, 'Customer', 'https://s.example.io/meet/meet-abc123-x?name=Customer'],
  ])('%s', (_n, row, name, link) => {
    expect(customerName(row)).toBe(name);
    expect(inviteLink('https://s.example.io/', 'meet-abc123-x', customerName(row))).toBe(link);
  });

  it.each([
    ['', 'P: L'],
    ['Hello', 'Hello\n\nP: L'],
    ['Two\nlines', 'Two\nlines\n\nP: L'],
  ])('the invitation follows %j after a blank line', (current, expected) => {
    expect(withInvitation(current, 'L', 'P: ')).toBe(expected);
  });
});

describe('durations and the call line', () => {
  it.each([
    [0, '00:00'],
    [7, '00:07'],
    [65, '01:05'],
    [187, '03:07'],
    [6000, '100:00'],
    [-3, '00:00'],
    [Number.NaN, '00:00'],
  ])('%d s → %s', (s, shown) => {
    expect(formatDuration(s)).toBe(shown);
  });

  it.each<[unknown, string]>([
    [undefined, 'Video Call completed (Duration: 01:05)'],
    ['', 'Video Call completed (Duration: 01:05)'],
    ['Prefers mornings.', 'Prefers mornings.\nVideo Call completed (Duration: 01:05)'],
    ['Deal: 3 seats\n\n', 'Deal: 3 seats\nVideo Call completed (Duration: 01:05)'],
    [42, 'Video Call completed (Duration: 01:05)'],
  ])('the line goes after the note %j', (before, after) => {
    expect(appendedNote(before, callLine('01:05'))).toBe(after);
  });

  it('a missing formatted duration reads 00:00', () => {
    expect(callLine(undefined)).toBe('Video Call completed (Duration: 00:00)');
  });
});
