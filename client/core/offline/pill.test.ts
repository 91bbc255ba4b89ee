import { describe, expect, it } from 'vitest';
import { flashStarts, pillView, type PillInputs, type SocketMarks } from './pill';

const base: PillInputs = { connected: true, wsConnecting: false, wsOffline: false, browserOffline: false, flashing: false, checking: false };

describe('what the pill shows', () => {
  it.each([
    ['nothing while connected', {}, null],
    ['offline 5 s after a loss, live updates paused', { connected: false, wsOffline: true }, ["You're offline", 'Live updates paused', 'wifi_off', false]],
    ['offline and a retry under way', { connected: false, wsOffline: true, wsConnecting: true }, ["You're offline", 'Reconnecting...', 'wifi_off', true]],
    ['offline at once when the browser says so', { browserOffline: true }, ["You're offline", 'Live updates paused', 'wifi_off', false]],
    ['offline with the sign-in check running', { browserOffline: true, checking: true }, ["You're offline", 'Live updates paused', 'wifi_off', true]],
    ['the flash', { flashing: true }, ['Back online', '', 'check_circle', false]],
    ['an offline mark wins over a running flash', { flashing: true, wsOffline: true, connected: false }, ["You're offline", 'Live updates paused', 'wifi_off', false]],
  ] as const)('%s', (_name, marks, expected) => {
    const v = pillView({ ...base, ...marks });
    if (expected === null) return expect(v).toBeNull();
    const [title, subtitle, icon, busy] = expected;
    expect(v).toMatchObject({ title, subtitle, icon, busy, showReconnect: icon === 'wifi_off' });
  });
});

describe('when the back-online flash starts', () => {
  const m = (connected: boolean, wsOffline: boolean, wsConnecting = false): SocketMarks => ({ connected, wsOffline, wsConnecting });

  it.each([
    ['the socket opens while the offline mark is set', m(false, true, true), m(true, true), true],
    ['the offline mark clears while connected', m(true, true), m(true, false), true],
    ['a retry starts while marked offline', m(false, true), m(false, true, true), false],
    ['the mark clears with no socket (session end)', m(false, true), m(false, false), false],
    ['the socket opens before the mark rose', m(false, false, true), m(true, false), false],
    ['the mark rises', m(false, false), m(false, true), false],
  ])('%s → %s', (_name, prev, next, starts) => {
    expect(flashStarts(prev, next)).toBe(starts);
  });
});
