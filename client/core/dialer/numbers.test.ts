import { describe, expect, test } from 'vitest';
import { formatPhone, isDialable, numberToOpen, toE164 } from './numbers';

describe('number rules', () => {
  test.each([
    // text, dialable, E.164, display
    ['555-1234', true, '+5551234', '555-1234'],
    ['5551234567', true, '+15551234567', '(555) 123-4567'],
    ['15551234567', true, '+15551234567', '+1 (555) 123-4567'],
    ['+44 20 7946 0958', true, '+442079460958', '+44 20 7946 0958'],
    ['123456', false, '+123456', '123456'],
    ['1234567890123456', false, '+1234567890123456', '1234567890123456'],
    ['https://cdn.example.com/a/5551234567.png', false, '', ''],
    ['5551234567.JPEG', false, '', ''],
    ['me@5551234567.example', false, '', ''],
    ['C:\\avatars\\5551234567', false, '', ''],
  ])('%s', (text, dialable, e164, display) => {
    expect(isDialable(text)).toBe(dialable);
    expect(toE164(text)).toBe(e164);
    expect(formatPhone(text)).toBe(display);
  });

  test.each([
    ['the given number wins', '5550001111', { tc: '5552223333' }, '5550001111'],
    ['a refused given number falls back to the contact', '/img/x.png', { tc: '5552223333' }, '5552223333'],
    ['contact fields in order', '', { phone: 'n/a', tel: '5554445555', p2: '5556667777' }, '5554445555'],
    ['an avatar URL in p is never dialled', '', { p: 'https://cdn.example.com/5551234567' }, ''],
    ['an avatar picture name in p is never dialled', '', { p: '5551234567.webp' }, ''],
    ['p as plain text is dialled last', '', { p2: '12', p: '+1 555 888 9999' }, '+1 555 888 9999'],
    ['p that is not text is skipped', '', { p: 5551234567 }, ''],
    ['no number, no contact', '', null, ''],
  ])('opening: %s', (_name, phone, contact, want) => {
    expect(numberToOpen(phone, contact as Record<string, unknown> | null)).toBe(want);
  });
});
