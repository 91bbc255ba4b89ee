import { describe, expect, it } from 'vitest';
import type { MessageRecord } from '../types';
import {
  getSenderInitials,
  getSenderName,
  isMsgOutbound,
  isSystemSender,
  newTempId,
  normaliseMessage,
  sortMessages,
  splitRuns,
  type SenderContext,
} from './model';
import { formatDateDivider, showDateDivider } from './dates';

const ORG = '64b000000000000000000001';
const ME = '64a000000000000000000001';
const MATE = '64a000000000000000000002';

describe('placement: which messages are outbound once normalised', () => {
  const cases: Array<[string, MessageRecord, boolean]> = [
    ['no sender', { b: 'hi' }, false],
    ['empty sender', { s: '', b: 'hi' }, false],
    ['"rcvd"', { s: 'rcvd' }, false],
    ['the organisation id as sender (customer message)', { s: ORG }, false],
    ['sender equal to the message organisation', { s: 'org-x', os: 'org-x' }, false],
    ['transport marks a customer and the sender is short', { s: '15551234567', f: '0' }, false],
    ['transport marks a customer but the sender is a full user id', { s: ME, f: '0' }, true],
    ['the user', { s: ME }, true],
    ['a teammate', { s: MATE }, true],
    ['the system', { s: 'system' }, true],
  ];
  it.each(cases)('%s', (_name, raw, outbound) => {
    const m = normaliseMessage(raw, { orgId: ORG });
    expect(isMsgOutbound(m, ORG)).toBe(outbound);
  });
});

describe('normalising a message', () => {
  it('decodes the body, takes milliseconds as seconds, keeps the id under `id` and leaves the input alone', () => {
    const raw = { i: 'm1', b: 'caf%C3%A9%20ok', d: 1_700_000_000_500 };
    const m = normaliseMessage(raw, { order: 7 });
    expect(m).toMatchObject({ id: 'm1', b: 'café ok', d: 1_700_000_000.5, _order: 7 });
    expect(raw.b).toBe('caf%C3%A9%20ok');
  });

  it('gives a message without time the given now', () => {
    expect(normaliseMessage({ i: 'm1' }, { now: 42 }).d).toBe(42);
  });
});

it.each([
  ['0', true], [' System ', true], ['000000000000000000000000', true], ['BOT', true], ['auto', true],
  [ME, false], ['', false], ['rcvd', false],
])('isSystemSender(%j) is %s', (s, expected) => {
  expect(isSystemSender(s)).toBe(expected);
});

describe('order and runs', () => {
  it('sorts by time and keeps the arrival order of equal times', () => {
    const map: Record<string, MessageRecord> = {
      c: { id: 'c', d: 100, _order: 3 },
      a: { id: 'a', d: 100, _order: 1 },
      z: { id: 'z', d: 50, _order: 9 },
      b: { id: 'b', d: 100, _order: 2 },
    };
    expect(sortMessages(map).map((m) => m.id)).toEqual(['z', 'a', 'b', 'c']);
  });

  it('groups consecutive messages of one sender; no sender and "rcvd" are the same customer', () => {
    const sorted: MessageRecord[] = [
      { id: '1' }, { id: '2', s: 'rcvd' }, { id: '3', s: ME }, { id: '4', s: ME }, { id: '5', s: MATE }, { id: '6' }, { id: '7', s: ME },
    ];
    expect(splitRuns(sorted).map((r) => [r.sender, r.messages.map((m) => m.id).join('')])).toEqual([
      ['rcvd', '12'], [ME, '34'], [MATE, '5'], ['rcvd', '6'], [ME, '7'],
    ]);
  });
});

describe('date dividers', () => {
  const at = (y: number, mo: number, d: number, h: number) => new Date(y, mo, d, h).getTime() / 1000;
  it('precede the first run and a run whose first message is on another day than the message before', () => {
    const runs = splitRuns([
      { id: '1', d: at(2024, 4, 1, 9) },
      { id: '2', s: ME, d: at(2024, 4, 1, 23) },
      { id: '3', s: ME, d: at(2024, 4, 2, 8) }, // same sender, next day: a run of its own under the new day
      { id: '4', d: at(2024, 4, 2, 9) },
      { id: '5', s: ME, d: at(2024, 4, 3, 0) },
      { id: '6', s: ME, d: at(2024, 4, 3, 0) + 60 },
    ]);
    expect(runs.map((r) => r.messages.map((m) => m.id).join(''))).toEqual(['1', '2', '3', '4', '56']);
    expect(runs.map((_, i) => showDateDivider(runs, i))).toEqual([true, false, true, false, true]);
  });

  it('read "Today", "Yesterday", else the date written out', () => {
    const now = new Date(2024, 4, 15, 10).getTime();
    expect(formatDateDivider(at(2024, 4, 15, 0), now)).toBe('Today');
    expect(formatDateDivider(at(2024, 4, 14, 23), now)).toBe('Yesterday');
    expect(formatDateDivider(at(2024, 4, 13, 12), now)).toBe('Monday, May 13, 2024');
    expect(formatDateDivider(at(2024, 4, 13, 12), now, 'de-DE')).toBe('Montag, 13. Mai 2024');
  });
});

describe('sender names', () => {
  const ctx: SenderContext = {
    userId: ME,
    orgId: ORG,
    orgName: 'Harbour & Pine',
    groups: { [MATE]: { n: 'Theo Marchetti' } },
    conversation: { n: '', tc: '15551234567' },
    formatHandle: (h) => `+1 (${h.slice(1, 4)}) ${h.slice(4, 7)}-${h.slice(7)}`,
  };
  it.each([
    [ME, 'You'],
    ['system', 'Harbour & Pine (System)'],
    [MATE, 'Theo Marchetti'],
    ['64a00000000000000000ffff', 'Agent'],
    ['rcvd', '+1 (555) 123-4567'],
  ])('%s is %s', (s, name) => {
    expect(getSenderName(s, ctx)).toBe(name);
  });

  it('fall back to "System" and "Contact" without an organisation name or conversation', () => {
    expect(getSenderName('bot', { userId: ME, orgId: ORG })).toBe('System');
    expect(getSenderName('rcvd', { userId: ME, orgId: ORG })).toBe('Contact');
  });

  it.each([
    ['Theo Marchetti', 'TM'], ['ada', 'AD'], ['Harbour & Pine (System)', 'HP'], ['', '?'], ['élodie dupont', 'ÉD'],
  ])('initials of %j are %s', (name, initials) => {
    expect(getSenderInitials(name)).toBe(initials);
  });
});

it('temporary ids are "tmp-" and 28 letters and digits', () => {
  expect(newTempId()).toMatch(/^tmp-[A-Za-z0-9]{28}$/);
});
