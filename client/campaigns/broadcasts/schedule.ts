// The schedule step's defaults: the first weekday after today at 10:00 in the
// schedule zone, and the zones the picker offers.

export const SCHEDULE_ZONES = [
  'UTC',
  'America/New_York',
  'America/Chicago',
  'America/Denver',
  'America/Los_Angeles',
  'America/Phoenix',
  'America/Anchorage',
  'Pacific/Honolulu',
  'Europe/London',
  'Europe/Paris',
  'Europe/Berlin',
  'Europe/Rome',
  'Europe/Madrid',
  'Europe/Moscow',
  'Asia/Tokyo',
  'Asia/Shanghai',
  'Asia/Singapore',
  'Asia/Kolkata',
  'Asia/Dubai',
  'Australia/Sydney',
  'Australia/Melbourne',
];

/** The picker's zones: the user's own zone second when the list lacks it. */
export function zoneOptions(userZone: string): string[] {
  if (!userZone || SCHEDULE_ZONES.includes(userZone)) return [...SCHEDULE_ZONES];
  return [SCHEDULE_ZONES[0], userZone, ...SCHEDULE_ZONES.slice(1)];
}

export function filterZones(zones: string[], typed: string): string[] {
  const q = typed.trim().toLowerCase();
  return q ? zones.filter((z) => z.toLowerCase().includes(q)) : zones;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** Today's calendar date in a zone; throws for an unknown zone. */
function todayIn(zone: string, now: Date): { y: number; m: number; d: number } {
  const parts = new Intl.DateTimeFormat('en-US', { timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit' }).formatToParts(now);
  const get = (t: string) => Number(parts.find((p) => p.type === t)?.value);
  const out = { y: get('year'), m: get('month'), d: get('day') };
  if (![out.y, out.m, out.d].every(Number.isFinite)) throw new RangeError('unreadable date');
  return out;
}

function nextWeekdayText(y: number, m: number, d: number): string {
  // Calendar arithmetic on a UTC date: no zone offset can move the day.
  const day = new Date(Date.UTC(y, m - 1, d + 1));
  const wd = day.getUTCDay();
  if (wd === 6) day.setUTCDate(day.getUTCDate() + 2);
  else if (wd === 0) day.setUTCDate(day.getUTCDate() + 1);
  return `${day.getUTCFullYear()}-${pad(day.getUTCMonth() + 1)}-${pad(day.getUTCDate())} 10:00`;
}

/**
 * "YYYY-MM-DD 10:00": the day after today in the zone, moved past a weekend.
 * When the zone cannot be used, the same rule in the browser's own time.
 */
export function defaultSchedule(zone: string, now: Date = new Date()): string {
  try {
    const { y, m, d } = todayIn(zone, now);
    return nextWeekdayText(y, m, d);
  } catch {
    return nextWeekdayText(now.getFullYear(), now.getMonth() + 1, now.getDate());
  }
}

/** The integers of a "YYYY-MM-DD HH:MM" text, or null when it is not one. */
export function parseScheduleText(text: string): { sdy: number; sdm: number; sdd: number; sth: number; stm: number } | null {
  const m = /^\s*(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{2})\s*$/.exec(text || '');
  if (!m) return null;
  const [sdy, sdm, sdd, sth, stm] = m.slice(1).map(Number);
  if (sdm < 1 || sdm > 12 || sdd < 1 || sdd > 31 || sth > 23 || stm > 59) return null;
  return { sdy, sdm, sdd, sth, stm };
}

export function scheduleTextOf(rec: { sdy?: number; sdm?: number; sdd?: number; sth?: number; stm?: number }): string {
  if (rec.sdy === undefined) return '';
  return `${rec.sdy}-${pad(rec.sdm ?? 1)}-${pad(rec.sdd ?? 1)} ${pad(rec.sth ?? 0)}:${pad(rec.stm ?? 0)}`;
}

/**
 * The moment a schedule text names in a zone (for the audience analysis),
 * or null. Found by correcting a UTC guess with the zone's offset twice, which
 * settles across a daylight-saving change.
 */
export function momentOf(text: string, zone: string): Date | null {
  const p = parseScheduleText(text);
  if (!p) return null;
  const wall = Date.UTC(p.sdy, p.sdm - 1, p.sdd, p.sth, p.stm);
  try {
    const fmt = new Intl.DateTimeFormat('en-US', { timeZone: zone, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric' });
    const offsetAt = (t: number) => {
      const parts = fmt.formatToParts(new Date(t));
      const g = (k: string) => Number(parts.find((x) => x.type === k)?.value);
      return Date.UTC(g('year'), g('month') - 1, g('day'), g('hour'), g('minute')) - t;
    };
    let t = wall - offsetAt(wall);
    t = wall - offsetAt(t);
    return Number.isFinite(t) ? new Date(t) : null;
  } catch {
    return null;
  }
}
