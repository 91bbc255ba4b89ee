import { describe, expect, test } from 'vitest';
import { browserZone } from './record';
import { defaultSchedule, filterZones, momentOf, parseScheduleText, zoneOptions } from './schedule';

describe('the default schedule: 10:00 on the next weekday in the schedule zone', () => {
  test.each([
    ['a Tuesday', '2026-03-03T15:00:00Z', 'America/New_York', '2026-03-04 10:00'],
    ['a Friday moves past the weekend', '2026-03-06T15:00:00Z', 'America/New_York', '2026-03-09 10:00'],
    ['a Saturday', '2026-03-07T15:00:00Z', 'Europe/Paris', '2026-03-09 10:00'],
    // Tuesday 23:30 in UTC is already Wednesday morning in Tokyo.
    ['the zone is a day ahead of UTC', '2026-03-03T23:30:00Z', 'Asia/Tokyo', '2026-03-05 10:00'],
    ['the same moment read in UTC', '2026-03-03T23:30:00Z', 'UTC', '2026-03-04 10:00'],
    // Friday 03:00 UTC is still Thursday evening in Los Angeles: Friday is the next day there.
    ['the zone is a day behind', '2026-03-06T03:00:00Z', 'America/Los_Angeles', '2026-03-06 10:00'],
  ])('%s', (_name, now, zone, expected) => {
    expect(defaultSchedule(zone, new Date(now))).toBe(expected);
  });

  test('an unusable zone falls back to the browser time', () => {
    const now = new Date('2026-03-03T12:00:00Z');
    expect(defaultSchedule('Not/A_Zone', now)).toBe(defaultSchedule(browserZone(), now));
    expect(defaultSchedule('', now)).toMatch(/^\d{4}-\d{2}-\d{2} 10:00$/);
  });
});

describe('zones and schedule texts', () => {
  test('the user zone is offered second when missing; typing filters', () => {
    expect(zoneOptions('America/Chicago')[1]).toBe('America/New_York');
    expect(zoneOptions('Pacific/Auckland').slice(0, 3)).toEqual(['UTC', 'Pacific/Auckland', 'America/New_York']);
    expect(filterZones(zoneOptions('UTC'), 'aSiA/')).toEqual(['Asia/Tokyo', 'Asia/Shanghai', 'Asia/Singapore', 'Asia/Kolkata', 'Asia/Dubai']);
  });

  test.each([
    ['2026-03-09 09:30', { sdy: 2026, sdm: 3, sdd: 9, sth: 9, stm: 30 }],
    ['2026-3-9 9:05', { sdy: 2026, sdm: 3, sdd: 9, sth: 9, stm: 5 }],
    ['2026-03-09', null],
    ['2026-00-09 09:30', null],
    ['2026-03-09 24:00', null],
    ['', null],
  ])('"%s" reads as %o', (text, out) => {
    expect(parseScheduleText(text)).toEqual(out);
  });

  test('a schedule text names its moment in the zone, across a daylight-saving change too', () => {
    expect(momentOf('2026-03-09 09:30', 'America/Chicago')?.toISOString()).toBe('2026-03-09T14:30:00.000Z');
    expect(momentOf('2026-03-07 09:30', 'America/Chicago')?.toISOString()).toBe('2026-03-07T15:30:00.000Z');
    expect(momentOf('2026-03-09 09:30', 'Not/A_Zone')).toBeNull();
  });
});
