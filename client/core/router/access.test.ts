import { describe, expect, it } from 'vitest';
import { decideAccess, isPublicPath, signInTarget, type AccessFlag } from './access';
import type { Gvars } from '../stores/gvars';

const signedIn: Gvars = { ok: true, UID: 'u1' };

function req(fullPath: string, flags: AccessFlag[], publicRoute = false) {
  return { path: fullPath.split(/[?#]/)[0], fullPath, flags: new Set(flags), publicRoute };
}

describe('decideAccess', () => {
  it.each([
    ['signed out on settings → sign-in with rd', '/settings', ['requiresAuth', 'requiresAdmin'], {}, '', '/signin?rd=%2Fsettings'],
    ['signed out on chat → plain sign-in', '/chat', ['requiresAuth'], {}, '', '/signin'],
    ['signed out on chat with a query keeps it in rd', '/chat?id=5', ['requiresAuth'], {}, '', '/signin?rd=%2Fchat%3Fid%3D5'],
    ['a stored token counts as signed in before the record knows the user', '/crm', ['requiresAuth'], {}, 'tok', true],
    ['ok false wins over a stored token', '/crm', ['requiresAuth'], { ok: false, UID: 'u1' }, 'tok', '/signin?rd=%2Fcrm'],
    ['manager reaches the team page', '/team', ['requiresAuth', 'requiresAdminOrManager'], { UID: 'u', R: ['u'] }, 'tok', true],
    ['manager is sent from settings to chat', '/settings', ['requiresAuth', 'requiresAdmin'], { UID: 'u', R: ['u'] }, 'tok', '/chat'],
    ['billing role reaches billing', '/billing', ['requiresAuth', 'requiresBillingOrAdmin'], { UID: 'u', role: 'billing' }, '', true],
    ['campaign code reaches campaigns', '/campaigns', ['requiresAuth', 'requiresCampaignOrAdmin'], { UID: 'u', R: ['i'] }, '', true],
    ['admin is not a super user', '/super', ['requiresAuth', 'requiresSuper'], { UID: 'u', R: ['a'] }, '', '/chat'],
    ['super user reaches everything', '/testgrid', ['requiresAuth', 'requiresSuper'], { UID: 'u', isSuperUser: true }, '', true],
    ['a route without flags is open', '/somewhere', [], {}, '', true],
  ] as [string, string, AccessFlag[], Gvars, string, true | string][])('%s', (_n, path, flags, rec, token, want) => {
    expect(decideAccess(req(path, flags), rec, token)).toBe(want);
  });

  it('public paths and public routes pass whatever their flags', () => {
    for (const p of ['/signin', '/signup', '/pay/1', '/book/a', '/meet/r', '/proc/x', '/proc2/x', '/api/x', '/api2/x', '/clientfiles/x']) {
      expect(isPublicPath(p)).toBe(true);
      expect(decideAccess(req(p, ['requiresAuth']), {}, '')).toBe(true);
    }
    expect(decideAccess(req('/x', ['requiresAuth'], true), {}, '')).toBe(true);
    expect(isPublicPath('/signin-other')).toBe(false);
    expect(isPublicPath('/payments')).toBe(false);
  });

  it('a signed-in user passes plain routes', () => {
    expect(decideAccess(req('/crm', ['requiresAuth']), signedIn, '')).toBe(true);
  });
});

describe('signInTarget', () => {
  it.each([
    [['/settings'], '/settings'],
    [['/crm?tab=fields'], '/crm?tab=fields'],
    [['//elsewhere'], '/chat'],
    [['//evil.example/x'], '/chat'],
    [['https://evil.example/'], '/chat'],
    [['javascript:alert(1)'], '/chat'],
    [['/\\evil.example'], '/chat'],
    [['settings'], '/chat'],
    [[undefined, '/team'], '/team'],
    [['', '/team'], '/team'],
    [[['/a', '/b'], null], '/chat'],
    [[undefined, null], '/chat'],
    // the route's rd is taken first, even when the page's would be usable
    [['//x', '/team'], '/chat'],
  ])('%j → %s', (candidates, want) => {
    expect(signInTarget(...candidates)).toBe(want);
  });
});
