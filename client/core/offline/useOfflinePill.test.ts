// The pill against the real socket marks (fake socket, fake timers) and the
// platform's sign-in check.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { API_BASE_URL } from '../api/config';
import { OFFLINE_CACHE_HEADER } from '../api/offlineCache';
import { fakeFetch } from '../stores/fake-fetch';
import { startRealtime } from '../socket/start';
import { FakeSocket } from '../socket/testSocket';
import { connected } from '../socket/testStore';
import { createOfflinePill, goLive, platformSessionLive, useOfflinePill, type OfflinePill } from './useOfflinePill';

let pill: OfflinePill | undefined;
const stops: (() => void)[] = [];

beforeEach(() => {
  setActivePinia(createPinia());
  vi.useFakeTimers();
  window.location.hash = '#/chat';
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  pill?.stop();
  pill = undefined;
  for (const s of stops.splice(0)) s();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Title and subtitle shown, or null when hidden. */
const shown = () => (pill!.view.value ? [pill!.view.value.title, pill!.view.value.subtitle] : null);
const OFFLINE_PAUSED = ["You're offline", 'Live updates paused'];
const OFFLINE_RETRYING = ["You're offline", 'Reconnecting...'];
const BACK = ['Back online', ''];

describe('the pill follows the socket', () => {
  it('a loss shows it after 5 s; the retry says "Reconnecting..."; the open flashes "Back online" for 2.5 s', async () => {
    const { global } = connected();
    pill = useOfflinePill(global);
    FakeSocket.last.drop();
    await vi.advanceTimersByTimeAsync(4999);
    expect(shown()).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(shown()).toEqual(OFFLINE_PAUSED);
    expect(pill.view.value).toMatchObject({ showReconnect: true, busy: false });

    // The retry after the first close waits 7 s.
    await vi.advanceTimersByTimeAsync(2000);
    expect(FakeSocket.instances).toHaveLength(2);
    expect(shown()).toEqual(OFFLINE_RETRYING);
    expect(pill.view.value?.busy).toBe(true);

    FakeSocket.last.open();
    expect(shown()).toEqual(BACK);
    await vi.advanceTimersByTimeAsync(2499);
    expect(shown()).toEqual(BACK);
    await vi.advanceTimersByTimeAsync(1);
    expect(shown()).toBeNull();
  });

  it('a loss mended within 5 s shows nothing at all', async () => {
    const { global } = connected();
    pill = useOfflinePill(global);
    const seen: unknown[] = [];
    FakeSocket.last.drop();
    for (let t = 0; t < 10; t++) {
      await vi.advanceTimersByTimeAsync(500);
      seen.push(shown());
      if (t === 5) {
        await pill.reconnect();
        FakeSocket.last.open();
      }
    }
    expect(seen.every((s) => s === null)).toBe(true);
  });

  it('"Reconnect" outside the bundle retries the socket at once from the first delay, asking nobody', async () => {
    const { global, net } = connected();
    pill = useOfflinePill(global);
    FakeSocket.last.drop();
    await vi.advanceTimersByTimeAsync(5000);
    global.retryDelay = 11;
    await pill.reconnect();
    expect(FakeSocket.instances).toHaveLength(2);
    expect(global.retryDelay).toBe(5);
    expect(net.callsTo('/amiloggedin').filter((c) => c.url.startsWith(API_BASE_URL))).toHaveLength(0);
  });

  it('a session end while marked offline hides it without a flash', async () => {
    const { global } = connected();
    pill = useOfflinePill(global);
    FakeSocket.last.drop();
    await vi.advanceTimersByTimeAsync(5000);
    global.clearSession();
    expect(shown()).toBeNull();
  });
});

describe('the browser\'s reports outside the bundle', () => {
  it('"offline" shows it at once; "online" flashes, and the socket that survived is only marked again', async () => {
    const { global } = connected();
    stops.push(startRealtime(global));
    pill = useOfflinePill(global);
    window.dispatchEvent(new Event('offline'));
    expect(shown()).toEqual(OFFLINE_PAUSED);
    window.dispatchEvent(new Event('online'));
    expect(shown()).toEqual(BACK);
    await vi.advanceTimersByTimeAsync(2500);
    expect(shown()).toBeNull();
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it('"online" after a real loss opens one new socket, not two', async () => {
    const { global } = connected();
    stops.push(startRealtime(global));
    pill = useOfflinePill(global);
    FakeSocket.last.drop();
    window.dispatchEvent(new Event('offline'));
    await vi.advanceTimersByTimeAsync(5000);
    expect(shown()).toEqual(OFFLINE_PAUSED);
    window.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(FakeSocket.instances).toHaveLength(2);
    // Still marked lost until the socket opens: no "Back online" yet.
    expect(shown()).toEqual(OFFLINE_RETRYING);
    FakeSocket.last.open();
    expect(shown()).toEqual(BACK);
  });
});

describe('the way back from the embedded bundle', () => {
  function embeddedPill(sessionLive: () => Promise<boolean>) {
    const env = {
      marks: () => ({ connected: false, wsConnecting: false, wsOffline: true }),
      retrySocket: vi.fn(),
      embedded: true,
      sessionLive: vi.fn(sessionLive),
      goLive: vi.fn(),
      online: () => true,
      events: new EventTarget(),
    };
    pill = createOfflinePill(env);
    return env;
  }

  const confirmed = async () => true;
  const refused = async () => false;
  const unreachable = async () => {
    throw new TypeError('Failed to fetch');
  };

  it.each([
    ['a confirmed session leads to the live client', confirmed, true, false],
    ['a refused session retries the socket', refused, false, true],
    ['an unreachable platform retries the socket', unreachable, false, true],
  ])('"Reconnect": %s', async (_name, answer, live, retried) => {
    const env = embeddedPill(answer);
    await pill!.reconnect();
    expect(env.goLive).toHaveBeenCalledTimes(live ? 1 : 0);
    expect(env.retrySocket).toHaveBeenCalledTimes(retried ? 1 : 0);
  });

  it.each([
    ['a confirmed session leads to the live client', confirmed, true],
    ['a refused session stays', refused, false],
    ['an unreachable platform is ignored', unreachable, false],
  ])('"online": %s', async (_name, answer, live) => {
    const env = embeddedPill(answer);
    env.events.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(env.sessionLive).toHaveBeenCalledTimes(1);
    expect(env.goLive).toHaveBeenCalledTimes(live ? 1 : 0);
    expect(env.retrySocket).not.toHaveBeenCalled();
  });

  it('the button is busy while the check runs, and a second press asks nothing more', async () => {
    let answer!: (ok: boolean) => void;
    const env = embeddedPill(() => new Promise<boolean>((r) => (answer = r)));
    const first = pill!.reconnect();
    expect(pill!.view.value?.busy).toBe(true);
    await pill!.reconnect();
    answer(true);
    await first;
    expect(env.sessionLive).toHaveBeenCalledTimes(1);
    expect(env.goLive).toHaveBeenCalledTimes(1);
    expect(pill!.view.value?.busy).toBe(false);
  });

  it('the live client is the platform\'s "/chat"', async () => {
    const replace = vi.spyOn(window.location, 'replace').mockImplementation(() => {});
    await goLive();
    expect(replace).toHaveBeenCalledWith(API_BASE_URL + '/chat');
  });
});

describe('the sign-in check', () => {
  it.each([
    ['a live session', () => new Response('{"ok":true,"uid":"u1"}'), true],
    ['no session', () => new Response('{"ok":false}'), false],
    ['a server failure', () => new Response('{"ok":true}', { status: 502 }), false],
    ['an answer that is not JSON', () => new Response('<html>portal</html>'), false],
    ['an answer from the offline cache', () => new Response('{"ok":true}', { headers: { [OFFLINE_CACHE_HEADER]: '1' } }), false],
  ])('%s → %s', async (_name, answer, live) => {
    const net = fakeFetch({ '/amiloggedin': answer });
    expect(await platformSessionLive()).toBe(live);
    expect(net.calls).toHaveLength(1);
    expect(net.calls[0].url).toBe(API_BASE_URL + '/amiloggedin');
    expect(net.calls[0].init.cache).toBe('no-store');
  });

  it('no network throws, for the caller to count as "not yet"', async () => {
    fakeFetch({});
    await expect(platformSessionLive()).rejects.toThrow();
  });
});

describe('leaving the bundle waits for what must go first', () => {
  it('the button stays busy until the move is done, and is free again if it fails', async () => {
    let done!: () => void;
    const env = {
      marks: () => ({ connected: false, wsConnecting: false, wsOffline: true }),
      retrySocket: vi.fn(),
      embedded: true,
      sessionLive: vi.fn(async () => true),
      goLive: vi.fn(() => new Promise<void>((_resolve, reject) => (done = () => reject(new Error('no'))))),
      online: () => true,
      events: new EventTarget(),
    };
    pill = createOfflinePill(env);
    const pressed = pill.reconnect();
    await vi.advanceTimersByTimeAsync(0);
    expect(env.goLive).toHaveBeenCalledTimes(1);
    expect(pill.view.value?.busy).toBe(true);
    await pill.reconnect();
    expect(env.goLive).toHaveBeenCalledTimes(1);
    done();
    await pressed;
    expect(pill.view.value?.busy).toBe(false);
  });
});
