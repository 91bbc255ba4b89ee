// The widget settings: reading stored records back, and what they mean for the launcher and window.

import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, embedSnippet, launcherBackground, launcherIconFor, launcherLook, mergeSettings, windowLook, type WidgetSettings } from './settings';

const base = (over: Partial<WidgetSettings> = {}): WidgetSettings => ({ ...DEFAULT_SETTINGS, ...over });

describe('launcher background', () => {
  it.each([
    ['#0af', 50, 'rgba(0, 170, 255, 0.5)'],
    ['#00c5cd', 60, 'rgba(0, 197, 205, 0.6)'],
    ['#FF0000', 20, 'rgba(255, 0, 0, 0.2)'],
    ['#00c5cd', 100, '#00c5cd'],
    ['#12345', 50, '#12345'],
    ['red', 50, 'red'],
  ])('%s at %i%% → %s', (cp, op, want) => {
    expect(launcherBackground(cp, op)).toBe(want);
  });
});

describe('launcher and window look', () => {
  it.each([
    ['compact', '44px', '20px'],
    ['standard', '52px', '24px'],
    ['spacious', '60px', '28px'],
    ['huge', '52px', '24px'],
  ])('size %s: box %s, icon %s', (size, box, icon) => {
    const look = launcherLook(base({ launcherSize: size as WidgetSettings['launcherSize'] }));
    expect([look.width, look.height, look.iconSize]).toEqual([box, box, icon]);
  });

  it.each([
    [{ ic: true, r: 9, s: true }, '50%', '0 4px 14px rgba(0,0,0,0.22)', '0 10px 30px rgba(0,0,0,0.18)'],
    [{ ic: false, r: 9, s: false }, '9px', 'none', '0 2px 10px rgba(0,0,0,0.08)'],
  ])('radius and shadows for %o', (over, radius, launcherShadow, windowShadow) => {
    const s = base(over);
    expect(launcherLook(s).borderRadius).toBe(radius);
    expect(launcherLook(s).boxShadow).toBe(launcherShadow);
    expect(windowLook(s).boxShadow).toBe(windowShadow);
    expect(windowLook(s).borderRadius).toBe('9px');
  });

  it('uses the secondary colour and icon opacity, and falls back for empty texts and unknown icons', () => {
    const look = launcherLook(base({ cs: '#112233', iconOpacity: 70, launcherIcon: 'rocket' }));
    expect([look.color, look.iconOpacity, look.icon]).toEqual(['#112233', '0.7', 'chat']);
    expect(launcherIconFor('forum')).toBe('forum');
    const win = windowLook(base({ t: '', g: '', l: 'left', f: 'Roboto' }));
    expect([win.title, win.greeting, win.side, win.fontFamily]).toEqual(['Quillmere', 'Hi, how may we help you today?', 'left', 'Roboto']);
  });
});

describe('stored prefs merged over the current settings', () => {
  const current = base({ t: 'Current title', cp: '#111111', r: 20 });
  it.each<[string, unknown, Partial<WidgetSettings>]>([
    ['no prefs', undefined, {}],
    ['not an object', ['#fff'], {}],
    ['JSON text that does not parse', '{cp:', {}],
    ['only cp', { cp: '#abcdef' }, { cp: '#abcdef' }],
    ['JSON text', '{"cp":"#abcdef"}', { cp: '#abcdef' }],
    ['out-of-range numbers', { r: 31, launcherOpacity: 10, iconOpacity: 101 }, { r: 14, launcherOpacity: 100, iconOpacity: 100 }],
    ['numbers at their ends', { r: 0, launcherOpacity: 20, iconOpacity: 50 }, { r: 0, launcherOpacity: 20, iconOpacity: 50 }],
    ['malformed colours', { cp: '#0af', cs: 'url(x)' }, { cp: '#00c5cd', cs: '#ffffff' }],
    ['choices outside their lists', { l: 'top', f: 'Comic Sans', launcherSize: 'xl', launcherIcon: 'nope', s: 'yes' }, { l: 'right', f: 'Helvetica', launcherSize: 'standard', launcherIcon: 'chat', s: true }],
    ['markup in texts kept as text', { t: '<img src=x onerror=alert(1)>' }, { t: '<img src=x onerror=alert(1)>' }],
  ])('%s', (_, prefs, changed) => {
    expect(mergeSettings(current, prefs)).toEqual({ ...current, ...changed });
  });
});

describe('embed snippet', () => {
  it.each([
    ['https://app.example.io', 'wc-1', '<script type="text/javascript" data-cfasync="false" async="true" src="https://app.example.io/live/wc-1"></script>'],
    ['https://app.example.io/', 'a b"><x', '<script type="text/javascript" data-cfasync="false" async="true" src="https://app.example.io/live/a%20b%22%3E%3Cx"></script>'],
  ])('%s with %s', (origin, id, want) => {
    expect(embedSnippet(origin, id)).toBe(want);
  });
});
