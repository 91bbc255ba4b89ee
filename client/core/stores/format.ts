// Small formatting and utility helpers shared by every page (exposed on the
// global store as well, so templates can reach them through the store).

const ALNUM = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

/** Initials for an avatar placeholder: "?" when there is nothing usable. */
export function getInitials(name: unknown, count = 2): string {
  if (typeof name !== 'string') return '?';
  const clean = name.replace(/&nbsp;|&#160;/g, ' ').trim();
  if (clean === '' || /^\d+$/.test(clean)) return '?';
  if (count !== 1) {
    // "Last, First" is shown as "FL", whether or not a space follows the comma.
    const parts = clean.split(',').map((p) => p.trim()).filter(Boolean);
    if (parts.length >= 2) {
      return (parts[parts.length - 1][0] + parts[0][0]).toUpperCase().slice(0, count);
    }
    const words = clean.split(/\s+/).filter(Boolean);
    if (words.length >= 2) {
      return (words[0][0] + words[words.length - 1][0]).toUpperCase().slice(0, count);
    }
  }
  return clean.slice(0, count).toUpperCase();
}

/** North-American numbers as "(555) 123-4567" / "+1 (555) 123-4567"; anything else unchanged. */
export function formatPhone<T>(value: T): T | string {
  const digits = String(value ?? '').replace(/\D/g, '');
  const m = /^(1)?(\d{3})(\d{3})(\d{4})$/.exec(digits);
  if (!m) return value;
  return `${m[1] ? '+1 ' : ''}(${m[2]}) ${m[3]}-${m[4]}`;
}

export function capitalize(text: unknown): string {
  const s = text == null ? '' : String(text);
  return s.charAt(0).toUpperCase() + s.slice(1);
}

export function addCommas(value: unknown): string {
  const s = value == null ? '' : String(value);
  const [int, ...rest] = s.split('.');
  const withSep = int.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return rest.length ? `${withSep}.${rest.join('.')}` : withSep;
}

/** The standard (winter) offset of the date's year, in minutes as `getTimezoneOffset` gives it. */
export function stdTimezoneOffset(date: Date): number {
  const jan = new Date(date.getFullYear(), 0, 1);
  const jul = new Date(date.getFullYear(), 6, 1);
  return Math.max(jan.getTimezoneOffset(), jul.getTimezoneOffset());
}

export function isDstObserved(date: Date): boolean {
  return date.getTimezoneOffset() < stdTimezoneOffset(date);
}

/** A random integer with both bounds included. */
export function randomIntBetween(min: number, max: number): number {
  const lo = Math.ceil(min);
  const hi = Math.floor(max);
  return Math.floor(Math.random() * (hi - lo + 1)) + lo;
}

/** Random letters and digits (not for secrets: ids, cache breakers). */
export function randomStringSimple(length = 20): string {
  let out = '';
  for (let i = 0; i < length; i++) out += ALNUM[Math.floor(Math.random() * ALNUM.length)];
  return out;
}

/** from ≤ n < to; empty when `to` is missing or not above `from`. */
export function range(from: number, to?: number): number[] {
  if (to === undefined || to === null || !(to > from)) return [];
  const out: number[] = [];
  for (let n = from; n < to; n++) out.push(n);
  return out;
}

export function debounce<A extends unknown[]>(fn: (...args: A) => void, wait = 500): (...args: A) => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return (...args: A) => {
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      fn(...args);
    }, wait);
  };
}

export interface NameValue {
  n: unknown;
  v: unknown;
}

/** Platform option lists ({n, v}) to the UI framework's ({label, value}). */
export function qopts(list: unknown): { label: unknown; value: unknown }[] {
  if (!Array.isArray(list) || list.length === 0) {
    console.log('store qopts: Invalid input');
    return [];
  }
  return (list as NameValue[]).map((o) => ({ label: o?.n, value: o?.v }));
}

function escapeHtml(s: string): string {
  return s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/**
 * Web addresses in text become links opening in a new window. The rest of the
 * text is left as it is (it may already be markup); the address itself is
 * escaped so it cannot leave its attribute. Render the result through the
 * sanitiser like every produced HTML.
 */
export function url2link(text: unknown): string {
  const s = text == null ? '' : String(text);
  return s.replace(/https?:\/\/\S+/gi, (url) => {
    const href = escapeHtml(url);
    return `<a href="${href}" target="_blank" rel="noopener noreferrer">${href}</a>`;
  });
}

// Building a date formatter costs far more than using one, and lists format
// hundreds of dates at a time, so formatters are made once and kept.
let fullDateFormat: Intl.DateTimeFormat | undefined;

/** Seconds since the epoch → "1/2/2024, 3:04:05 PM EST"; anything else "". */
export function fullDate(seconds: unknown): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return '';
  // The fields `toLocaleString` adds by itself, named so the kept formatter gives the same text.
  fullDateFormat ??= new Intl.DateTimeFormat('en-US', {
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    hour: 'numeric',
    minute: 'numeric',
    second: 'numeric',
    timeZoneName: 'short',
  });
  return fullDateFormat.format(new Date(seconds * 1000));
}

/** Platform times are seconds; a value above 1e11 is taken as milliseconds. */
export function toMillis(time: number): number {
  return time > 100_000_000_000 ? time : time * 1000;
}

/** "MM/DD/YY" formatters by time zone ("" the device's own); null for a zone that is not valid. */
const shortDateFormats = new Map<string, Intl.DateTimeFormat | null>();

function shortDateFormat(zone: string): Intl.DateTimeFormat | null {
  let f = shortDateFormats.get(zone);
  if (f === undefined) {
    const opts: Intl.DateTimeFormatOptions = { year: '2-digit', month: '2-digit', day: '2-digit' };
    if (zone) opts.timeZone = zone;
    try {
      f = new Intl.DateTimeFormat('en-US', opts);
    } catch {
      f = null;
    }
    // Zones come from records; keep the map from growing without bound.
    if (shortDateFormats.size > 200) shortDateFormats.clear();
    shortDateFormats.set(zone, f);
  }
  return f;
}

/**
 * Builds the kept date formatters ahead of use. The first date formatter a
 * page makes also loads the browser's locale and zone data (tens of
 * milliseconds), so a list that will show dates calls this while it waits
 * for its rows instead of paying it while drawing the first of them.
 */
export function prepareDateFormats(): void {
  shortDateFormat('');
  fullDate(0);
}

/** A time (number or numeric text) → "MM/DD/YY", in the given zone when it is valid. */
export function shortDate(time: unknown, zone?: string): string {
  const num = typeof time === 'number' ? time : typeof time === 'string' && time.trim() !== '' ? Number(time) : NaN;
  if (!Number.isFinite(num)) return '';
  const f = (zone && shortDateFormat(zone)) || shortDateFormat('');
  return f ? f.format(new Date(toMillis(num))) : '';
}
