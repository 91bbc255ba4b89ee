import { describe, expect, it } from 'vitest';
import { GRADIENTS } from '../stores/backgrounds';
import type { Gvars, OrgEntry } from '../stores/gvars';
import { backgroundCss, chooseBackground, luminance, representativeColour, wantsDarkItems } from './background';
import { canUpdatePassword, checkWebsite, cleanCode, domainOf, passwordEmail, websitePromptDue } from './forms';
import { badgeText, entryTooltip, unreadFor, visibleMain, visibleSettings } from './navigation';
import { filterOrgs, orgInitials, orgPaletteIndex, showsOrgSearch, switchableOrgs, switchDecision } from './organisations';

const titles = (l: { title: string }[]) => l.map((e) => e.title);

describe('navigation by role', () => {
  const cases: [string, Gvars, string[], string[]][] = [
    ['billing only', { role: 'billing', R: ['b', 'c'] }, ['External Chat', 'Internal Chat', 'CRM', 'Dialer', 'Analytics', 'Org Settings'], ['Billing']],
    ['manager without admin', { role: 'manager', R: ['u', 'c'] }, ['External Chat', 'Internal Chat', 'CRM', 'Dialer', 'Analytics', 'Org Settings'], ['Team & Roles']],
    ['campaign', { R: ['i'] }, ['External Chat', 'Internal Chat', 'Campaigns', 'CRM', 'Dialer', 'Analytics'], []],
    [
      'admin',
      { role: 'admin', R: ['a'] },
      ['External Chat', 'Internal Chat', 'Campaigns', 'CRM', 'Dialer', 'Analytics', 'Org Settings'],
      ['Channels', 'Inboxes', 'Integrations', 'Team & Roles', 'Billing', 'Organization Profile', 'Kiosk Subscribe Page'],
    ],
    ['super user counts as admin', { su: true }, ['External Chat', 'Internal Chat', 'Campaigns', 'CRM', 'Dialer', 'Analytics', 'Org Settings'], ['Channels', 'Inboxes', 'Integrations', 'Team & Roles', 'Billing', 'Organization Profile', 'Kiosk Subscribe Page']],
    ['none', { role: 'agent', R: ['c', 't'] }, ['External Chat', 'Internal Chat', 'CRM', 'Dialer', 'Analytics'], []],
  ];
  it.each(cases)('%s', (_name, g, main, settings) => {
    expect(titles(visibleMain(g))).toEqual(main);
    expect(titles(visibleSettings(g))).toEqual(settings);
  });

  it('counts unread per entry and caps the badge', () => {
    const counts = { chat: 4, internal: 120 };
    expect(['/chat', '/chat?x=1', '/chat/9', '/chat-internal', '/crm?active'].map((t) => unreadFor(t, counts))).toEqual([4, 4, 4, 120, 0]);
    expect([badgeText(99), badgeText(100)]).toEqual(['99', '99+']);
    expect(entryTooltip('External Chat', 3, (t) => t)).toBe('External Chat (3 unread)');
    expect(entryTooltip('CRM', 0, (t) => t)).toBe('CRM');
  });
});

describe('background and item colours', () => {
  const white: Gvars = { BGo: { t: 's', h: 0 } };
  const darkest = GRADIENTS.length - 1;
  const cases: [string, Gvars, boolean][] = [
    ['white solid gives dark items', white, true],
    ['darkest gradient gives light items', { BGo: { t: 'g', h: darkest } }, false],
    ['mode light forces light items on white', { BGo: { t: 's', h: 0, m: 'light' } }, false],
    ['mode dark forces dark items on the darkest gradient', { BGo: { t: 'g', h: darkest, m: 'dark' } }, true],
    ['custom CSS with rgb colours', { BGo: { t: 'c', c: 'background: linear-gradient(rgb(10, 10, 40), rgb(30, 0, 0))' } }, false],
    ['pattern of dark --c variables', { BGo: { t: 'c', c: '--c1: #0b132b; --c2: #1c2541; background: #ffffff' } }, false],
    ['no background at all: first gradient', {}, true],
  ];
  it.each(cases)('%s', (_name, g, dark) => {
    const bg = chooseBackground(g);
    expect(wantsDarkItems(bg?.m, backgroundCss(bg))).toBe(dark);
  });

  it('an image gives dark items (its colours are unknown)', () => {
    expect(wantsDarkItems('auto', '')).toBe(true);
  });

  it('prefers the user background unless the organisation forbids it', () => {
    const BGu = { t: 's', h: 1 };
    const BGo = { t: 'g', h: 2 };
    expect(chooseBackground({ BGu, BGo })).toBe(BGu);
    expect(chooseBackground({ BGu, BGo, ALLOW_USER_BG: false })).toBe(BGo);
    expect(chooseBackground({ BGu, BGo, allowUserBg: false })).toBe(BGo);
    expect(backgroundCss({ t: 'i', i: '/x.png' })).toBe('background: url(/x.png)');
  });

  it('reads the background-color first, then averages', () => {
    expect(representativeColour('background-color: #fff; color: #000000')).toEqual([255, 255, 255]);
    expect(representativeColour('background-color: rgba(0, 0, 0, 0.5)')).toEqual([0, 0, 0]);
    expect(representativeColour('background: linear-gradient(#000000, #ffffff)')).toEqual([127.5, 127.5, 127.5]);
    expect(representativeColour('background: none')).toBeNull();
    expect(luminance([255, 255, 255])).toBeCloseTo(1);
  });
});

describe('password dialog', () => {
  const cases: [string, string, string, boolean, boolean][] = [
    ['123456', 'abcdefghij', 'abcdefghij', false, true],
    ['123456', 'abcdefghi', 'abcdefghi', false, false], // 9 characters
    ['12345', 'abcdefghij', 'abcdefghij', false, false], // 5 digits
    ['123456', 'abcdefghij', 'abcdefghiX', false, false],
    ['123456', 'abcdefghij', 'abcdefghij', true, false],
    ['12345a', 'abcdefghij', 'abcdefghij', false, false],
  ];
  it.each(cases)('code %s, password %s / %s, busy %s → %s', (code, pw, confirm, busy, ok) => {
    expect(canUpdatePassword(code, pw, confirm, busy)).toBe(ok);
  });

  it('keeps digits only in the code, at most six', () => {
    expect(cleanCode('12a3 4-5678')).toBe('123456');
  });

  it.each<[Gvars, string]>([
    [{ UEMAIL: 'a@x.io', e: 'b@x.io' }, 'a@x.io'],
    [{ u: 'c@x.io' }, 'c@x.io'],
    [{ UNAME: 'd@x.io' }, 'd@x.io'],
    [{ UNAME: 'Dee' }, 'your registered email'],
  ])('names the address %#', (g, shown) => expect(passwordEmail(g)).toBe(shown));
});

describe('website prompt', () => {
  const t = (s: string) => s;
  it.each<[string, string | null]>([
    ['Example.COM', 'example.com'],
    ['https://www.shop.example.org/path?q=1', 'www.shop.example.org'],
    ['http://my-site.io:8080', 'my-site.io'],
    ['example.com?x=1', 'example.com'],
    ['-bad.com', null],
    ['bad-.com', null],
    ['nodot', null],
    ['example.c', null],
    ['exa mple.com', null],
    ['example.123', null],
    ['a'.repeat(64) + '.com', null],
    ['a'.repeat(63) + '.com', 'a'.repeat(63) + '.com'],
  ])('domain of %s', (text, domain) => {
    const r = checkWebsite(text, t);
    expect(r.ok ? r.domain : null).toBe(domain);
    if (!r.ok) expect(r.message).toBe('Please enter a valid domain format (example.com).');
  });

  it('refuses an empty field with its own message', () => {
    expect(checkWebsite('  ', t)).toEqual({ ok: false, message: 'Please enter a website URL.' });
    expect(domainOf('HTTPS://A.B.co/x')).toBe('a.b.co');
  });

  const user: Gvars = { UID: 'u1' };
  it.each<[string, Gvars, boolean, boolean, string, boolean]>([
    ['empty website', { ...user, ORGWEBSITE: '' }, true, false, '/chat', true],
    ['missing website', user, true, false, '/chat', true],
    ['"na" never', { ...user, ORGWEBSITE: 'na' }, true, false, '/chat', false],
    ['a website', { ...user, ORGWEBSITE: 'https://x.io' }, true, false, '/chat', false],
    ['dismissed', { ...user, ORGWEBSITE: '' }, true, true, '/chat', false],
    ['record not loaded', { ...user, ORGWEBSITE: '' }, false, false, '/chat', false],
    ['no user', { ORGWEBSITE: '' }, true, false, '/chat', false],
    ['on sign-in', { ...user, ORGWEBSITE: '' }, true, false, '/signin', false],
  ])('%s', (_n, g, loaded, dismissed, path, due) => {
    expect(websitePromptDue(g, loaded, dismissed, path)).toBe(due);
  });
});

describe('organisation switcher', () => {
  const orgs: OrgEntry[] = [
    { os: 'o1', name: 'Acme Corp' },
    { os: 'o2', name: 'Beta', active: false },
    { os: 'acme-2', name: 'Gamma' },
  ];
  it('lists inactive ones only for super users and searches name or id', () => {
    expect(switchableOrgs(orgs, false).map((o) => o.os)).toEqual(['o1', 'acme-2']);
    expect(switchableOrgs(orgs, true)).toHaveLength(3);
    expect(filterOrgs(orgs, 'ACME').map((o) => o.os)).toEqual(['o1', 'acme-2']);
    expect(filterOrgs(orgs, 'zzz')).toEqual([]);
  });

  it('shows the search field from six organisations up', () => {
    expect([showsOrgSearch(5), showsOrgSearch(6)]).toEqual([false, true]);
  });

  it.each<[string | undefined, string | undefined, string]>([
    ['Acme Corp', 'o1', 'AC'],
    ['acme', 'o1', 'AC'],
    ['', 'xy9', 'XY'],
    [undefined, undefined, 'QM'],
  ])('initials of %s / %s', (name, id, initials) => expect(orgInitials(name, id)).toBe(initials));

  it('hashes the id into the palette the same way every time', () => {
    // "ab": h = 97; h = 98 + (97 << 5) - 97 = 3105; 3105 % 12 = 9
    expect(orgPaletteIndex('whatever', 'ab')).toBe(9);
    // long ids overflow 32 bits in the shift only
    const long = orgPaletteIndex(undefined, '675bf6004388e4d5fbe1f518');
    expect(long).toBeGreaterThanOrEqual(0);
    expect(long).toBeLessThan(12);
  });

  it('refuses to switch to an organisation the user is not in', () => {
    expect(switchDecision('o1', 'o1', orgs, false)).toBe('current');
    expect(switchDecision('zz', 'o1', orgs, false)).toBe('forbidden');
    expect(switchDecision('zz', 'o1', orgs, true)).toBe('switch');
    expect(switchDecision('o2', 'o1', orgs, false)).toBe('switch');
  });
});
