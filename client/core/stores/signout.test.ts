import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useGlobalStore } from './global';
import { isSigningOut, setLocalDatabaseClearer, signOutByServer, signOutByUser, signOutForInactivity } from './signout';
import { fakeFetch } from './fake-fetch';
import { API_BASE_URL } from '../api/config';
import { LOCAL_DATA_WAIT_MS, type LocalDataEventDetail } from './localData';

let replaceLocation: ReturnType<typeof vi.fn>;
let router: { replace: ReturnType<typeof vi.fn> };
let steps: string[];

beforeEach(() => {
  setActivePinia(createPinia());
  steps = [];
  localStorage.clear();
  for (const k of ['s_token', 'quillmere_active_uos', 's', 'lslang']) localStorage.setItem(k, 'v');
  router = { replace: vi.fn(async () => steps.push('router')) };
  (window as unknown as { __QUILLMERE_ROUTER__: unknown }).__QUILLMERE_ROUTER__ = router;
  replaceLocation = vi.spyOn(window.location, 'replace').mockImplementation(() => void steps.push('location')) as unknown as ReturnType<typeof vi.fn>;
  window.addEventListener('quillmere-signout', onEvent);
  const global = useGlobalStore();
  global.gvars = { UID: 'u1' };
  global.gLoaded = true;
});

afterEach(() => {
  window.removeEventListener('quillmere-signout', onEvent);
  setLocalDatabaseClearer(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function onEvent() {
  steps.push('event:' + String(isSigningOut()));
}

describe('sign-out paths', () => {
  it('"Sign Out": event, keys, database, session, request, then the sign-in page', async () => {
    const f = fakeFetch({ '/signout': () => (steps.push('request'), { ok: true }) });
    setLocalDatabaseClearer(async () => {
      steps.push('database:' + String(localStorage.getItem('s_token')));
    });
    const global = useGlobalStore();
    await signOutByUser();
    expect(steps).toEqual(['event:true', 'database:null', 'request', 'router', 'location']);
    expect(['s_token', 'quillmere_active_uos', 's'].map((k) => localStorage.getItem(k))).toEqual([null, null, null]);
    expect(localStorage.getItem('lslang')).toBe('v');
    expect(global.gLoaded).toBe(false);
    expect(f.calls[0].url).toBe(API_BASE_URL + '/signout');
    expect(f.calls[0].init.credentials).toBe('include');
    expect(router.replace).toHaveBeenCalledWith('/signin?loggedout=1');
    expect(replaceLocation).toHaveBeenCalledWith('/signin?loggedout=1');
  });

  it('inactivity sends its reason and lands on its own sign-in address', async () => {
    const f = fakeFetch({ '/signout': { ok: true } });
    await signOutForInactivity();
    expect(f.calls[0].url).toBe(API_BASE_URL + '/signout?reason=inactivity');
    expect(replaceLocation).toHaveBeenCalledWith('/signin?reason=inactivity');
  });

  it('the server path waits up to a second, then uses the given reason (else inactivity)', async () => {
    vi.useFakeTimers();
    const f = fakeFetch({ '/signout': { ok: true } });
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const done = signOutByServer('org policy');
    await vi.advanceTimersByTimeAsync(499);
    expect(f.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(f.calls[0].url).toBe(API_BASE_URL + '/signout?reason=org%20policy');
    expect(replaceLocation).toHaveBeenCalledWith('/signin?reason=org%20policy');
    const again = signOutByServer(undefined);
    await vi.advanceTimersByTimeAsync(1000);
    await again;
    expect(f.calls[1].url).toBe(API_BASE_URL + '/signout?reason=inactivity');
  });

  it('a failing or hanging request never stops the local sign-out', async () => {
    vi.useFakeTimers();
    let aborted = false;
    vi.stubGlobal(
      'fetch',
      vi.fn(
        (_u: string, init: RequestInit) =>
          new Promise((_r, reject) => init.signal?.addEventListener('abort', () => ((aborted = true), reject(new Error('aborted'))))),
      ),
    );
    const done = signOutByUser();
    await vi.advanceTimersByTimeAsync(2500);
    await done;
    expect(aborted).toBe(true);
    expect(replaceLocation).toHaveBeenCalledWith('/signin?loggedout=1');

    fakeFetch({});
    setLocalDatabaseClearer(() => Promise.reject(new Error('blocked')));
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await signOutByUser();
    expect(replaceLocation).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['the user', () => signOutByUser(), '/signin?loggedout=1'],
    ['inactivity', () => signOutForInactivity(), '/signin?reason=inactivity'],
  ])('signing out (%s) leaves the page only once the wipes handed back by listeners are done', async (_who, run, target) => {
    fakeFetch({ '/signout': { ok: true } });
    let finish!: () => void;
    const wipe = new Promise<void>((r) => (finish = r));
    const listener = (e: Event) => (e as CustomEvent<LocalDataEventDetail>).detail.waitUntil(wipe.then(() => steps.push('wiped')));
    window.addEventListener('quillmere-signout', listener);
    try {
      const done = run();
      await new Promise((r) => setTimeout(r, 20));
      expect(replaceLocation).not.toHaveBeenCalled();
      finish();
      await done;
      expect(steps.slice(-3)).toEqual(['wiped', 'router', 'location']);
      expect(replaceLocation).toHaveBeenCalledWith(target);
    } finally {
      window.removeEventListener('quillmere-signout', listener);
    }
  });

  it('a wipe that never settles holds the sign-out for at most the limit', async () => {
    vi.useFakeTimers();
    fakeFetch({ '/signout': { ok: true } });
    const listener = (e: Event) => (e as CustomEvent<LocalDataEventDetail>).detail.waitUntil(new Promise(() => {}));
    window.addEventListener('quillmere-signout', listener);
    try {
      const done = signOutForInactivity();
      await vi.advanceTimersByTimeAsync(LOCAL_DATA_WAIT_MS - 1);
      expect(replaceLocation).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      await done;
      expect(replaceLocation).toHaveBeenCalledWith('/signin?reason=inactivity');
    } finally {
      window.removeEventListener('quillmere-signout', listener);
    }
  });
});
