import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useGlobalStore, onRecordLoaded } from './global';
import { useAuthStore } from './auth';
import { fakeFetch, settle } from './fake-fetch';
import { API_BASE_URL } from '../api/config';
import { FakeSocket } from '../socket/testSocket';

const RECORD = {
  ok: true,
  UID: 'u1',
  UNAME: 'Ada Agent',
  UEMAIL: 'ada@acme.test',
  UOS: 'org7',
  ORGNAME: 'Acme',
  S: 'rotated-token',
  VC: '41',
  R: ['a'],
  UL: 'en',
  GET_TAGS: [{ id: 't1' }],
};

function fakeRouter(path = '/chat') {
  const router = {
    push: vi.fn(() => Promise.resolve()),
    currentRoute: { value: { path, matched: [] as { meta: Record<string, unknown> }[] } },
  };
  (window as unknown as { __QUILLMERE_ROUTER__: unknown }).__QUILLMERE_ROUTER__ = router;
  return router;
}

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  window.location.hash = '#/chat';
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete (window as unknown as { __QUILLMERE_ROUTER__?: unknown }).__QUILLMERE_ROUTER__;
});

describe('loading the record', () => {
  it('sends the token headers and a five-character cache breaker', async () => {
    localStorage.setItem('s_token', 'stored');
    const f = fakeFetch({ '/proc2/getvars': RECORD, '/proc2/': { ok: true } });
    await useGlobalStore().fetchGvars();
    const call = f.callsTo('/proc2/getvars')[0];
    expect(call.url).toMatch(/^\/proc2\/getvars\?i=[A-Za-z0-9]{5}$/);
    const h = f.headersOf(call);
    expect(h.get('x-session-token')).toBe('stored');
    expect(h.get('authorization')).toBe('Bearer stored');
    expect(h.get('accept')).toBe('application/json');

    await useGlobalStore().fetchGvars('given');
    expect(f.headersOf(f.callsTo('/proc2/getvars')[1]).get('x-session-token')).toBe('given');
  });

  it('sends no token headers without a token', async () => {
    const f = fakeFetch({ '/proc2/getvars': RECORD, '/proc2/': { ok: true } });
    await useGlobalStore().fetchGvars();
    const h = f.headersOf(f.callsTo('/proc2/getvars')[0]);
    expect(h.has('x-session-token')).toBe(false);
    expect(h.has('authorization')).toBe(false);
  });

  it('stores the record, rotates the token, remembers the organisation and announces the version', async () => {
    localStorage.setItem('s_token', 'old-token');
    fakeFetch({
      '/proc2/getvars': RECORD,
      '/proc2/chat?a=lg': { ok: true, d: { g1: { n: 'Sales' } } },
      '/proc2/contacts?a=rts': { tag: [{ id: 'vip' }] },
      '/proc2/chan?a=r': { ch: [{ c: 'tw', oc: '+1555' }] },
      '/proc2/process': { ok: true },
    });
    const vc = vi.fn();
    window.addEventListener('quillmere:vc', (e) => vc((e as CustomEvent).detail), { once: true });
    const global = useGlobalStore();
    await global.fetchGvars();
    await settle();

    expect(global.gLoaded).toBe(true);
    expect(global.gvars.UID).toBe('u1');
    expect(localStorage.getItem('s_token')).toBe('rotated-token');
    expect(localStorage.getItem('quillmere_active_uos')).toBe('org7');
    expect(vc).toHaveBeenCalledWith('41');
    expect(useAuthStore().currentUser).toEqual({ UID: 'u1', UNAME: 'Ada Agent', UEMAIL: 'ada@acme.test' });
    expect(useAuthStore().activeOrg.ORGNAME).toBe('Acme');
    expect(global.groups).toEqual({ g1: { n: 'Sales' } });
    expect(global.GET_TAGS).toEqual([{ id: 'vip' }]);
    expect(global.channels).toEqual([{ c: 'tw', oc: '+1555' }]);
  });

  it('uses OS when UOS is missing and keeps the stored token when S is absent', async () => {
    localStorage.setItem('s_token', 'kept');
    fakeFetch({ '/proc2/getvars': { UID: 'u1', OS: 'org9' }, '/proc2/': { ok: true } });
    await useGlobalStore().fetchGvars();
    expect(localStorage.getItem('quillmere_active_uos')).toBe('org9');
    expect(localStorage.getItem('s_token')).toBe('kept');
  });

  it('a record with ok false is kept (so the guard keeps the user out) and sends the user to sign-in', async () => {
    const router = fakeRouter('/crm');
    const f = fakeFetch({ '/proc2/getvars': { ok: false, err: 'expired' } });
    const global = useGlobalStore();
    await global.fetchGvars();
    await settle();
    expect(router.push).toHaveBeenCalledWith('/signin');
    expect(global.gvars.ok).toBe(false);
    expect(global.gLoaded).toBe(true);
    // no background loads for a dead session
    expect(f.calls).toHaveLength(1);
  });

  it('does not push sign-in again while the sign-in page is shown', async () => {
    const router = fakeRouter('/signin');
    window.location.hash = '#/signin?rd=%2Fcrm';
    fakeFetch({ '/proc2/getvars': { ok: false } });
    await useGlobalStore().fetchGvars();
    expect(router.push).not.toHaveBeenCalled();
  });

  it('without a router the hash goes to the sign-in route', async () => {
    fakeFetch({ '/proc2/getvars': new TypeError('offline') });
    await useGlobalStore().fetchGvars();
    expect(window.location.hash).toBe('#/signin');
  });

  it.each([
    ['a network failure', new TypeError('Failed to fetch')],
    ['an HTML error page', '<html><body>502 Bad Gateway</body></html>'],
    ['malformed JSON', '{"ok": tru'],
    ['an empty body', ''],
  ])('%s sends the user to sign-in without throwing', async (_name, answer) => {
    const router = fakeRouter('/chat');
    fakeFetch({ '/proc2/getvars': answer });
    const global = useGlobalStore();
    await expect(global.fetchGvars()).resolves.toBeUndefined();
    expect(router.push).toHaveBeenCalledWith('/signin');
    expect(global.gLoaded).toBe(false);
  });

  it('an empty object is reported and changes nothing', async () => {
    const router = fakeRouter('/chat');
    fakeFetch({ '/proc2/getvars': {} });
    const global = useGlobalStore();
    await global.fetchGvars();
    expect(console.log).toHaveBeenCalledWith('Gvars API Error: no data returned');
    expect(router.push).not.toHaveBeenCalled();
    expect(global.gLoaded).toBe(false);
  });

  it('concurrent loads without a token share one request', async () => {
    const f = fakeFetch({ '/proc2/getvars': RECORD, '/proc2/': { ok: true } });
    const global = useGlobalStore();
    await Promise.all([global.fetchGvars(), global.fetchGvars()]);
    expect(f.callsTo('/proc2/getvars')).toHaveLength(1);
  });
});

describe('background loads after the record', () => {
  it('a failing groups request does not stop tags, channels or registered tasks', async () => {
    const task = vi.fn();
    const off = onRecordLoaded(task);
    const f = fakeFetch({
      '/proc2/getvars': RECORD,
      '/proc2/chat?a=lg': new TypeError('Failed to fetch'),
      '/proc2/amiloggedin': { ok: true },
      '/proc2/contacts?a=rts': [{ id: 'bare-list' }],
      '/proc2/chan?a=r': { c: [{ c: 'wa', oc: '+1' }] },
      '/proc2/process': { ok: true },
    });
    const global = useGlobalStore();
    await global.fetchGvars();
    await settle();
    off();
    expect(global.GET_TAGS).toEqual([{ id: 'bare-list' }]);
    expect(global.channels).toEqual([{ c: 'wa', oc: '+1' }]);
    expect(task).toHaveBeenCalledWith(expect.objectContaining({ UID: 'u1' }));
    expect(f.callsTo('/proc2/amiloggedin')).toHaveLength(1);
    expect(console.log).toHaveBeenCalledWith('!! Global: Error with fetchGroups !!');
  });

  it('a registered task that throws does not stop the others', async () => {
    const off1 = onRecordLoaded(() => {
      throw new Error('boom');
    });
    const ok = vi.fn();
    const off2 = onRecordLoaded(ok);
    fakeFetch({ '/proc2/getvars': RECORD, '/proc2/': { ok: true } });
    await useGlobalStore().fetchGvars();
    await settle();
    off1();
    off2();
    expect(ok).toHaveBeenCalled();
  });

  it('groups failing while signed out says so; a non-ok tag answer empties the tags; a failed channel list keeps the old one', async () => {
    const global = useGlobalStore();
    global.channels = [{ c: 'tw', oc: '+1' }];
    fakeFetch({
      '/proc2/chat?a=lg': new TypeError('x'),
      '/proc2/amiloggedin': { ok: false },
      '/proc2/contacts?a=rts': { ok: false },
      '/proc2/chan?a=r': '<html>oops</html>',
    });
    global.GET_TAGS = [{ id: 'old' }];
    await Promise.all([global.fetchGroups(), global.readTags(), global.fetchChannels()]);
    expect(console.log).toHaveBeenCalledWith('groups Error: Not logged in. amiloggedin returned: {"ok":false}');
    expect(global.GET_TAGS).toEqual([]);
    expect(global.channels).toEqual([{ c: 'tw', oc: '+1' }]);
  });
});

describe('session end and helpers', () => {
  it('clearSession empties the record, closes the socket and clears the auth mirror', async () => {
    fakeFetch({ '/proc2/getvars': RECORD, '/proc2/': { ok: true } });
    vi.stubGlobal('WebSocket', FakeSocket);
    FakeSocket.reset();
    const global = useGlobalStore();
    await global.fetchGvars();
    global.setInstance();
    global.CONNECT();
    FakeSocket.last.open();
    const w = window as unknown as { __QUILLMERE_WS__: unknown };
    expect(w.__QUILLMERE_WS__).toBe(FakeSocket.last);
    global.presenceMap = { u2: 'online' };
    global.wsOffline = true;
    global.clearSession();
    expect(global.gvars).toEqual({});
    expect(global.gLoaded).toBe(false);
    expect(global.presenceMap).toEqual({});
    expect(global.wsOffline).toBe(false);
    expect(global.connected).toBe(false);
    expect(FakeSocket.last.closeCalls).toBe(1);
    expect(w.__QUILLMERE_WS__).toBeNull();
    expect(useAuthStore().isAuthenticated).toBe(false);
  });

  it('setBG stores the choice, bumps the theme counter and saves it', async () => {
    const f = fakeFetch({ '/proc2/usersettings': { ok: true } });
    const global = useGlobalStore();
    global.gvars = { BGu: { t: 'g', h: 1 }, BGo: { t: 's', h: 3 } };
    global.setBG('user', 'p', 5, true, '', 'dark');
    expect(global.gvars.BGu).toEqual({ t: 'p', h: 5, m: 'dark' });
    expect(global.themeI).toBe(1);
    global.setBG('org', 'c', null, true, 'background: red');
    expect(global.gvars.BGu).toBeUndefined();
    expect(global.gvars.BGo).toEqual({ t: 'c', h: 0, m: 'auto', c: 'background: red' });
    global.setBG('user', 'g', 2, false);
    await settle();
    expect(f.calls.map((c) => c.url)).toEqual([
      '/proc2/usersettings?theme=5&themeType=p&type=user&m=dark',
      '/proc2/usersettings?theme=0&themeType=c&type=org&m=auto&c=background%3A%20red',
    ]);
    global.resetUserBG();
    expect(global.gvars.BGu).toBeUndefined();
    expect(f.calls.at(-1)?.url).toBe('/proc2/usersettings?a=reset_bg');
  });

  it('hasAvatarUrl answers false first, then what the image load found', async () => {
    class FakeImage {
      onload: (() => void) | null = null;
      onerror: (() => void) | null = null;
      set src(v: string) {
        setTimeout(() => (v.includes('good') ? this.onload?.() : this.onerror?.()), 0);
      }
    }
    vi.stubGlobal('Image', FakeImage);
    const global = useGlobalStore();
    expect(global.hasAvatarUrl('https://cdn.example/good.png')).toBe(false);
    expect(global.hasAvatarUrl('https://cdn.example/bad.png')).toBe(false);
    await settle();
    expect(global.hasAvatarUrl('https://cdn.example/good.png')).toBe(true);
    expect(global.hasAvatarUrl('https://cdn.example/bad.png')).toBe(false);
    expect(global.counter).toBe(2);
  });

  it('avatar helpers build the platform paths, sent to the platform origin', () => {
    const global = useGlobalStore();
    global.gvars = { UID: 'me', UOS: 'org1', proUaTime: 77 };
    const at = (p: string) => API_BASE_URL + p;
    expect(global.avatarSrc({ id: 'c9' })).toBe(at('/clientfiles/ua/org1/c9-30.webp'));
    expect(global.avatarSrc({})).toBe('');
    expect(global.uaSrcUser({ _id: 'u3' })).toBe(at('/clientfiles/avatars/u3-30.png?77'));
    expect(global.userAvatarUrl()).toBe(at('/clientfiles/avatars/me-30.png?77'));
    expect(global.userAvatarUrl('u4', null)).toBe(at('/clientfiles/avatars/u4.png?77'));
    expect(global.uaSrcSes({ u: 'u5' }, 5)).toBe(at('/clientfiles/avatars/u5-30.png?5'));
    expect(global.uaSrcSes({ os: 'org2' }, 5)).toBe(at('/clientfiles/ua/org2/-30.png?5'));
    expect(global.chatAvatarSrc({ x: 'c1' })).toBe(at('/clientfiles/ua/org1/c1-30.webp'));
    expect(global.chatAvatarSrc({ p: 'https://cdn.example/p.jpg', x: 'c1' })).toBe('https://cdn.example/p.jpg');
    expect(global.getPreviewUrl('/clientfiles/avatars/u3-30.png?77')).toBe('/clientfiles/avatars/u3-200.webp?77');
    expect(global.getRowAvatarSrc({ id: 'x' }, 'chan')).toBe('');
    expect(global.getRowAvatarSrc({ id: 'x', avatar_url: '/clientfiles/ch/x.png' }, 'chan')).toBe(at('/clientfiles/ch/x.png'));
    expect(global.getRowAvatarSrc({ id: 'x' }, 'other', undefined, undefined, { x: '/pic.png' })).toBe('/pic.png');
  });
});
