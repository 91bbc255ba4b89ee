// @vitest-environment-options {"url": "http://bundle.localhost:4173/index.html"}
// How records are keyed, kept and forgotten: the session record must survive
// from one start to the next, and must not survive a sign-out.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { createBundleFetch, createCachingFetch } from './intercept';
import {
  OFFLINE_CACHE_HEADER,
  OFFLINE_CACHE_PREFIX,
  forgetSessionAnswers,
  offlineCacheKey,
  readOfflineCache,
  writeOfflineCache,
} from './offlineCache';
import { signOutByServer, signOutByUser, signOutForInactivity } from '../stores/signout';
import { fakeFetch } from '../stores/fake-fetch';

const flush = () => new Promise((r) => setTimeout(r, 0));
const noNetwork = () => Promise.reject(new TypeError('Failed to fetch'));
const SESSION = '{"ok":true,"UID":"u1","S":"tok"}';
const storedKeys = () => Object.keys(localStorage).filter((k) => k.startsWith(OFFLINE_CACHE_PREFIX)).sort();
const stored = (address: string, body = '{"ok":true}') =>
  localStorage.setItem(OFFLINE_CACHE_PREFIX + address, JSON.stringify({ status: 200, body, ts: 1 }));

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('cache keys', () => {
  it.each([
    ['/proc2/getvars?i=x7Kp2', '/proc2/getvars'],
    ['/proc/getvars?i=abc&s=org1', '/proc/getvars?s=org1'],
    ['/proc2/getvars?s=org1&i=abc', '/proc2/getvars?s=org1'],
    ['http://127.0.0.1:8787/proc2/getvars?i=a', 'http://127.0.0.1:8787/proc2/getvars'],
    ['/proc2/getvars', '/proc2/getvars'],
    ['/proc2/getvars?id=7&ix=1', '/proc2/getvars?id=7&ix=1'],
    // Elsewhere `i` is an id and part of the address.
    ['/proc/chat?a=list&i=5', '/proc/chat?a=list&i=5'],
  ])('%s is kept under %s', (address, key) => {
    expect(offlineCacheKey(address)).toBe(key);
  });
});

describe.each([
  ['live page (fetch wrapped)', createCachingFetch],
  ['embedded bundle (fetch replaced)', createBundleFetch],
])('the conversation list: %s', (_mode, create) => {
  const LIST = '/proc/chat?a=list';
  const STORED = '{"ok":true,"d":[{"id":"c1"}]}';

  it('a GET that cannot be sent is answered with the stored list, its status and the marker', async () => {
    localStorage.setItem(OFFLINE_CACHE_PREFIX + LIST, JSON.stringify({ status: 203, body: STORED, ts: 7 }));
    const res = await create(vi.fn<typeof fetch>(noNetwork))(LIST);
    expect([res.status, res.headers.get(OFFLINE_CACHE_HEADER), await res.text()]).toEqual([203, '1', STORED]);
  });

  it.each([
    ['a 500 is passed through', 'GET', () => new Response('{"ok":false,"err":"boom"}', { status: 500 }), 500],
    ['a POST never enters', 'POST', () => new Response('{"ok":true,"d":[]}'), 200],
    ['an empty body never enters', 'GET', () => new Response(''), 200],
  ])('%s and leaves the cache as it was', async (_name, method, answer, status) => {
    for (const before of [null, STORED]) {
      localStorage.clear();
      if (before) stored(LIST, before);
      const res = await create(vi.fn<typeof fetch>(async () => answer()))(LIST, { method });
      expect([res.status, res.headers.get(OFFLINE_CACHE_HEADER)]).toEqual([status, null]);
      await flush();
      expect(readOfflineCache(LIST)?.body ?? null).toBe(before);
    }
  });
});

describe.each([
  ['live page (fetch wrapped)', createCachingFetch],
  ['embedded bundle (fetch replaced)', createBundleFetch],
])('the session record across starts: %s', (_mode, create) => {
  it('a later start with a new cache breaker is answered from the record of the earlier one', async () => {
    const original = vi.fn<typeof fetch>(async () => new Response(SESSION));
    const send = create(original);
    await send('/proc2/getvars?i=AAAAA');
    await flush();

    original.mockImplementation(noNetwork);
    const res = await send('/proc2/getvars?i=BBBBB');
    expect(res.headers.get(OFFLINE_CACHE_HEADER)).toBe('1');
    expect(await res.text()).toBe(SESSION);
    expect(storedKeys()).toEqual([OFFLINE_CACHE_PREFIX + '/proc2/getvars']);
  });
});

describe('keeping only the newest session record', () => {
  it('a write drops the records earlier clients left under other cache breakers, and nothing else', () => {
    for (const a of ['/proc2/getvars?i=OLD01', '/proc2/getvars?i=OLD02', '/proc/getvars?i=X', '/proc2/getvars?s=o2&i=Y', '/proc/chat?a=list']) {
      stored(a);
    }
    writeOfflineCache('/proc2/getvars?i=NEW00', 200, SESSION);
    expect(storedKeys()).toEqual(
      ['/proc/chat?a=list', '/proc/getvars?i=X', '/proc2/getvars', '/proc2/getvars?s=o2&i=Y'].map((k) => OFFLINE_CACHE_PREFIX + k),
    );
    expect(readOfflineCache('/proc2/getvars?i=whatever')?.body).toBe(SESSION);
  });

  it('a later answer replaces the earlier one under the same key', () => {
    writeOfflineCache('/proc2/getvars?i=a', 200, '{"ok":true,"UID":"u1"}');
    writeOfflineCache('/proc2/getvars?i=b', 200, '{"ok":false}');
    expect(readOfflineCache('/proc2/getvars')?.body).toBe('{"ok":false}');
  });
});

describe.each([
  ['live page (fetch wrapped)', createCachingFetch],
  ['embedded bundle (fetch replaced)', createBundleFetch],
])('connection checks hear the platform itself: %s', (_mode, create) => {
  // happy-dom's Request has no cache mode; browsers' requests do.
  const requestWithCache = (address: string, cache: RequestCache) =>
    Object.defineProperty(new Request(address), 'cache', { value: cache });

  it.each([
    ['cache "no-store" in the options', (a: string) => [a, { cache: 'no-store' }], true],
    ['cache "no-store" on a request object', (a: string) => [requestWithCache(a, 'no-store')], true],
    ['an ordinary request', (a: string) => [a], false],
    ['an ordinary request object', (a: string) => [requestWithCache(a, 'default')], false],
  ])('%s', async (_name, args, throws) => {
    // The live page keys a request object by its full address.
    for (const a of ['/amiloggedin', location.origin + '/amiloggedin']) stored(a, '{"ok":true,"uid":"u1"}');
    const send = create(vi.fn<typeof fetch>(noNetwork));
    const [input, init] = args('/amiloggedin') as [RequestInfo, RequestInit | undefined];
    const answer = send(input, init);
    if (throws) await expect(answer).rejects.toThrow('Failed to fetch');
    else expect((await answer).headers.get(OFFLINE_CACHE_HEADER)).toBe('1');
  });

  it('a live answer to such a check is still stored', async () => {
    const send = create(vi.fn<typeof fetch>(async () => new Response('{"ok":true,"uid":"u2"}')));
    await send('/amiloggedin', { cache: 'no-store' });
    await flush();
    expect(readOfflineCache('/amiloggedin')?.body).toBe('{"ok":true,"uid":"u2"}');
  });
});

describe('forgetting the session', () => {
  const SESSION_ADDRESSES = ['/proc2/getvars', '/amiloggedin', '/proc2/amiloggedin', '/proc/chat?a=init', '/proc/chat?a=list', '/proc2/getvars?i=OLD'];
  const SHARED_ADDRESSES = ['/js/langs/de.json', '/js/translate/de.json'];

  beforeEach(() => {
    for (const a of [...SESSION_ADDRESSES, ...SHARED_ADDRESSES]) stored(a);
    localStorage.setItem('quillmere_alert_prefs', '{}');
  });

  it('drops every session answer and keeps the dictionaries and other keys', () => {
    forgetSessionAnswers();
    expect(storedKeys()).toEqual(SHARED_ADDRESSES.map((a) => OFFLINE_CACHE_PREFIX + a).sort());
    expect(localStorage.getItem('quillmere_alert_prefs')).toBe('{}');
  });

  it.each([
    ['the user', signOutByUser],
    ['inactivity', signOutForInactivity],
    ['the server', () => signOutByServer('policy')],
  ])('a sign-out by %s forgets them', async (_name, signOut) => {
    setActivePinia(createPinia());
    vi.spyOn(Math, 'random').mockReturnValue(0);
    vi.spyOn(window.location, 'replace').mockImplementation(() => {});
    fakeFetch({ '/signout': { ok: true } });
    await signOut();
    expect(storedKeys()).toEqual(SHARED_ADDRESSES.map((a) => OFFLINE_CACHE_PREFIX + a).sort());
  });
});
