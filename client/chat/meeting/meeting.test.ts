import { describe, expect, it } from 'vitest';
import type { MessageRecord } from '../types';
import { shortLink } from '../payment/paymentRequest';
import { bookedChoice, bookingLinkText, bookingSlug, choiceDigit, defaultSlots, firstName, nextDays, slotsText, toggleSlot } from './meeting';

describe('meeting booking', () => {
  it.each([
    [{ UUN: 'Ann.Lee@x.io' }, 15, 'annlee-15m'],
    [{ UN: 'Ada', UEMAIL: 'z@x.io' }, 30, 'ada-30m'],
    [{ UEM: 'Bo_Diddley+1@x.io' }, 60, 'bodiddley1-60m'],
    [{}, 15, 'advisor-15m'],
    [{ UUN: 'Ωμέγα' }, 15, 'advisor-15m'],
  ])('slug of %j at %i min is %s', (user, minutes, slug) => {
    expect(bookingSlug(user, minutes)).toBe(slug);
  });

  it('writes the booking link text with the first name and the contact id when known', () => {
    expect(firstName({ n: '  Ann Marie Lee' })).toBe('Ann');
    expect(firstName({ name: 'Bo' })).toBe('Bo');
    expect(firstName(null)).toBe('there');
    expect(bookingLinkText('Ann', 'annlee-15m', 'c 1')).toBe(`Hi Ann, please feel free to grab a time on my calendar here: ${shortLink('/b/annlee-15m?cid=c%201')}`);
    expect(bookingLinkText('there', 'x-15m')).toBe(`Hi there, please feel free to grab a time on my calendar here: ${shortLink('/b/x-15m')}`);
  });

  it('labels the next three days, across a month and a year end', () => {
    expect(nextDays(new Date(2026, 11, 30, 23, 59)).map((d) => d.label)).toEqual(['Tomorrow (Dec 31)', 'Fri (Jan 1)', 'Sat (Jan 2)']);
    expect(nextDays(new Date(2026, 1, 27)).map((d) => d.date)).toEqual(['2026-02-28', '2026-03-01', '2026-03-02']);
  });

  it('preselects three slots; a fourth is refused, a chosen one toggles off, then another fits', () => {
    const days = nextDays(new Date(2026, 11, 16));
    const slots = defaultSlots(days);
    expect(slots.map((s) => `${s.day} ${s.time}`)).toEqual(['Tomorrow (Dec 17) 02:00 PM EST', 'Fri (Dec 18) 10:30 AM EST', 'Sat (Dec 19) 01:00 PM EST']);
    const fourth = toggleSlot(slots, days[0], '09:30 AM');
    expect(fourth.refused).toBe(true);
    expect(fourth.slots).toEqual(slots);
    const off = toggleSlot(slots, days[1], '10:30 AM');
    expect(off.slots).toHaveLength(2);
    expect(toggleSlot(off.slots, days[1], '04:00 PM').slots.map((s) => s.time)).toEqual(['02:00 PM EST', '01:00 PM EST', '04:00 PM EST']);
  });

  it('writes the slots text one numbered line a slot', () => {
    const slots = defaultSlots(nextDays(new Date(2026, 11, 16)));
    expect(slotsText('Ann', 30, slots)).toBe(
      [
        'Hi Ann, do any of these times work for a quick 30-min chat?',
        '1) Tomorrow (Dec 17) at 02:00 PM EST',
        '2) Fri (Dec 18) at 10:30 AM EST',
        '3) Sat (Dec 19) at 01:00 PM EST',
        "Reply 1, 2, or 3 and I'll send an invite!",
      ].join('\n'),
    );
  });

  it.each([
    ['2', 2],
    [' 1 ', 1],
    ['Option 2', 2],
    ['option3', 3],
    ['OPTION 1', 1],
    ['2 please', 2],
    ['3.', 3],
    ['3pm doesn\'t work', null],
    ['10', null],
    ['1:30 works', null],
    ['4', null],
    ['Option  2', null],
    ['I pick 2', null],
    ['', null],
  ])('reply %j picks %j', (reply, digit) => {
    expect(choiceDigit(reply)).toBe(digit);
  });

  const proposal: MessageRecord = { id: 'm1', s: 'u1', b: 'Hi Ann, do any of these times work for a quick 15-min chat?\n1) …\nReply 1, 2, or 3 and I\'ll send an invite!', d: 100 };
  const answer = (b: string, extra: Partial<MessageRecord> = {}): MessageRecord => ({ id: 'm2', s: 'rcvd', b, d: 200, ...extra });

  it.each([
    ['a slots answer', [proposal, answer('Option 2')], { key: 'm2', digit: 2 }],
    ['one message only', [answer('2')], null],
    ['newest is the agent\'s', [answer('2'), { ...proposal, d: 300 }], null],
    ['no proposal before it', [{ id: 'm1', s: 'u1', b: 'How can I help?', d: 100 }, answer('2')], null],
    ['the key is the time and digit without an id', [proposal, { s: 'rcvd', b: '3', d: 250 }], { key: '250_3', digit: 3 }],
    ['the `i` key comes first', [proposal, answer('1', { i: 'srv-9' })], { key: 'srv-9', digit: 1 }],
  ])('%s', (_name, messages, expected) => {
    expect(bookedChoice(messages as MessageRecord[], new Set())).toEqual(expected);
  });

  it('handles each answer once; a later answer counts again', () => {
    const handled = new Set<string>();
    const first = bookedChoice([proposal, answer('Option 2')], handled);
    expect(first).not.toBeNull();
    handled.add(first!.key);
    expect(bookedChoice([proposal, answer('Option 2')], handled)).toBeNull();
    expect(bookedChoice([proposal, answer('Option 2'), answer('2', { id: 'm3', d: 300 })], handled)).toEqual({ key: 'm3', digit: 2 });
  });
});
