// Recipient time zones and the daytime delivery window for campaigns.
// Pure functions that never throw: every zone check and every local reading goes through
// Intl.DateTimeFormat (one cached formatter per zone), so daylight-saving rules come from the
// platform's zone database rather than from a table of offsets kept here.

export interface WindowOptions {
  startHour?: number;
  endHour?: number;
  avoidSundays?: boolean;
  fallbackTz?: string;
}

export interface WindowCheck {
  isLegal: boolean;
  currentHour: number;
  currentMin: number;
  weekday: string;
  localTimeString: string;
  timezone: string;
  reason: string;
}

export interface NextWindow {
  deferred: boolean;
  nextDate: Date;
  scheduledTimeString?: string;
  reason: string;
}

export type RegionKey = 'eastern' | 'central' | 'mountain' | 'pacific' | 'alaska_hawaii' | 'other';

export interface RegionCount {
  label: string;
  count: number;
  percentage: number;
  quietHoursCount: number;
}

export interface AudienceBreakdown {
  total: number;
  totalQuietHours: number;
  totalLegal: number;
  hasQuietHoursViolations: boolean;
  regions: Record<RegionKey, RegionCount>;
}

/** What a contact record may carry for its zone; any other keys are ignored. */
export interface ZoneContact {
  tz?: unknown;
  timezone?: unknown;
  tc?: unknown;
  p?: unknown;
  phone?: unknown;
  [key: string]: unknown;
}

export type Moment = Date | number | string | null | undefined;

export const DEFAULT_ZONE = 'America/New_York';

const ZONE_CODES: ReadonlyArray<[string, string]> = [
  ['America/New_York', '201 202 203 207 212 215 216 239 240 248 252 267 301 302 305 315 321 330 336 339 347 351 352 386 401 404 407 410 412 413 419 434 440 443 470 475 484 508 516 518 540 561 570 585 603 607 609 610 614 617 631 646 678 703 704 716 717 718 724 727 732 740 754 757 770 772 774 781 786 802 803 804 813 814 828 843 845 848 856 860 862 864 865 908 910 914 917 919 929 937 941 954 973 978 980 984'],
  ['America/Toronto', '416 647 905 289 365 437 519 226 548 613 343 705 249 807'],
  ['America/Montreal', '514 438 450 579 418 581'],
  ['America/Chicago', '205 210 214 217 218 219 224 225 228 251 254 256 260 262 281 308 309 312 314 316 318 319 320 325 331 334 337 346 361 402 405 409 414 417 430 432 469 479 501 504 507 512 515 531 534 539 563 573 580 601 605 608 612 615 618 620 630 636 641 651 660 662 682 701 708 712 713 715 731 763 765 769 773 806 812 815 816 830 832 847 850 870 901 903 913 918 920 931 936 940 952 956 972 979 985'],
  ['America/Winnipeg', '204 431'],
  ['America/Regina', '306 639'],
  ['America/Denver', '208 303 307 385 406 435 505 575 719 720 801 970'],
  ['America/Edmonton', '403 587 780 825'],
  ['America/Phoenix', '480 520 602 623 928'],
  ['America/Los_Angeles', '206 209 213 253 310 323 360 408 415 424 425 442 503 509 510 530 541 559 562 564 619 626 628 650 657 661 669 702 707 714 725 747 760 775 805 818 820 831 858 909 916 925 949 951 971'],
  ['America/Vancouver', '250 604 778 236'],
  ['America/Anchorage', '907'],
  ['Pacific/Honolulu', '808'],
];

const CODE_TO_ZONE = new Map<string, string>();
for (const [zone, codes] of ZONE_CODES) for (const code of codes.split(' ')) CODE_TO_ZONE.set(code, zone);

/** North American area code → IANA zone. */
export const AREA_CODE_TIMEZONE_MAP: Readonly<Record<string, string>> = Object.freeze(Object.fromEntries(CODE_TO_ZONE));

export const REGION_LABELS: Readonly<Record<RegionKey, string>> = Object.freeze({
  eastern: 'Eastern Time (EST/EDT)',
  central: 'Central Time (CST/CDT)',
  mountain: 'Mountain Time (MST/MDT)',
  pacific: 'Pacific Time (PST/PDT)',
  alaska_hawaii: 'Alaska & Hawaii',
  other: 'International / Unmapped',
});

export const REGION_KEYS = Object.keys(REGION_LABELS) as RegionKey[];

// ---- Formatters and local readings ----

// Invalid names are cached too (as null) so a list full of the same bad value stays cheap;
// the cache is emptied when it grows past what any real audience would need.
const MAX_CACHED_ZONES = 2000;
const formatters = new Map<string, Intl.DateTimeFormat | null>();

function formatterFor(zone: string): Intl.DateTimeFormat | null {
  const cached = formatters.get(zone);
  if (cached !== undefined) return cached;
  let made: Intl.DateTimeFormat | null = null;
  try {
    made = new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      // "h23": with hour12 false some engines write midnight as "24".
      hourCycle: 'h23',
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: 'numeric',
      minute: 'numeric',
      second: 'numeric',
      weekday: 'short',
    });
  } catch {
    made = null;
  }
  if (formatters.size >= MAX_CACHED_ZONES) formatters.clear();
  formatters.set(zone, made);
  return made;
}

/** True when the platform's date formatter accepts the text as a time zone. */
export function isValidTimezone(zone: unknown): zone is string {
  if (typeof zone !== 'string') return false;
  const name = zone.trim();
  return name !== '' && formatterFor(name) !== null;
}

interface LocalReading {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  weekday: string;
  complete: boolean;
}

function readLocal(zone: string, date: Date): LocalReading {
  const out: LocalReading = { year: NaN, month: NaN, day: NaN, hour: 12, minute: 0, second: 0, weekday: '', complete: false };
  const fmt = formatterFor(zone);
  if (!fmt || Number.isNaN(date.getTime())) return out;
  let parts: Intl.DateTimeFormatPart[];
  try {
    parts = fmt.formatToParts(date);
  } catch {
    return out;
  }
  for (const part of parts) {
    switch (part.type) {
      case 'year': out.year = Number(part.value); break;
      case 'month': out.month = Number(part.value); break;
      case 'day': out.day = Number(part.value); break;
      case 'hour': out.hour = Number(part.value) % 24; break;
      case 'minute': out.minute = Number(part.value); break;
      case 'second': out.second = Number(part.value); break;
      case 'weekday': out.weekday = part.value; break;
    }
  }
  out.complete = [out.year, out.month, out.day, out.hour, out.minute].every(Number.isFinite);
  return out;
}

/** The UTC instant at which the zone's clock reads the given wall time (day may overflow the month). */
function zonedTimeToUtc(zone: string, year: number, month: number, day: number, hour: number): Date {
  const wall = Date.UTC(year, month - 1, day, hour, 0, 0, 0);
  const offsetAt = (t: number) => {
    const r = readLocal(zone, new Date(t));
    return r.complete ? Date.UTC(r.year, r.month - 1, r.day, r.hour, r.minute, r.second) - Math.floor(t / 1000) * 1000 : 0;
  };
  const first = offsetAt(wall);
  let t = wall - first;
  const second = offsetAt(t);
  if (second !== first) t = wall - second;
  return new Date(t);
}

function toDate(moment: Moment): Date {
  if (moment === null || moment === undefined) return new Date();
  if (moment instanceof Date) return new Date(moment.getTime());
  if (typeof moment === 'number' || typeof moment === 'string') return new Date(moment);
  return new Date(NaN);
}

function hourOption(value: unknown, fallback: number): number {
  const n = typeof value === 'string' ? parseInt(value, 10) : Number(value);
  return Number.isFinite(n) && value !== null && value !== '' ? Math.trunc(n) : fallback;
}

/** h:mm AM/PM on a 12-hour clock, 0 shown as 12. */
export function formatClock(hour: number, minute = 0): string {
  const h = ((hour % 24) + 24) % 24;
  return `${h % 12 === 0 ? 12 : h % 12}:${String(minute).padStart(2, '0')} ${h < 12 ? 'AM' : 'PM'}`;
}

// ---- Area codes and zones ----

export function extractAreaCode(phone: unknown): string {
  if (typeof phone !== 'string' && typeof phone !== 'number') return '';
  const digits = String(phone).replace(/\D/g, '');
  if (digits.length === 11 && digits[0] === '1') return digits.slice(1, 4);
  if (digits.length === 10) return digits.slice(0, 3);
  return '';
}

function zoneOfRecord(contact: ZoneContact): string {
  const explicit = contact.tz !== undefined && contact.tz !== null && contact.tz !== '' ? contact.tz : contact.timezone;
  return isValidTimezone(explicit) ? explicit.trim() : '';
}

export function resolveContactTimezone(phone: unknown = '', contact: ZoneContact | null = {}, fallbackTz: unknown = DEFAULT_ZONE): string {
  const record: ZoneContact = contact && typeof contact === 'object' ? contact : {};
  const explicit = zoneOfRecord(record);
  if (explicit) return explicit;
  const code = extractAreaCode(phone) || extractAreaCode(record.tc) || extractAreaCode(record.phone);
  const mapped = code ? CODE_TO_ZONE.get(code) : undefined;
  if (mapped) return mapped;
  return typeof fallbackTz === 'string' && fallbackTz.trim() !== '' ? fallbackTz.trim() : DEFAULT_ZONE;
}

// The "pacific" tests mean North American Pacific time ("US/Pacific", "Pacific Time"); the IANA
// area "Pacific/" (Honolulu, Auckland, Fiji…) is left out of them, else Hawaii would read as the
// west coast and every Pacific island as Pacific Time.
function zoneWords(zone: string): string {
  return zone.toLowerCase().replace(/^pacific\//, '');
}

export function getTimezoneRegionKey(zone: unknown): RegionKey {
  if (typeof zone !== 'string' || zone.trim() === '') return 'eastern';
  const z = zoneWords(zone);
  const has = (...names: string[]) => names.some((n) => z.includes(n));
  if (has('new_york', 'toronto', 'montreal', 'eastern')) return 'eastern';
  if (has('chicago', 'winnipeg', 'central')) return 'central';
  if (has('denver', 'phoenix', 'edmonton', 'mountain')) return 'mountain';
  if (has('los_angeles', 'vancouver', 'pacific')) return 'pacific';
  if (has('anchorage', 'honolulu')) return 'alaska_hawaii';
  return 'other';
}

export function getTimezoneDisplayName(zone: unknown): string {
  if (typeof zone !== 'string' || zone.trim() === '') return 'Eastern Time';
  const z = zoneWords(zone);
  const has = (...names: string[]) => names.some((n) => z.includes(n));
  if (has('new_york', 'toronto', 'eastern')) return 'Eastern Time (EST/EDT)';
  if (has('chicago', 'winnipeg', 'central')) return 'Central Time (CST/CDT)';
  if (has('denver', 'edmonton', 'mountain')) return 'Mountain Time (MST/MDT)';
  if (has('phoenix')) return 'Mountain Standard (MST / No DST)';
  if (has('los_angeles', 'vancouver', 'pacific')) return 'Pacific Time (PST/PDT)';
  if (has('anchorage')) return 'Alaska Time (AKST/AKDT)';
  if (has('honolulu')) return 'Hawaii Time (HST)';
  return zone.replace(/_/g, ' ');
}

// ---- The delivery window ----

interface Window { start: number; end: number; avoidSundays: boolean }

function windowOf(options: WindowOptions | null | undefined): Window {
  const o = options && typeof options === 'object' ? options : {};
  return { start: hourOption(o.startHour, 9), end: hourOption(o.endHour, 18), avoidSundays: o.avoidSundays === true };
}

function checkReading(zone: string, r: LocalReading, w: Window): WindowCheck {
  const time = formatClock(r.hour, r.minute);
  const m = r.hour * 60 + r.minute;
  let isLegal = false;
  let reason: string;
  if (w.avoidSundays && r.weekday === 'Sun') reason = 'Sunday delivery restriction active';
  else if (m < w.start * 60) reason = `Too early: ${time} is before legal window (${formatClock(w.start)})`;
  else if (m >= w.end * 60) reason = `Too late: ${time} is after legal window (${formatClock(w.end)})`;
  else {
    isLegal = true;
    reason = 'Within legal delivery window';
  }
  return {
    isLegal,
    currentHour: r.hour,
    currentMin: r.minute,
    weekday: r.weekday,
    localTimeString: `${time} (${r.weekday})`,
    timezone: zone,
    reason,
  };
}

function validZoneOr(zone: unknown, fallback: string): string {
  return isValidTimezone(zone) ? zone.trim() : fallback;
}

export function isWithinLegalDeliveryWindow(zone: unknown, moment?: Moment, options: WindowOptions = {}): WindowCheck {
  const tz = validZoneOr(zone, DEFAULT_ZONE);
  return checkReading(tz, readLocal(tz, toDate(moment)), windowOf(options));
}

/**
 * The next opening of the window: `startHour`:00 at that day's own offset, on the moment's day when
 * the moment is before the window, else on a following day, taking the first day whose opening passes
 * the window test (so Sundays are skipped when avoided and a daylight-saving change in between does
 * not move the opening by an hour). Looks at most a week ahead.
 */
export function calculateNextLegalWindow(moment?: Moment, zone: unknown = DEFAULT_ZONE, options: WindowOptions = {}): NextWindow {
  const tz = validZoneOr(zone, DEFAULT_ZONE);
  const date = toDate(moment);
  const w = windowOf(options);
  const reading = readLocal(tz, date);
  const now = checkReading(tz, reading, w);
  if (now.isLegal) {
    return { deferred: false, nextDate: date, reason: 'Message is within legal window and can dispatch immediately' };
  }
  const start = formatClock(w.start);
  const deferred = (nextDate: Date): NextWindow => ({
    deferred: true,
    nextDate,
    scheduledTimeString: `${start} local recipient time`,
    reason: `Deferred to next legal window: ${start} in ${getTimezoneDisplayName(tz)}`,
  });
  if (!reading.complete) return deferred(new Date(NaN));

  const firstDay = reading.hour * 60 + reading.minute < w.start * 60 ? 0 : 1;
  let first: Date | null = null;
  for (let d = firstDay; d <= firstDay + 7; d += 1) {
    const opening = zonedTimeToUtc(tz, reading.year, reading.month, reading.day + d, w.start);
    first ??= opening;
    if (checkReading(tz, readLocal(tz, opening), w).isLegal) return deferred(opening);
  }
  // A window that never opens (start at or after end): the first candidate opening.
  return deferred(first ?? new Date(NaN));
}

// ---- The audience ----

export function emptyRegions(): Record<RegionKey, RegionCount> {
  const regions = {} as Record<RegionKey, RegionCount>;
  for (const key of REGION_KEYS) regions[key] = { label: REGION_LABELS[key], count: 0, percentage: 0, quietHoursCount: 0 };
  return regions;
}

function phoneOf(contact: ZoneContact): unknown {
  return contact.tc || contact.p || contact.phone || '';
}

export function calculateAudienceTimezoneBreakdown(contacts: unknown = [], moment?: Moment, options: WindowOptions = {}): AudienceBreakdown {
  const list = Array.isArray(contacts) ? contacts : [];
  const date = toDate(moment);
  const w = windowOf(options);
  const fallback = options && typeof options === 'object' ? options.fallbackTz : undefined;
  const regions = emptyRegions();
  // For one moment the window test depends only on the zone: test each zone once.
  const perZone = new Map<string, { region: RegionCount; quiet: boolean }>();
  let total = 0;
  let quiet = 0;
  for (const contact of list) {
    if (!contact || typeof contact !== 'object') continue;
    const zone = resolveContactTimezone(phoneOf(contact as ZoneContact), contact as ZoneContact, fallback ?? DEFAULT_ZONE);
    let entry = perZone.get(zone);
    if (!entry) {
      const tz = validZoneOr(zone, DEFAULT_ZONE);
      entry = { region: regions[getTimezoneRegionKey(zone)], quiet: !checkReading(tz, readLocal(tz, date), w).isLegal };
      perZone.set(zone, entry);
    }
    total += 1;
    entry.region.count += 1;
    if (entry.quiet) {
      entry.region.quietHoursCount += 1;
      quiet += 1;
    }
  }
  if (total > 0) for (const key of REGION_KEYS) regions[key].percentage = Math.round((regions[key].count / total) * 100);
  return { total, totalQuietHours: quiet, totalLegal: total - quiet, hasQuietHoursViolations: quiet > 0, regions };
}
