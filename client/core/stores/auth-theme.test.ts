import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useAuthStore } from './auth';
import { useThemeStore } from './theme';
import { useGlobalStore } from './global';
import { fakeFetch } from './fake-fetch';

beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('auth store', () => {
  it('normalises the record from its alternative spellings', () => {
    const auth = useAuthStore();
    auth.setGvars({ uid: 'u2', name: 'Bo', e: 'bo@x.test', os: 'o3', org_name: 'Org', orgs: [{ os: 'o3' }], perms: { export: true } });
    expect(auth.currentUser).toEqual({ UID: 'u2', UNAME: 'Bo', UEMAIL: 'bo@x.test' });
    expect(auth.activeOrg).toEqual({ UOS: 'o3', ORGNAME: 'Org', ORGLOGO: '' });
    expect(auth.orgs).toEqual([{ os: 'o3' }]);
    expect(auth.isAuthenticated).toBe(true);
    expect(auth.isLoaded).toBe(true);
  });

  it('permissions: super users and empty names pass, others need the flag', () => {
    const auth = useAuthStore();
    auth.setGvars({ UID: 'u', permissions: { export: true, delete: false } });
    expect([auth.hasPermission('export'), auth.hasPermission('delete'), auth.hasPermission('other'), auth.canAccess('')]).toEqual([
      true,
      false,
      false,
      true,
    ]);
    auth.setGvars({ UID: 'u', is_super: true, permissions: {} });
    expect(auth.isSuperUser).toBe(true);
    expect(auth.hasPermission('delete')).toBe(true);
    auth.clearAuth();
    expect(auth.isAuthenticated).toBe(false);
    expect(auth.hasPermission('delete')).toBe(false);
  });

  it.each([
    ['a bare record', { ok: true, UID: 'u9' }, 'u9'],
    ['a wrapped record', { ok: true, gvars: { UID: 'u8' } }, 'u8'],
  ])('refreshSession takes %s', async (_n, answer, uid) => {
    fakeFetch({ '/proc/getvars': answer });
    const auth = useAuthStore();
    const rec = await auth.refreshSession();
    expect(rec?.UID).toBe(uid);
    expect(auth.user.UID).toBe(uid);
  });

  it.each([
    ['ok false', { ok: false, err: 'expired' }],
    ['an HTML page', '<html></html>'],
    ['a network failure', new TypeError('Failed to fetch')],
  ])('refreshSession with %s logs and gives null', async (_n, answer) => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    fakeFetch({ '/proc/getvars': answer });
    expect(await useAuthStore().refreshSession()).toBeNull();
    expect(log).toHaveBeenCalledWith('Failed to refresh session:', expect.anything());
  });
});

describe('theme store', () => {
  it('holds the three catalogues with the default first', () => {
    const t = useThemeStore();
    expect([t.gradient.length, t.solid.length, t.pattern.length]).toEqual([21, 287, 48]);
    expect(t.solid.slice(0, 3)).toEqual(['#fefefe', '#434343', '#f44336']);
    expect(t.gradient[0]).toMatch(/^background-color: #e0f7fa; background-image: radial-gradient\(circle at top left/);
    for (const i of [0, 21, 38, 47]) expect(t.pattern[i]).toMatch(/^background-color: #e5e5f7; opacity: 0\.8;/);
    for (let i = 22; i <= 37; i++) expect(t.pattern[i]).toMatch(/--s: \d+px; --c1: #[0-9a-f]{6}; --c2: .*--c4: /);
  });

  it('theme operations', () => {
    const t = useThemeStore();
    t.setTheme(4, 'p');
    expect(t.currentTheme).toEqual({ id: 4, type: 'p', itemsColor: '#fefefe', darkItems: false });
    expect(t.themeI).toBe(1);
    t.updateColors(true);
    expect([t.isDark, t.themeItemsColor]).toEqual([true, '#1d1d1d']);
    t.updateColors(false, '#abcdef');
    expect(t.themeItemsColor).toBe('#abcdef');
    t.toggleDarkItems();
    expect([t.themeDarkItems, t.themeItemsColor]).toEqual([true, '#1d1d1d']);
    t.setCustomWallpaper('https://x.test/w.jpg');
    expect([t.customWallpaperUrl, t.themeType]).toEqual(['https://x.test/w.jpg', 'i']);
    t.setCustomWallpaper(null);
    expect(t.themeType).toBe('g');
    useGlobalStore().wideScreen = true;
    expect(t.wideScreen).toBe(true);
  });
});
