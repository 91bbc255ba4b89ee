import { describe, expect, it } from 'vitest';
import { isQuietAt, snoozeEnd, snoozeMinutesLeft, type QuietPrefs } from './quietHours';

const base: QuietPrefs = {
  quietHoursEnabled: true,
  quietHoursStart: '21:00',
  quietHoursEnd: '08:00',
  quietHoursWeekend: false,
  quietHoursTimezone: 'UTC',
  snoozeUntil: null,
};

// 2024-01-03 is a Wednesday, 2024-01-06 a Saturday, 2024-01-07 a Sunday.
const utc = (day: number, hh: number, mm: number) => Date.UTC(2024, 0, day, hh, mm);

describe('quiet hours', () => {
  it.each([
    ['21:00-08:00 at 23:30', {}, utc(3, 23, 30), true],
    ['21:00-08:00 at 07:59', {}, utc(3, 7, 59), true],
    ['21:00-08:00 at 08:00', {}, utc(3, 8, 0), false],
    ['21:00-08:00 at 21:00', {}, utc(3, 21, 0), true],
    ['21:00-08:00 at 20:59', {}, utc(3, 20, 59), false],
    ['21:00-08:00 at midnight', {}, utc(4, 0, 0), true],
    ['09:00-17:00 at 12:00', { quietHoursStart: '09:00', quietHoursEnd: '17:00' }, utc(3, 12, 0), true],
    ['09:00-17:00 at 17:00', { quietHoursStart: '09:00', quietHoursEnd: '17:00' }, utc(3, 17, 0), false],
    ['09:00-17:00 at 08:59', { quietHoursStart: '09:00', quietHoursEnd: '17:00' }, utc(3, 8, 59), false],
    ['switched off', { quietHoursEnabled: false }, utc(3, 23, 30), false],
    ['weekend on: Saturday noon', { quietHoursWeekend: true }, utc(6, 12, 0), true],
    ['weekend on: Sunday noon', { quietHoursWeekend: true }, utc(7, 12, 0), true],
    ['weekend off: Saturday noon', {}, utc(6, 12, 0), false],
    ['weekend on: Wednesday noon', { quietHoursWeekend: true }, utc(3, 12, 0), false],
    // 02:30 UTC is 21:30 of the previous evening in New York (UTC-5 in January).
    ['zone: New York evening', { quietHoursTimezone: 'America/New_York' }, utc(4, 2, 30), true],
    ['zone: New York afternoon', { quietHoursTimezone: 'America/New_York' }, utc(3, 20, 0), false],
    // Saturday 03:00 UTC is still Friday 22:00 in New York: the weekday comes from the zone.
    [
      'zone decides the weekday',
      { quietHoursTimezone: 'America/New_York', quietHoursWeekend: true, quietHoursStart: '09:00', quietHoursEnd: '17:00' },
      utc(6, 3, 0),
      false,
    ],
    ['unknown zone is never quiet', { quietHoursTimezone: 'Mars/Olympus_Mons' }, utc(3, 23, 30), false],
    ['malformed times fall back to 21:00-08:00', { quietHoursStart: 'late', quietHoursEnd: '25:99' }, utc(3, 22, 0), true],
    ['a running snooze is quiet even when switched off', { quietHoursEnabled: false, snoozeUntil: utc(3, 13, 0) }, utc(3, 12, 0), true],
    ['an ended snooze is not', { quietHoursEnabled: false, snoozeUntil: utc(3, 12, 0) }, utc(3, 12, 0), false],
  ] as const)('%s', (_name, over, now, quiet) => {
    expect(isQuietAt({ ...base, ...over }, now)).toBe(quiet);
  });
});

describe('snooze', () => {
  const now = new Date(2024, 0, 5, 23, 50).getTime(); // local time

  it.each([
    ['30m', now + 30 * 60_000],
    ['1h', now + 60 * 60_000],
    ['2h', now + 120 * 60_000],
    [45, now + 45 * 60_000],
    ['tomorrow', new Date(2024, 0, 6, 8, 0, 0, 0).getTime()],
    ['3 days', now + 60 * 60_000],
    [undefined, now + 60 * 60_000],
    [Number.NaN, now + 60 * 60_000],
  ])('%s ends at the expected time', (choice, end) => {
    expect(snoozeEnd(choice, now)).toBe(end);
  });

  it('"tomorrow" is the next calendar day even just after midnight, across a month end', () => {
    expect(snoozeEnd('tomorrow', new Date(2024, 0, 31, 0, 10).getTime())).toBe(new Date(2024, 1, 1, 8, 0).getTime());
  });

  it.each([
    [60_000, 1],
    [61_000, 2],
    [1, 1],
    [0, 0],
    [-5_000, 0],
  ])('%i ms left shows %i minutes', (left, minutes) => {
    expect(snoozeMinutesLeft(now + left, now)).toBe(minutes);
  });

  it('no snooze shows 0 minutes', () => {
    expect(snoozeMinutesLeft(null, now)).toBe(0);
  });
});
