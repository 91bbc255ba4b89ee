import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadMetaSdk, resetMetaSdk, SCRIPT_ID, type MetaSdk, type MetaSdkHost } from './metaSdk';

// A document that keeps added scripts without loading them (the test decides how each load ends).
const added: HTMLScriptElement[] = [];
const fakeDoc = {
  getElementById: (id: string) => {
    const el = added.find((e) => e.id === id);
    return el ? Object.assign(el, { remove: () => added.splice(added.indexOf(el), 1) }) : null;
  },
  createElement: (tag: string) => document.createElement(tag),
  body: { appendChild: (el: HTMLScriptElement) => added.push(el) },
} as unknown as Document;

function host(): MetaSdkHost & { win: { FB?: MetaSdk; fbAsyncInit?: () => void } } {
  return { win: {}, doc: fakeDoc, setTimer: (fn, ms) => setTimeout(fn, ms), clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) };
}
const fakeSdk = () => ({ init: vi.fn(), login: vi.fn() }) as unknown as MetaSdk & { init: ReturnType<typeof vi.fn> };
const scripts = () => added.filter((e) => e.id === SCRIPT_ID);

beforeEach(() => {
  vi.useFakeTimers();
  resetMetaSdk();
});
afterEach(() => {
  vi.useRealTimers();
  added.length = 0;
});

describe('Meta SDK seam', () => {
  it('adds the script once (async, deferred, en_US) and initialises the SDK when it calls back', async () => {
    const h = host();
    const a = loadMetaSdk('app-1', h);
    const b = loadMetaSdk('app-1', h);
    expect(scripts()).toHaveLength(1);
    const el = scripts()[0];
    expect([el.async, el.defer, el.src]).toEqual([true, true, 'https://connect.facebook.net/en_US/sdk.js']);
    const sdk = fakeSdk();
    h.win.FB = sdk;
    h.win.fbAsyncInit!();
    expect(await a).toBe(sdk);
    expect(await b).toBe(sdk);
    expect(sdk.init).toHaveBeenCalledTimes(1);
    expect(sdk.init).toHaveBeenCalledWith({ appId: 'app-1', autoLogAppEvents: true, xfbml: true, version: 'v20.0' });
  });

  it('uses an SDK the page already has', async () => {
    const h = host();
    const sdk = fakeSdk();
    h.win.FB = sdk;
    expect(await loadMetaSdk('app-2', h)).toBe(sdk);
    expect(scripts()).toHaveLength(0);
    expect(sdk.init).toHaveBeenCalledWith(expect.objectContaining({ appId: 'app-2' }));
  });

  it('gives up after 10 s without a callback, and a later attempt adds the script afresh', async () => {
    const h = host();
    const first = loadMetaSdk('app-1', h);
    const outcome = first.then(() => 'loaded', (e: Error) => e.message);
    vi.advanceTimersByTime(9_999);
    await Promise.resolve();
    expect(scripts()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(await outcome).toBe('Meta SDK did not load in time');
    expect(scripts()).toHaveLength(0);
    void loadMetaSdk('app-1', h).catch(() => {});
    expect(scripts()).toHaveLength(1);
  });

  it('rejects at once when the script fails to load', async () => {
    const h = host();
    const p = loadMetaSdk('app-1', h);
    scripts()[0].onerror!(new Event('error'));
    await expect(p).rejects.toThrow('Meta SDK script failed to load');
  });
});
