// Quiet hours and snooze: when alert sounds stay silent.

import { DEFAULT_QUIET_END, DEFAULT_QUIET_START, type AlertPrefs } from './preferences';

export type QuietPrefs = Pick<
  AlertPrefs,
  'quietHoursEnabled' | 'quietHoursStart' | 'quietHoursEnd' | 'quietHoursWeekend' | 'quietHoursTimezone' | 'snoozeUntil'
>;

const MINUTE = 60_000;

/** Minutes since midnight of an "HH:MM" text; the fallback's when the text is not one. */
export function clockMinutes(text: unknown, fallback: string): number {
  const m = typeof text === 'string' ? /^\s*(\d{1,2}):(\d{2})\s*$/.exec(text) : null;
  if (m && Number(m[1]) < 24 && Number(m[2]) < 60) return Number(m[1]) * 60 + Number(m[2]);
  return clockMinutes(fallback, '00:00');
}

const formatters = new Map<string, Intl.DateTimeFormat>();

/** Weekday ("Mon" … "Sun") and minutes since midnight at `now` in `zone`; throws for an unknown zone. */
export function zonedClock(now: number, zone: string): { weekday: string; minutes: number } {
  let fmt = formatters.get(zone);
  if (!fmt) {
    fmt = new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      weekday: 'short',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    });
    formatters.set(zone, fmt);
  }
  const parts = fmt.formatToParts(new Date(now));
  const get = (type: string) => parts.find((p) => p.type === type)?.value ?? '';
  // Some engines still write midnight as "24" under h23.
  const hour = Number(get('hour')) % 24;
  return { weekday: get('weekday'), minutes: hour * 60 + Number(get('minute')) };
}

export function isSnoozedAt(snoozeUntil: number | null, now: number): boolean {
  return typeof snoozeUntil === 'number' && snoozeUntil > now;
}

/** Whether alerts are quiet at `now`: a running snooze, or the scheduled quiet period. */
export function isQuietAt(prefs: QuietPrefs, now: number): boolean {
  if (isSnoozedAt(prefs.snoozeUntil, now)) return true;
  if (!prefs.quietHoursEnabled) return false;
  try {
    const { weekday, minutes } = zonedClock(now, prefs.quietHoursTimezone);
    if (prefs.quietHoursWeekend && (weekday === 'Sat' || weekday === 'Sun')) return true;
    const start = clockMinutes(prefs.quietHoursStart, DEFAULT_QUIET_START);
    const end = clockMinutes(prefs.quietHoursEnd, DEFAULT_QUIET_END);
    if (start <= end) return start <= minutes && minutes < end;
    return minutes >= start || minutes < end; // the period crosses midnight
  } catch {
    // a zone this browser does not know: never silence alerts because of it
    return false;
  }
}

const PRESET_MINUTES: Record<string, number> = { '30m': 30, '1h': 60, '2h': 120 };

/**
 * End of a snooze chosen at `now`: a number of minutes, "30m", "1h", "2h", or
 * "tomorrow" (08:00 local time of the next day); anything else is one hour.
 */
export function snoozeEnd(choice: unknown, now: number): number {
  if (choice === 'tomorrow') {
    const d = new Date(now);
    d.setDate(d.getDate() + 1);
    d.setHours(8, 0, 0, 0);
    return d.getTime();
  }
  let minutes = 60;
  if (typeof choice === 'number' && Number.isFinite(choice)) minutes = choice;
  else if (typeof choice === 'string' && choice in PRESET_MINUTES) minutes = PRESET_MINUTES[choice];
  return now + minutes * MINUTE;
}

/** Whole minutes of snooze left, counted up; 0 when not snoozed. */
export function snoozeMinutesLeft(snoozeUntil: number | null, now: number): number {
  return isSnoozedAt(snoozeUntil, now) ? Math.ceil(((snoozeUntil as number) - now) / MINUTE) : 0;
}
