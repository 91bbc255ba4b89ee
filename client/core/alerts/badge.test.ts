import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBadgeService, drawBadgedIcon, formatCount, type BadgeContext, type BadgeEnvironment } from './badge';

/** Records drawing calls as short texts. */
function recordingContext() {
  const calls: string[] = [];
  const ctx = {
    fillStyle: '' as string,
    font: '',
    textAlign: 'start' as CanvasTextAlign,
    textBaseline: 'alphabetic' as CanvasTextBaseline,
    drawImage: (_img: unknown, ...a: number[]) => calls.push(`image ${a.join(',')}`),
    beginPath: () => undefined,
    closePath: () => undefined,
    moveTo: () => undefined,
    arcTo: () => undefined,
    arc: (x: number, y: number, r: number) => calls.push(`disc ${ctx.fillStyle} ${x},${y} r${r}`),
    roundRect: (x: number, y: number, w: number, h: number, r: number) => calls.push(`pill ${ctx.fillStyle} ${x},${y} ${w}x${h} r${r}`),
    fill: () => undefined,
    fillText: (t: string, x: number, y: number) => calls.push(`text ${ctx.fillStyle} ${ctx.font} "${t}" ${x},${y}`),
  };
  return { ctx: ctx as unknown as BadgeContext, calls };
}

describe('favicon label', () => {
  it.each([
    [0, '0'],
    [1, '1'],
    [2, '2'],
    [99, '99'],
    [100, '99+'],
    [12345, '99+'],
    [-3, '0'],
    [2.7, '2'],
    ['7', '7'],
  ])('%s → %s', (count, label) => {
    expect(formatCount(count)).toBe(label);
  });

  it.each([
    // count, label, pill width → x = 32 − width − 1
    [1, '1', 15],
    [42, '42', 18],
    [100, '99+', 22],
  ])('%i unread draws "%s" on a pill %i wide in the top-right corner', (count, label, width) => {
    const { ctx, calls } = recordingContext();
    drawBadgedIcon(ctx, null, count);
    const x = 32 - width - 1;
    expect(calls).toEqual([
      'disc #1e3a8a 16,16 r15',
      'text #ffffff bold 16px sans-serif "Q" 16,17',
      `pill #ffffff ${x - 1.5},-0.5 ${width + 3}x18 r8`,
      `pill #ef4444 ${x},1 ${width}x15 r7`,
      `text #ffffff bold 9px sans-serif "${label}" ${x + width / 2},9`,
    ]);
  });

  it('a loaded page icon is scaled under the pill instead of the disc', () => {
    const { ctx, calls } = recordingContext();
    drawBadgedIcon(ctx, {} as CanvasImageSource, 3);
    expect(calls[0]).toBe('image 0,0,32,32');
    expect(calls.some((c) => c.startsWith('disc'))).toBe(false);
  });
});

describe('badge service', () => {
  const fakeNavigator = () => ({
    setAppBadge: vi.fn(async (_count?: number) => undefined),
    clearAppBadge: vi.fn(async () => undefined),
    serviceWorker: { controller: { postMessage: vi.fn((_message: unknown) => undefined) } },
  });
  let env: BadgeEnvironment;
  let nav: ReturnType<typeof fakeNavigator>;
  let exportPng: () => string;
  let drawn: string[][];

  beforeEach(() => {
    document.head.innerHTML = '<link rel="icon" href="data:image/png;base64,AAAA"><link rel="icon" type="image/svg+xml" href="/favicon.svg">';
    nav = fakeNavigator();
    exportPng = () => 'data:image/png;base64,BADGE';
    drawn = [];
    env = {
      document,
      navigator: nav,
      createCanvas: () => ({
        width: 0,
        height: 0,
        getContext: () => {
          const r = recordingContext();
          drawn.push(r.calls);
          return r.ctx;
        },
        toDataURL: () => exportPng(),
      }),
      loadImage: (address) => Object.assign(document.createElement('img'), { src: address }),
    };
  });

  afterEach(() => vi.restoreAllMocks());

  const firstIcon = () => document.head.querySelector<HTMLLinkElement>('link[rel~="icon"]')!;

  it('remembers the first non-data icon, badges it and restores it at 0', () => {
    const badge = createBadgeService(() => env);
    badge.update(100);
    expect(badge.faviconHref).toBe('/favicon.svg');
    expect(badge.currentCount).toBe(100);
    expect(firstIcon().getAttribute('href')).toBe('data:image/png;base64,BADGE');
    expect(firstIcon().type).toBe('image/png');
    expect(drawn[0].at(-1)).toContain('"99+"');
    expect(nav.setAppBadge).toHaveBeenLastCalledWith(100);
    expect(nav.serviceWorker.controller.postMessage).toHaveBeenLastCalledWith({ type: 'quillmere:set-badge', count: 100 });

    badge.clear();
    expect(firstIcon().getAttribute('href')).toBe('/favicon.svg');
    expect(nav.clearAppBadge).toHaveBeenCalledTimes(1);
    expect(nav.serviceWorker.controller.postMessage).toHaveBeenLastCalledWith({ type: 'quillmere:set-badge', count: 0 });
  });

  it('restores the icon type it replaced', () => {
    document.head.innerHTML = '<link rel="icon" type="image/svg+xml" href="/favicon.svg">';
    const badge = createBadgeService(() => env);
    badge.update(2);
    badge.update(3);
    badge.update(0);
    expect(firstIcon().type).toBe('image/svg+xml');
  });

  it('draws the icon again only when the count changes or the icon was replaced', () => {
    const badge = createBadgeService(() => env);
    badge.update(4);
    badge.update(4);
    expect(drawn).toHaveLength(1);
    expect(nav.setAppBadge).toHaveBeenCalledTimes(2); // the other badges are cheap and always sent
    firstIcon().setAttribute('href', '/favicon.svg'); // someone else put the plain icon back
    badge.update(4);
    badge.update(5);
    badge.update(0);
    badge.update(5);
    expect(drawn.map((calls) => calls.at(-1)?.match(/"(.*)"/)?.[1])).toEqual(['4', '4', '5', '5']);
  });

  it('without any icon link uses /favicon.ico and creates the link', () => {
    document.head.innerHTML = '';
    const badge = createBadgeService(() => env);
    badge.update(1);
    expect(badge.faviconHref).toBe('/favicon.ico');
    expect(firstIcon().getAttribute('href')).toBe('data:image/png;base64,BADGE');
  });

  it('refusals of the browser are logged, never thrown', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    nav.setAppBadge.mockRejectedValue(new Error('NotAllowedError'));
    exportPng = () => {
      throw new Error('SecurityError: tainted canvas');
    };
    const badge = createBadgeService(() => env);
    expect(() => badge.update(5)).not.toThrow();
    await Promise.resolve();
    const messages = log.mock.calls.map((c) => c[0]);
    expect(messages).toContain('[BadgeService] Favicon toDataURL failed (CORS):');
    expect(messages).toContain('[BadgeService] navigator.setAppBadge error/not allowed:');
    expect(firstIcon().getAttribute('href')).toBe('data:image/png;base64,AAAA');
  });

  it('calls registered host bridges with the count, surviving a broken one', () => {
    const badge = createBadgeService(() => env);
    const seen: number[] = [];
    badge.registerBridge(() => {
      throw new Error('bridge gone');
    });
    badge.registerBridge((n) => seen.push(n));
    badge.update(-4);
    badge.update(7.9);
    expect(seen).toEqual([0, 7]);
  });
});
