import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { API_BASE_URL, hostOf } from '../api/config';
import { writeOfflineCache } from '../api/offlineCache';
import { createCachingFetch } from '../api/intercept';
import { socketAddress } from './address';
import { FakeSocket } from './testSocket';
import { connected, signedIn, RECORD } from './testStore';
import { startRealtime } from './start';

interface TestWindow {
  __QUILLMERE_WS__?: unknown;
  __QUILLMERE_ROUTER__?: unknown;
}
const win = window as unknown as TestWindow;

function fakeRouter() {
  const router = { push: vi.fn(() => Promise.resolve()), currentRoute: { value: { path: '/chat', matched: [] } } };
  win.__QUILLMERE_ROUTER__ = router;
  return router;
}

/** Lets the session check after a close answer (its promise chain) without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  setActivePinia(createPinia());
  vi.useFakeTimers();
  window.location.hash = '#/chat';
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete win.__QUILLMERE_WS__;
  delete win.__QUILLMERE_ROUTER__;
});

describe('socket address', () => {
  it.each([
    ['record host and port, token encoded', { DOMAIN: 'rt.acme.test', WSP: 9443 }, 'a b/c+d', 'https://app.quillmere.io', 'wss://rt.acme.test:9443/ws/INST?s=a%20b%2Fc%2Bd'],
    ['no DOMAIN or WSP: live host and 11114', {}, 'tok', 'https://app.quillmere.io', 'wss://app.quillmere.io:11114/ws/INST?s=tok'],
    ['no token: no query', { DOMAIN: 'rt.acme.test' }, '', 'https://app.quillmere.io', 'wss://rt.acme.test:11114/ws/INST'],
    ['development build on plain http', { DOMAIN: '127.0.0.1', WSP: '8787' }, 'tok', 'http://127.0.0.1:8787', 'ws://127.0.0.1:8787/ws/INST?s=tok'],
    ['empty DOMAIN counts as missing', { DOMAIN: '', WSP: '' }, '', 'http://localhost:9000', 'ws://localhost:11114/ws/INST'],
  ])('%s', (_name, record, token, origin, expected) => {
    expect(socketAddress(record, 'INST', token, origin)).toBe(expected);
  });

  it('the store connects with the record, the instance and the record token (else the stored one)', () => {
    localStorage.setItem('s_token', 'stored');
    const { global } = signedIn({ ...RECORD, S: undefined, DOMAIN: undefined, WSP: undefined });
    global.CONNECT();
    const scheme = API_BASE_URL.startsWith('http:') ? 'ws' : 'wss';
    expect(FakeSocket.last.url).toBe(`${scheme}://${hostOf(API_BASE_URL)}:11114/ws/${global.instance}?s=stored`);
    expect(global.instance).toMatch(/^[A-Za-z0-9]{20}$/);
    localStorage.clear();
  });
});

describe('opening', () => {
  it('marks the connection, publishes the socket and sends the greeting, then the presence request', () => {
    const { global } = signedIn();
    global.CONNECT();
    const sock = FakeSocket.last;
    expect(sock.url).toBe(`${API_BASE_URL.startsWith('http:') ? 'ws' : 'wss'}://rt.acme.test:9443/ws/${global.instance}?s=tok%2Fen%2B1`);
    expect([global.connected, global.wsConnecting]).toEqual([false, true]);
    sock.open();
    expect([global.connected, global.wsConnecting]).toEqual([true, false]);
    expect(win.__QUILLMERE_WS__).toBe(sock);
    expect(sock.frames).toEqual([
      { f: 'u1', i: global.instance, t: '#all#', b: 'Hello2 from global zizuvad' },
      { a: 'presence', uids: [] },
    ]);
  });

  it('does nothing before the record is loaded, nor for a record that is no session', () => {
    const { global } = signedIn();
    global.gLoaded = false;
    global.CONNECT();
    global.gLoaded = true;
    global.gvars = { ok: false };
    global.CONNECT();
    expect(FakeSocket.instances).toHaveLength(0);
  });

  it('an open socket is only marked again; a connecting one is replaced and its late events change nothing', () => {
    const { global } = signedIn();
    global.CONNECT();
    const first = FakeSocket.last;
    global.CONNECT();
    expect(first.closeCalls).toBe(1);
    first.open();
    first.drop();
    expect(global.connected).toBe(false);
    const second = FakeSocket.last;
    second.open();
    global.CONNECT();
    expect(FakeSocket.instances).toHaveLength(2);
    expect(global.connected).toBe(true);
  });

  it('a socket that cannot be created leaves the marks down and raises the offline mark after 5 s', async () => {
    const { global } = signedIn();
    vi.stubGlobal('WebSocket', function () {
      throw new SyntaxError('bad address');
    });
    global.CONNECT();
    expect([global.connected, global.wsConnecting, global.wsOffline]).toEqual([false, false, false]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(global.wsOffline).toBe(true);
  });
});

describe('reconnection', () => {
  it('waits 7, 9 and 11 s after three failures in a row, and 7 s again after an open', async () => {
    const { global, net } = signedIn();
    global.CONNECT();
    const waits: number[] = [];
    for (let i = 0; i < 3; i++) {
      const before = FakeSocket.instances.length;
      FakeSocket.last.drop();
      await settle();
      let waited = 0;
      while (FakeSocket.instances.length === before) {
        await vi.advanceTimersByTimeAsync(100);
        waited += 100;
      }
      waits.push(waited / 1000);
    }
    expect(waits).toEqual([7, 9, 11]);
    expect(net.callsTo('/proc2/amiloggedin')).toHaveLength(3);

    FakeSocket.last.open();
    expect(global.retryDelay).toBe(5);
    FakeSocket.last.drop();
    await settle();
    await vi.advanceTimersByTimeAsync(6999);
    const count = FakeSocket.instances.length;
    await vi.advanceTimersByTimeAsync(1);
    expect(FakeSocket.instances.length).toBe(count + 1);
  });

  it.each([
    ['the platform cannot be reached', new TypeError('Failed to fetch')],
    ['a gateway error page', new Response('<html>502</html>', { status: 502 })],
  ])('retries when %s', async (_name, answer) => {
    const { global } = signedIn(RECORD, { '/proc2/amiloggedin': answer });
    global.CONNECT();
    FakeSocket.last.drop();
    await settle();
    await vi.advanceTimersByTimeAsync(7000);
    expect(FakeSocket.instances).toHaveLength(2);
  });

  it.each([
    ['ok false', { ok: false }],
    ['no ok field', { uid: 'u1' }],
  ])('a lost session (%s) goes to sign-in and stops reconnecting', async (_name, answer) => {
    const router = fakeRouter();
    const { global } = signedIn(RECORD, { '/proc2/amiloggedin': answer });
    global.CONNECT();
    FakeSocket.last.open();
    FakeSocket.last.drop();
    await settle();
    expect(router.push).toHaveBeenCalledWith('/signin');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it('offline, a stored "signed out" answer of the offline cache never sends the user to sign-in', async () => {
    const router = fakeRouter();
    const { global } = signedIn(RECORD, { '/proc2/amiloggedin': new TypeError('Failed to fetch') });
    writeOfflineCache('/proc2/amiloggedin', 200, '{"ok":false}');
    vi.stubGlobal('fetch', createCachingFetch(globalThis.fetch));
    global.CONNECT();
    FakeSocket.last.drop();
    await settle();
    expect(router.push).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(7000);
    expect(FakeSocket.instances).toHaveLength(2);
    localStorage.clear();
  });

  it('retryWs connects at once and puts the delay back to the first step', async () => {
    const { global } = signedIn();
    global.CONNECT();
    FakeSocket.last.drop();
    await settle();
    await vi.advanceTimersByTimeAsync(7000);
    FakeSocket.last.drop();
    await settle();
    expect(global.retryDelay).toBe(9);
    global.retryWs();
    expect(FakeSocket.instances).toHaveLength(3);
    FakeSocket.last.drop();
    await settle();
    await vi.advanceTimersByTimeAsync(7000);
    expect(FakeSocket.instances).toHaveLength(4);
  });

  it('the offline mark rises 5 s after a loss and falls on the next open', async () => {
    const { global } = connected();
    FakeSocket.last.drop();
    expect(win.__QUILLMERE_WS__).toBeNull();
    await vi.advanceTimersByTimeAsync(4999);
    expect(global.wsOffline).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(global.wsOffline).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    FakeSocket.last.open();
    expect(global.wsOffline).toBe(false);
  });

  it('a session end closes the socket for good: no check, no retry, no offline mark', async () => {
    const { global, net } = connected();
    const sock = FakeSocket.last;
    global.clearSession();
    expect(sock.closeCalls).toBe(1);
    expect([global.connected, global.wsOffline]).toEqual([false, false]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeSocket.instances).toHaveLength(1);
    expect(net.callsTo('/proc2/amiloggedin')).toHaveLength(0);
    expect(global.wsOffline).toBe(false);
  });
});

describe('sending', () => {
  it('adds the instance and the sender when missing and keeps the ones given', () => {
    const { global, sock } = connected();
    global.sendWS({ a: 'x' });
    global.sendWS({ a: 'y', in: 'other', s: 'ada@acme.test' });
    expect(sock.frames).toEqual([
      { a: 'x', in: global.instance, s: 'u1' },
      { a: 'y', in: 'other', s: 'ada@acme.test' },
    ]);
  });

  it('drops frames while the socket is not open, and frames that cannot be written', () => {
    const { global } = signedIn();
    expect(() => global.sendWS({ a: 'x' })).not.toThrow();
    global.CONNECT();
    global.sendWS({ a: 'connecting' });
    FakeSocket.last.open();
    FakeSocket.last.sent = [];
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    global.sendWS(loop);
    global.requestPresence([]);
    global.requestPresence(['u2', 'u3']);
    expect(FakeSocket.last.frames).toEqual([{ a: 'presence', uids: ['u2', 'u3'] }]);
  });
});

describe('start-up wiring', () => {
  it('connects once the record is loaded, follows the browser offline and online reports', async () => {
    const { global } = signedIn();
    global.gLoaded = false;
    const stop = startRealtime(global);
    await vi.advanceTimersByTimeAsync(1200);
    expect(FakeSocket.instances).toHaveLength(0);
    global.gLoaded = true;
    await vi.advanceTimersByTimeAsync(600);
    expect(FakeSocket.instances).toHaveLength(1);
    FakeSocket.last.open();

    window.dispatchEvent(new Event('offline'));
    expect(global.connected).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(global.wsOffline).toBe(true);
    // The socket itself survived: coming back online only marks it again.
    window.dispatchEvent(new Event('online'));
    expect([global.connected, global.wsOffline]).toEqual([true, false]);
    expect(FakeSocket.instances).toHaveLength(1);
    stop();
  });

  it('a later sign-in in the same page opens the socket again', async () => {
    const { global, net } = signedIn();
    const stop = startRealtime(global);
    await vi.advanceTimersByTimeAsync(0);
    FakeSocket.last.open();
    global.clearSession();
    net.fn.mockImplementation(async (input: RequestInfo | URL) => {
      const url = String(input);
      return new Response(JSON.stringify(url.includes('getvars') ? RECORD : { ok: true, result: [] }));
    });
    await global.fetchGvars();
    await vi.advanceTimersByTimeAsync(0);
    expect(FakeSocket.instances).toHaveLength(2);
    stop();
  });
});
