import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { signedIn, RECORD } from './testStore';
import { statsLanguage, STATS_INTERVAL_MS } from './stats';
import type { FakeAnswer } from '../stores/fake-fetch';

beforeEach(() => {
  setActivePinia(createPinia());
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function withStats(answer: FakeAnswer) {
  const env = signedIn({ ...RECORD, UL: 'de' }, { '/proc/connection-stats': answer });
  const requests = () => env.net.callsTo('/proc/connection-stats');
  return { ...env, requests };
}

describe('connection statistics', () => {
  it.each([
    ['the record language', { UL: 'fr', ul: 'es' }, 'pt-BR', 'fr'],
    ['the record language, lower-case field', { ul: 'es' }, 'pt-BR', 'es'],
    ['the browser language, first part', {}, 'pt-BR', 'pt'],
    ['English without either', {}, '', 'en'],
    ['English for a POSIX locale', {}, 'C', 'en'],
  ])('asks in %s', (_name, record, browser, expected) => {
    expect(statsLanguage(record, browser)).toBe(expected);
  });

  it('posts the language as JSON with credentials and keeps a good answer', async () => {
    const answer = { ok: true, rtt: 12.5, region: 'loopback' };
    const { global, requests } = withStats(answer);
    await global.updateConnectionStats();
    const [call] = requests();
    expect(call.init.method).toBe('POST');
    expect(call.init.credentials).toBe('include');
    expect(JSON.parse(String(call.init.body))).toEqual({ ul: 'de' });
    expect(new Headers(call.init.headers).get('accept')).toBe('application/json');
    expect(global.connectionStats).toEqual(answer);
    expect(global.lastStatsTs).toBe(Date.now());
  });

  it.each([
    ['not ok', { ok: false, rtt: 3 }],
    ['no round trip', { ok: true, rtt: null }],
    ['an empty round trip', { ok: true, rtt: '' }],
    ['a failed request', new TypeError('Failed to fetch')],
  ])('%s leaves the previous statistics', async (_name, answer) => {
    const { global } = withStats(answer);
    global.connectionStats = { ok: true, rtt: 9 };
    await global.updateConnectionStats();
    expect(global.connectionStats).toEqual({ ok: true, rtt: 9 });
    expect(global.updatingStats).toBe(false);
  });

  it('at most one request at a time, none within 15 s of a good answer, none while offline', async () => {
    const { global, requests } = withStats({ ok: true, rtt: 4 });
    await Promise.all([global.updateConnectionStats(), global.updateConnectionStats()]);
    expect(requests()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(14_999);
    await global.updateConnectionStats();
    expect(requests()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await global.updateConnectionStats();
    expect(requests()).toHaveLength(1);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    await global.updateConnectionStats();
    expect(requests()).toHaveLength(2);
  });

  it('the timer asks at once and then every five minutes until stopped', async () => {
    const { global, requests } = withStats({ ok: true, rtt: 4 });
    global.startConnectionStatsTimer();
    await vi.advanceTimersByTimeAsync(0);
    expect(requests()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(STATS_INTERVAL_MS);
    expect(requests()).toHaveLength(2);
    global.stopConnectionStatsTimer();
    await vi.advanceTimersByTimeAsync(STATS_INTERVAL_MS * 3);
    expect(requests()).toHaveLength(2);
  });
});
