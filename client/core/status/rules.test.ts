import { describe, expect, it } from 'vitest';
import { clearAtFor, normaliseStatus, remainingTimeText, statusViews, type UserStatusRecord } from './rules';

// Local times. 2024-01-03 is a Wednesday, 2024-01-06 a Saturday, 2024-01-07 a Sunday.
const at = (day: number, hh = 10, mm = 0) => new Date(2024, 0, day, hh, mm).getTime();
const endOf = (month: number, day: number) => new Date(2024, month, day, 23, 59, 59, 999).getTime();
const MIN = 60_000;

describe('clear time of a duration', () => {
  it.each([
    ['30 minutes', '30m', at(3), at(3) + 30 * MIN],
    ['one hour', '1h', at(3), at(3) + 60 * MIN],
    ['two hours', '2h', at(3), at(3) + 120 * MIN],
    ['four hours', '4h', at(3), at(3) + 240 * MIN],
    ['today', 'today', at(3), endOf(0, 3)],
    ['today just before midnight', 'today', at(3, 23, 59), endOf(0, 3)],
    ['week on a Wednesday', 'week', at(3), endOf(0, 7)],
    ['week on a Saturday', 'week', at(6), endOf(0, 7)],
    ['week on a Sunday ends that day', 'week', at(7), endOf(0, 7)],
    ['week on a Sunday late evening', 'week', at(7, 23, 30), endOf(0, 7)],
    ['week across a month end', 'week', new Date(2024, 0, 29, 9).getTime(), endOf(1, 4)],
    ['never', 'never', at(3), null],
    ['anything else never clears', '3 weeks', at(3), null],
  ])('%s', (_name, duration, now, clearAt) => {
    expect(clearAtFor(duration, now)).toBe(clearAt);
  });
});

describe('remaining time text', () => {
  const now = at(3);
  it.each([
    [null, ''],
    [now, ''],
    [now - 1, ''],
    [now + 1, '1m'],
    [now + 59 * MIN, '59m'],
    [now + 59 * MIN + 1, '1h'],
    [now + 60 * MIN, '1h'],
    [now + 90 * MIN, '1h 30m'],
    [now + 23 * 60 * MIN + 59 * MIN, '23h 59m'],
    [now + 24 * 60 * MIN, '1d'],
    [now + 25 * 60 * MIN, '2d'],
    [now + 72 * 60 * MIN, '3d'],
  ])('until %s → "%s"', (clearAt, text) => {
    expect(remainingTimeText(clearAt, now)).toBe(text);
  });
});

describe('what a status reads as', () => {
  const now = at(3);
  const upper = (s: string) => s.toUpperCase(); // a stand-in translation, to see what is translated
  const status = (over: Partial<UserStatusRecord>): UserStatusRecord => ({ ...normaliseStatus({}), ...over });

  it.each<[string, Partial<UserStatusRecord>, Partial<ReturnType<typeof statusViews>>]>([
    [
      'available',
      {},
      { hasActiveStatus: false, isAvailable: true, displayEmoji: '', displayStatusText: 'AVAILABLE', statusIcon: 'lens', statusColor: 'positive', menuDisplayLabel: 'STATUS: AVAILABLE' },
    ],
    [
      'away',
      { code: 'away', emoji: '🌙' },
      { isAway: true, isAvailable: false, displayEmoji: '🌙', displayStatusText: 'AWAY', statusIcon: 'bedtime', statusColor: 'amber-9', menuDisplayLabel: '🌙 AWAY' },
    ],
    [
      'out of office',
      { code: 'oof', text: 'Out of Office', emoji: '🌴' },
      { isOof: true, displayStatusText: 'OUT OF OFFICE', statusIcon: 'beach_access', statusColor: 'orange-9', menuDisplayLabel: '🌴 OUT OF OFFICE' },
    ],
    [
      'do not disturb for two hours',
      { code: 'busy', text: 'Do Not Disturb', emoji: '⛔', clearAt: now + 120 * MIN, dnd: true },
      { isBusy: true, remainingTimeText: '2h', statusIcon: 'do_not_disturb_on', statusColor: 'negative', menuDisplayLabel: '⛔ DO NOT DISTURB (2h)' },
    ],
    [
      'a preset',
      { code: 'meeting', text: 'In a meeting', emoji: '🗓️', clearAt: now + 45 * MIN },
      { hasActiveStatus: true, displayStatusText: 'IN A MEETING', statusIcon: 'event', statusColor: 'primary', menuDisplayLabel: '🗓️ IN A MEETING (45m)' },
    ],
    [
      'a custom text is shown as typed',
      { code: 'custom', text: 'Lunch', emoji: '🥪' },
      { hasActiveStatus: true, isAvailable: false, displayStatusText: 'Lunch', statusIcon: 'lens', menuDisplayLabel: '🥪 Lunch' },
    ],
    [
      'a custom emoji alone',
      { code: 'custom', emoji: '🎧' },
      { hasActiveStatus: true, displayEmoji: '🎧', displayStatusText: 'AVAILABLE', menuDisplayLabel: 'STATUS: AVAILABLE' },
    ],
    [
      'a status past its clear time reads as available',
      { code: 'busy', text: 'Do Not Disturb', emoji: '⛔', clearAt: now - 1, dnd: true },
      { currentCode: 'available', hasActiveStatus: false, isAvailable: true, isBusy: false, displayEmoji: '', remainingTimeText: '', menuDisplayLabel: 'STATUS: AVAILABLE' },
    ],
  ])('%s', (_name, over, expected) => {
    expect(statusViews(status(over), now, upper)).toMatchObject(expected);
  });
});

describe('reading a stored or received status', () => {
  it.each([
    [null, { code: 'available', text: '', emoji: '', clearAt: null, clearDuration: 'never', dnd: false }],
    [{ code: 'away' }, { code: 'away', text: '', clearDuration: 'never', dnd: false }],
    [{ code: 5, text: ['x'], clearAt: 'soon', dnd: 'yes' }, { code: 'available', text: '', clearAt: null, dnd: false }],
    [{ code: 'custom', text: 'Lunch', clearAt: 123, clearDuration: '1h', dnd: true }, { code: 'custom', text: 'Lunch', clearAt: 123, clearDuration: '1h', dnd: true }],
  ])('%j', (source, expected) => {
    expect(normaliseStatus(source)).toMatchObject(expected);
  });
});
