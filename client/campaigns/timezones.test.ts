// Runs twice: under the machine's zone and again with TZ=Pacific/Auckland (see package.json), so a
// result that leaks the machine's own offset shows up as a failure in one of the two runs.
import { describe, expect, test } from 'vitest';
import {
  AREA_CODE_TIMEZONE_MAP,
  calculateAudienceTimezoneBreakdown,
  calculateNextLegalWindow,
  extractAreaCode,
  getTimezoneDisplayName,
  getTimezoneRegionKey,
  isWithinLegalDeliveryWindow,
  resolveContactTimezone,
  type WindowOptions,
} from './timezones';

const NY = 'America/New_York';
const SUNDAYS_OFF: WindowOptions = { avoidSundays: true };

describe('area codes and contact zones', () => {
  test('the table holds 287 distinct codes over 13 zones with the listed counts', () => {
    const perZone = new Map<string, number>();
    for (const zone of Object.values(AREA_CODE_TIMEZONE_MAP)) perZone.set(zone, (perZone.get(zone) ?? 0) + 1);
    expect(Object.keys(AREA_CODE_TIMEZONE_MAP)).toHaveLength(287);
    expect(Object.fromEntries(perZone)).toEqual({
      'America/New_York': 96, 'America/Toronto': 14, 'America/Montreal': 6, 'America/Chicago': 95,
      'America/Winnipeg': 2, 'America/Regina': 2, 'America/Denver': 12, 'America/Edmonton': 4,
      'America/Phoenix': 5, 'America/Los_Angeles': 45, 'America/Vancouver': 4, 'America/Anchorage': 1,
      'Pacific/Honolulu': 1,
    });
  });

  test.each<[string, unknown, string]>([
    ['+1 with punctuation', '+1 (212) 555-0100', '212'],
    ['ten digits with dashes', '212-555-0100', '212'],
    ['eleven digits not starting with 1', '22125550100', ''],
    ['seven digits', '555-0100', ''],
    ['a number value', 4155550101, '415'],
    ['null', null, ''],
    ['an object', { p: '2125550100' }, ''],
  ])('area code of %s', (_name, phone, code) => {
    expect(extractAreaCode(phone)).toBe(code);
  });

  test.each<[string, unknown, unknown, unknown, string]>([
    ['+1 (212) 555-0100', '+1 (212) 555-0100', {}, undefined, NY],
    ['212-555-0100', '212-555-0100', {}, undefined, NY],
    ['seven digits take the fallback', '555-0100', {}, 'America/Denver', 'America/Denver'],
    ['empty fallback is New York', '555-0100', {}, '', NY],
    ['tz wins over the phone', '+1 415 555 0101', { tz: 'Europe/Paris' }, undefined, 'Europe/Paris'],
    ['tz is trimmed', '', { tz: '  Asia/Tokyo ' }, undefined, 'Asia/Tokyo'],
    ['timezone when tz is absent', '4155550101', { timezone: 'Asia/Kolkata' }, undefined, 'Asia/Kolkata'],
    ['a tz that is no zone: the phone decides', '+1 415 555 0101', { tz: 'Not/A_Zone' }, undefined, 'America/Los_Angeles'],
    ['a numeric tz: the phone decides', '3125550100', { tz: 5 }, undefined, 'America/Chicago'],
    ['no phone text: the record tc', '', { tc: '+1 907 555 0100' }, undefined, 'America/Anchorage'],
    ['no phone text nor tc: the record phone', '', { phone: '808-555-0100' }, undefined, 'Pacific/Honolulu'],
    ['unmapped code: fallback', '+1 999 555 0100', {}, undefined, NY],
    ['null contact', '5145550100', null, undefined, 'America/Montreal'],
  ])('contact zone: %s', (_name, phone, contact, fallback, zone) => {
    expect(resolveContactTimezone(phone, contact as never, fallback)).toBe(zone);
  });

  test.each<[unknown, string, string]>([
    [NY, 'eastern', 'Eastern Time (EST/EDT)'],
    ['America/Toronto', 'eastern', 'Eastern Time (EST/EDT)'],
    ['America/Montreal', 'eastern', 'America/Montreal'],
    ['America/Winnipeg', 'central', 'Central Time (CST/CDT)'],
    ['America/Regina', 'other', 'America/Regina'],
    ['America/Phoenix', 'mountain', 'Mountain Standard (MST / No DST)'],
    ['America/Edmonton', 'mountain', 'Mountain Time (MST/MDT)'],
    ['AMERICA/LOS_ANGELES', 'pacific', 'Pacific Time (PST/PDT)'],
    ['America/Anchorage', 'alaska_hawaii', 'Alaska Time (AKST/AKDT)'],
    ['Pacific/Honolulu', 'alaska_hawaii', 'Hawaii Time (HST)'],
    ['Pacific/Auckland', 'other', 'Pacific/Auckland'],
    ['US/Pacific', 'pacific', 'Pacific Time (PST/PDT)'],
    ['Europe/Isle_of_Man', 'other', 'Europe/Isle of Man'],
    ['', 'eastern', 'Eastern Time'],
    [null, 'eastern', 'Eastern Time'],
  ])('region and display name of %s', (zone, key, name) => {
    expect(getTimezoneRegionKey(zone)).toBe(key);
    expect(getTimezoneDisplayName(zone)).toBe(name);
  });
});

describe('the window test', () => {
  // 15 June 2026 is a Monday; New York is at -04:00 then.
  test.each<[string, string, WindowOptions, boolean, string, string]>([
    ['08:59', '2026-06-15T08:59:00-04:00', {}, false, '8:59 AM (Mon)', 'Too early: 8:59 AM is before legal window (9:00 AM)'],
    ['09:00', '2026-06-15T09:00:00-04:00', {}, true, '9:00 AM (Mon)', 'Within legal delivery window'],
    ['17:59', '2026-06-15T17:59:00-04:00', {}, true, '5:59 PM (Mon)', 'Within legal delivery window'],
    ['18:00', '2026-06-15T18:00:00-04:00', {}, false, '6:00 PM (Mon)', 'Too late: 6:00 PM is after legal window (6:00 PM)'],
    ['00:30 is 12:30 AM', '2026-06-15T00:30:00-04:00', {}, false, '12:30 AM (Mon)', 'Too early: 12:30 AM is before legal window (9:00 AM)'],
    ['Sunday noon, Sundays avoided', '2026-06-14T12:00:00-04:00', SUNDAYS_OFF, false, '12:00 PM (Sun)', 'Sunday delivery restriction active'],
    ['Sunday noon, Sundays allowed', '2026-06-14T12:00:00-04:00', {}, true, '12:00 PM (Sun)', 'Within legal delivery window'],
    ['a narrower window', '2026-06-15T10:30:00-04:00', { startHour: 11, endHour: 15 }, false, '10:30 AM (Mon)', 'Too early: 10:30 AM is before legal window (11:00 AM)'],
  ])('%s in New York', (_name, iso, options, legal, local, reason) => {
    const check = isWithinLegalDeliveryWindow(NY, new Date(iso), options);
    expect(check).toMatchObject({ isLegal: legal, localTimeString: local, reason, timezone: NY });
  });

  test('the same moment reads in each zone by its own clock', () => {
    const moment = new Date('2026-01-15T14:30:00Z');
    expect(isWithinLegalDeliveryWindow('America/Chicago', moment)).toMatchObject({ currentHour: 8, currentMin: 30, isLegal: false });
    expect(isWithinLegalDeliveryWindow('Asia/Kolkata', moment)).toMatchObject({ currentHour: 20, currentMin: 0, weekday: 'Thu', isLegal: false });
    expect(isWithinLegalDeliveryWindow('Europe/London', moment)).toMatchObject({ currentHour: 14, currentMin: 30, isLegal: true });
  });

  test.each<[string, unknown, unknown, Partial<{ timezone: string; currentHour: number; currentMin: number; weekday: string }>]>([
    ['an invalid zone falls back to New York', 'Not/A_Zone', new Date('2026-06-15T13:00:00Z'), { timezone: NY, currentHour: 9 }],
    ['a null zone', null, new Date('2026-06-15T13:00:00Z'), { timezone: NY, currentHour: 9 }],
    ['a number moment is milliseconds', NY, Date.parse('2026-06-15T22:15:00Z'), { currentHour: 18, currentMin: 15 }],
    ['an ISO text moment', 'UTC', '2026-06-15T07:05:00Z', { currentHour: 7, currentMin: 5, weekday: 'Mon' }],
    ['an invalid date reads as noon with no weekday', NY, new Date('garbage'), { currentHour: 12, currentMin: 0, weekday: '' }],
  ])('bad input: %s', (_name, zone, moment, expected) => {
    expect(() => isWithinLegalDeliveryWindow(zone, moment as never)).not.toThrow();
    expect(isWithinLegalDeliveryWindow(zone, moment as never)).toMatchObject(expected);
  });

  test('midnight reads as hour 0, never 24', () => {
    expect(isWithinLegalDeliveryWindow('UTC', new Date('2026-06-15T00:00:00Z'))).toMatchObject({ currentHour: 0, localTimeString: '12:00 AM (Mon)' });
  });
});

describe('the next window', () => {
  test.each<[string, string, string, WindowOptions, string]>([
    ['before the window: the same day', '2026-06-15T07:00:00-04:00', NY, {}, '2026-06-15T13:00:00.000Z'],
    ['after the window: the next day', '2026-06-15T19:00:00-04:00', NY, {}, '2026-06-16T13:00:00.000Z'],
    ['on Sunday, Sundays avoided: Monday', '2026-06-14T12:00:00-04:00', NY, SUNDAYS_OFF, '2026-06-15T13:00:00.000Z'],
    ['early Sunday, Sundays avoided: Monday', '2026-06-14T06:00:00-04:00', NY, SUNDAYS_OFF, '2026-06-15T13:00:00.000Z'],
    ['Saturday evening, Sundays avoided: Monday', '2026-06-13T20:00:00-04:00', NY, SUNDAYS_OFF, '2026-06-15T13:00:00.000Z'],
    ['Saturday evening, Sundays allowed: Sunday', '2026-06-13T20:00:00-04:00', NY, {}, '2026-06-14T13:00:00.000Z'],
    // The clocks go forward on 8 March and back on 1 November 2026: 09:00 on the new offset.
    ['before the March change', '2026-03-07T20:00:00-05:00', NY, {}, '2026-03-08T13:00:00.000Z'],
    ['before the November change', '2026-10-31T20:00:00-04:00', NY, {}, '2026-11-01T14:00:00.000Z'],
    ['a half-hour zone', '2026-06-15T20:00:00+05:30', 'Asia/Kolkata', {}, '2026-06-16T03:30:00.000Z'],
    ['a half-hour zone across its change', '2026-04-04T20:00:00+10:30', 'Australia/Adelaide', {}, '2026-04-04T23:30:00.000Z'],
    ['after the window on the last of the month', '2026-06-30T22:00:00-04:00', NY, { startHour: 8 }, '2026-07-01T12:00:00.000Z'],
  ])('%s', (_name, iso, zone, options, expected) => {
    const next = calculateNextLegalWindow(new Date(iso), zone, options);
    expect(next.deferred).toBe(true);
    expect(next.nextDate.toISOString()).toBe(expected);
    const opening = isWithinLegalDeliveryWindow(zone, next.nextDate, options);
    expect(opening.isLegal).toBe(true);
    expect(opening.currentHour * 60 + opening.currentMin).toBe((options.startHour ?? 9) * 60);
  });

  test('inside the window nothing is deferred', () => {
    const moment = new Date('2026-06-15T12:00:00-04:00');
    expect(calculateNextLegalWindow(moment, NY)).toEqual({
      deferred: false,
      nextDate: moment,
      reason: 'Message is within legal window and can dispatch immediately',
    });
  });

  test('a deferral names the opening and the zone', () => {
    expect(calculateNextLegalWindow(new Date('2026-06-15T19:00:00-07:00'), 'America/Los_Angeles', { startHour: 10 })).toMatchObject({
      scheduledTimeString: '10:00 AM local recipient time',
      reason: 'Deferred to next legal window: 10:00 AM in Pacific Time (PST/PDT)',
    });
  });

  test.each<[string, unknown, unknown]>([
    ['an invalid zone', new Date('2026-06-15T23:00:00Z'), 'Not/A_Zone'],
    ['a null zone', new Date('2026-06-15T23:00:00Z'), null],
    ['an invalid date', new Date('nope'), NY],
    ['a window that never opens', new Date('2026-06-15T23:00:00Z'), NY],
  ])('bad input does not throw: %s', (name, moment, zone) => {
    const options = name === 'a window that never opens' ? { startHour: 18, endHour: 9 } : {};
    expect(() => calculateNextLegalWindow(moment as never, zone, options)).not.toThrow();
    const next = calculateNextLegalWindow(moment as never, zone, options);
    expect(next.nextDate).toBeInstanceOf(Date);
  });
});

describe('the audience breakdown', () => {
  // 13:30 UTC on a Monday in June: 09:30 in the east, 08:30 in Chicago, 06:30 on the west coast.
  const MOMENT = new Date('2026-06-15T13:30:00Z');
  const AUDIENCE = [
    { tc: '+1 212 555 0100' },
    { p: '416-555-0100' },
    { phone: '514 555 0100' },
    { tc: '312 555 0100' },
    { tc: '+1 303 555 0100' },
    { tc: '415 555 0100', tz: 'Europe/Paris' },
    { tc: '+1 907 555 0100' },
    { tc: '555-0100' },
    null,
    'not a contact',
  ];

  test('counts, quiet hours and percentages per region', () => {
    const b = calculateAudienceTimezoneBreakdown(AUDIENCE, MOMENT);
    expect(b).toMatchObject({ total: 8, totalQuietHours: 3, totalLegal: 5, hasQuietHoursViolations: true });
    const summary = Object.fromEntries(Object.entries(b.regions).map(([k, r]) => [k, [r.count, r.percentage, r.quietHoursCount]]));
    expect(summary).toEqual({
      eastern: [4, 50, 0],
      central: [1, 13, 1],
      mountain: [1, 13, 1],
      pacific: [0, 0, 0],
      alaska_hawaii: [1, 13, 1],
      other: [1, 13, 0],
    });
    expect(b.regions.other.label).toBe('International / Unmapped');
  });

  test('the fallback zone and the window options apply to every contact', () => {
    const b = calculateAudienceTimezoneBreakdown(AUDIENCE, MOMENT, { fallbackTz: 'America/Los_Angeles', startHour: 6 });
    expect(b.regions.pacific).toMatchObject({ count: 1, quietHoursCount: 0 });
    expect(b.regions.eastern.count).toBe(3);
    expect(b.totalQuietHours).toBe(1); // only Alaska (05:30) is before 06:00
  });

  test.each<[string, unknown]>([
    ['an empty list', []],
    ['no list', undefined],
    ['not a list', 'contacts'],
  ])('%s gives total 0 and every percentage 0', (_name, contacts) => {
    const b = calculateAudienceTimezoneBreakdown(contacts, MOMENT);
    expect(b).toMatchObject({ total: 0, totalQuietHours: 0, totalLegal: 0, hasQuietHoursViolations: false });
    expect(Object.values(b.regions).map((r) => r.percentage)).toEqual([0, 0, 0, 0, 0, 0]);
  });
});
