import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { routes } from './routes';
import { installGuard } from './guard';
import { fakeFetch } from '../stores/fake-fetch';
import { API_BASE_URL } from '../api/config';

function makeRouter(): Router {
  const router = createRouter({ history: createMemoryHistory(), routes });
  installGuard(router);
  return router;
}

async function land(router: Router, path: string): Promise<string> {
  await router.push(path).catch(() => {});
  return router.currentRoute.value.fullPath;
}

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Navigation imports the real pages (the chat page is large), so allow for a slow first transform.
describe('route guard with the route table', { timeout: 30_000 }, () => {
  it('signed out: settings → sign-in with rd, chat → plain sign-in, public pages stay open', async () => {
    fakeFetch({ '/proc2/getvars': { ok: false, err: 'no session' } });
    const router = makeRouter();
    expect(await land(router, '/settings')).toBe('/signin?rd=/settings');
    expect(router.currentRoute.value.query.rd).toBe('/settings');
    await land(router, '/crm?active');
    expect(router.currentRoute.value.query.rd).toBe('/crm?active');
    expect(await land(router, '/chat')).toBe('/signin');
    expect(await land(router, '/')).toBe('/signin');
    expect(await land(router, '/meet/room1')).toBe('/meet/room1');
    expect(await land(router, '/pay/p1')).toBe('/pay/p1');
  });

  it('an expired session met by the guard keeps the requested page in rd', async () => {
    localStorage.setItem('s_token', 'expired');
    fakeFetch({ '/proc2/getvars': { ok: false, expired: true } });
    const router = makeRouter();
    (window as unknown as { __QUILLMERE_ROUTER__: unknown }).__QUILLMERE_ROUTER__ = router;
    try {
      await land(router, '/settings');
      await new Promise((r) => setTimeout(r, 0));
      expect(router.currentRoute.value.fullPath).toBe('/signin?rd=/settings');
    } finally {
      delete (window as unknown as { __QUILLMERE_ROUTER__?: unknown }).__QUILLMERE_ROUTER__;
    }
  });

  it('a manager (role code "u") reaches the team page but is sent from settings to chat', async () => {
    localStorage.setItem('s_token', 't');
    fakeFetch({ '/proc2/getvars': { ok: true, UID: 'm1', R: ['u'] }, '/proc2/': { ok: true } });
    const router = makeRouter();
    expect(await land(router, '/team')).toBe('/team');
    expect(await land(router, '/settings')).toBe('/chat');
    expect(await land(router, '/campaigns')).toBe('/chat');
    expect(await land(router, '/chat/conv42')).toBe('/chat/conv42');
    expect(router.currentRoute.value.params.id).toBe('conv42');
  });

  it('loads the record once when the guard finds it missing', async () => {
    localStorage.setItem('s_token', 't');
    const f = fakeFetch({ '/proc2/getvars': { ok: true, UID: 'a1', R: ['a'] }, '/proc2/': { ok: true } });
    const router = makeRouter();
    await land(router, '/crm');
    await land(router, '/channels');
    expect(f.callsTo('/proc2/getvars')).toHaveLength(1);
    expect(router.currentRoute.value.fullPath).toBe('/channels');
  });

  it('a record that cannot load still lets a stored token through', async () => {
    localStorage.setItem('s_token', 't');
    fakeFetch({ '/proc2/getvars': new TypeError('offline') });
    const router = makeRouter();
    expect(await land(router, '/crm')).toBe('/crm');
  });

  it.each([
    ['/contacts', '/crm'],
    ['/crm/editfields', '/crm?tab=fields'],
    ['/contacts/editfields', '/crm?tab=fields'],
    ['/kiosk', '/kiosk-subscribe'],
    ['/no-such-page', '/chat'],
  ])('%s redirects to %s', async (from, to) => {
    localStorage.setItem('s_token', 't');
    fakeFetch({ '/proc2/getvars': { ok: true, UID: 'a1', R: ['a'] }, '/proc2/': { ok: true } });
    expect(await land(makeRouter(), from)).toBe(to);
  });

  it('a platform path leaves the client for the live origin with every segment', async () => {
    const assign = vi.spyOn(window.location, 'assign').mockImplementation(() => {});
    const router = makeRouter();
    await land(router, '/proc/files/report.pdf');
    expect(assign).toHaveBeenCalledWith(API_BASE_URL + '/proc/files/report.pdf');
    await land(router, '/clientfiles/a/b/c.png?v=2');
    expect(assign).toHaveBeenLastCalledWith(API_BASE_URL + '/clientfiles/a/b/c.png?v=2');
  });
});
