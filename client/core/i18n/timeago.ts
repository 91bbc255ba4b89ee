// Relative time ("5m", "2 hours ago") and the long date-time form.

type Unit = 'seconds' | 'minute' | 'minutes' | 'hour' | 'hours' | 'day' | 'days' | 'month' | 'months' | 'year' | 'years';

const TEXTS: Record<Unit, { s: string; m: string }> = {
  seconds: { s: 'Now', m: 'Just now' },
  minute: { s: 'Now', m: 'Just now' },
  minutes: { s: '%dm', m: '%d minutes ago' },
  hour: { s: '1h', m: '1 hour ago' },
  hours: { s: '%dh', m: '%d hours ago' },
  day: { s: '1d', m: '1 day ago' },
  days: { s: '%dd', m: '%d days ago' },
  month: { s: '1mo', m: '1 month ago' },
  months: { s: '%dmo', m: '%d months ago' },
  year: { s: '1y', m: '1 year ago' },
  years: { s: '%dy', m: '%d years ago' },
};

/** Unit and number for an age in whole seconds. */
export function ageUnit(seconds: number): { unit: Unit; count: number } {
  const s = seconds;
  const m = s / 60;
  const h = m / 60;
  const d = h / 24;
  const y = d / 365;
  const pick = (unit: Unit, value: number) => ({ unit, count: Math.round(Math.abs(value)) });
  if (s < 45) return pick('seconds', s);
  if (s < 90) return pick('minute', 1);
  if (m < 45) return pick('minutes', m);
  if (m < 90) return pick('hour', 1);
  if (h < 24) return pick('hours', h);
  if (h < 42) return pick('day', 1);
  if (d < 30) return pick('days', d);
  if (d < 45) return pick('month', 1);
  if (d < 365) return pick('months', d / 30);
  if (y < 1.5) return pick('year', 1);
  return pick('years', y);
}

/**
 * Milliseconds of a platform time. Numbers are Unix seconds (a value above
 * 100 000 000 000 is already milliseconds); texts are date-times in the
 * platform's forms ("2024-05-01 10:00:00", ISO with fraction, "Z" or offset).
 */
export function timestampMillis(timestamp: unknown): number {
  if (typeof timestamp === 'number') return timestamp > 100_000_000_000 ? timestamp : timestamp * 1000;
  const text = String(timestamp).trim();
  if (/^\d+(\.\d+)?$/.test(text)) return timestampMillis(Number(text));
  let i = 0;
  const normal = text
    .replace(/\.\d+/, '')
    .replace(/-/g, (dash) => (i++ < 2 ? '/' : dash))
    .replace('T', ' ')
    .replace('Z', ' UTC')
    .replace(/([+-])(\d{2}):?(\d{2})$/, ' $1$2$3');
  return Date.parse(normal);
}

function longForm(ms: number, language: string): string {
  const options: Intl.DateTimeFormatOptions = {
    weekday: 'short', year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: 'numeric',
  };
  const date = new Date(ms);
  try {
    return date.toLocaleString(language, options);
  } catch {
    return date.toLocaleString('en-US', options);
  }
}

const caches = new Map<string, Map<string, string>>();
let lastVersion: unknown;

/**
 * Relative time of a timestamp: format "s" (short, "5m") or "m" (medium,
 * "5 minutes ago"); format "l", or any language but English, gives the long
 * date-time. Results are cached per timestamp until `version` changes, so a
 * caller refreshes them by passing a new version.
 */
export function timeago(format: string, timestamp: unknown, language = 'en-US', version?: unknown): string {
  if (!timestamp) return '';
  if (version !== lastVersion) {
    caches.clear();
    lastVersion = version;
  }
  const long = format === 'l' || (language !== 'en' && language !== 'en-US');
  const cacheKey = long ? String(timestamp) + '|' + language : String(timestamp);
  let cache = caches.get(long ? 'l' : format);
  if (!cache) caches.set(long ? 'l' : format, (cache = new Map()));
  const hit = cache.get(cacheKey);
  if (hit !== undefined) return hit;

  const ms = timestampMillis(timestamp);
  let text = '';
  if (Number.isFinite(ms)) {
    if (long) {
      text = longForm(ms, language);
    } else {
      const { unit, count } = ageUnit(Math.trunc((Date.now() - ms) / 1000));
      text = TEXTS[unit][format === 's' ? 's' : 'm'].replace('%d', String(count));
    }
  }
  cache.set(cacheKey, text);
  return text;
}
