import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { timeago, timestampMillis } from './timeago';

const NOW = Date.UTC(2024, 4, 15, 12, 0, 0); // 2024-05-15 12:00:00 UTC
const nowSeconds = NOW / 1000;
let version = 0;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

/** A fresh version per call, so no result comes from the cache. */
const ago = (format: string, secondsAgo: number) => timeago(format, nowSeconds - secondsAgo, 'en-US', ++version);

const MIN = 60;
const HOUR = 3600;
const DAY = 86400;

describe('timeago thresholds', () => {
  it.each([
    [0, 'Now', 'Just now'],
    [44, 'Now', 'Just now'],
    [50, 'Now', 'Just now'],
    [89, 'Now', 'Just now'],
    [90, '2m', '2 minutes ago'],
    [44 * MIN, '44m', '44 minutes ago'],
    [45 * MIN, '1h', '1 hour ago'],
    [89 * MIN, '1h', '1 hour ago'],
    [100 * MIN, '2h', '2 hours ago'],
    [23 * HOUR, '23h', '23 hours ago'],
    [24 * HOUR, '1d', '1 day ago'],
    [40 * HOUR, '1d', '1 day ago'],
    [42 * HOUR, '2d', '2 days ago'],
    [29 * DAY, '29d', '29 days ago'],
    [30 * DAY, '1mo', '1 month ago'],
    [44 * DAY, '1mo', '1 month ago'],
    [45 * DAY, '2mo', '2 months ago'],
    [364 * DAY, '12mo', '12 months ago'],
    [365 * DAY, '1y', '1 year ago'],
    [547 * DAY, '1y', '1 year ago'],
    [548 * DAY, '2y', '2 years ago'],
    [10 * 365 * DAY, '10y', '10 years ago'],
    [-30, 'Now', 'Just now'], // slightly in the future (clock skew)
  ])('%i seconds ago: %s / %s', (seconds, short, medium) => {
    expect(ago('s', seconds)).toBe(short);
    expect(ago('m', seconds)).toBe(medium);
  });
});

describe('timeago timestamps', () => {
  it.each([
    ['Unix seconds', nowSeconds - 2 * HOUR],
    ['milliseconds (above 100 000 000 000)', NOW - 2 * HOUR * 1000],
    ['seconds as text', String(nowSeconds - 2 * HOUR)],
    ['platform date-time in UTC', '2024-05-15T10:00:00Z'],
    ['with fractional seconds', '2024-05-15T10:00:00.123456Z'],
    ['with an offset and colon', '2024-05-15T12:00:00+02:00'],
    ['with an offset without colon', '2024-05-15T05:00:00-0500'],
  ])('%s', (_name, ts) => {
    expect(timeago('s', ts, 'en-US', ++version)).toBe('2h');
  });

  it('gives "" for no timestamp and for unreadable text', () => {
    expect(timeago('s', 0)).toBe('');
    expect(timeago('s', '')).toBe('');
    expect(timeago('s', null)).toBe('');
    expect(timeago('m', 'yesterday-ish', 'en-US', ++version)).toBe('');
    expect(Number.isNaN(timestampMillis('nonsense'))).toBe(true);
  });

  it('keeps a result until the version changes', () => {
    const ts = nowSeconds - 10;
    expect(timeago('s', ts, 'en-US', 'v1')).toBe('Now');
    vi.setSystemTime(NOW + 3 * HOUR * 1000);
    expect(timeago('s', ts, 'en-US', 'v1')).toBe('Now');
    expect(timeago('s', ts, 'en-US', 'v2')).toBe('3h');
  });

  it('gives the long date-time for format "l" and for other languages', () => {
    const ts = Date.UTC(2024, 0, 2, 15, 4) / 1000;
    const long = timeago('l', ts, 'en-US', ++version);
    expect(long).toBe(
      new Date(ts * 1000).toLocaleString('en-US', {
        weekday: 'short', year: 'numeric', month: 'short', day: 'numeric', hour: 'numeric', minute: 'numeric',
      }),
    );
    expect(long).toMatch(/Tue, Jan 2, 2024/);
    const german = timeago('s', ts, 'de-DE', ++version);
    expect(german).toMatch(/Di\.?, 2\. Jan\.? 2024/);
  });
});
