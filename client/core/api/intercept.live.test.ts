// The client served by the live platform itself: fetch is only wrapped for
// the offline cache, and nothing else is patched.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createCachingFetch } from './intercept';
import { installRequestLayer } from './install';
import { OFFLINE_CACHE_HEADER, OFFLINE_CACHE_PREFIX, readOfflineCache } from './offlineCache';

const json = (body: string, status = 200) => new Response(body, { status });
const flush = () => new Promise((r) => setTimeout(r, 0));
const noNetwork = () => Promise.reject(new TypeError('Failed to fetch'));

let original: ReturnType<typeof vi.fn<typeof fetch>>;
let send: typeof fetch;

beforeEach(() => {
  localStorage.clear();
  original = vi.fn<typeof fetch>(async () => json('{"ok":true,"UID":"u1"}'));
  send = createCachingFetch(original);
});

describe('live fetch wrapper', () => {
  it('passes every call through unchanged', async () => {
    const init = { method: 'POST', headers: { A: 'b' }, body: '{}' };
    await send('/proc/chat?a=list', init);
    await send('/proc/contacts?a=x');
    expect(original.mock.calls).toEqual([['/proc/chat?a=list', init], ['/proc/contacts?a=x', undefined]]);
  });

  it.each([
    ['a path', '/proc2/getvars?i=abc', '/proc2/getvars?i=abc'],
    ['a request object (its full address)', new Request('/js/langs/de.json'), 'http://localhost:3000/js/langs/de.json'],
  ])('keys %s as the caller gave it and serves it offline', async (_name, input, key) => {
    await send(input);
    await flush();
    expect(readOfflineCache(key)?.body).toBe('{"ok":true,"UID":"u1"}');
    original.mockImplementation(noNetwork);
    const res = await send(input);
    expect(res.headers.get(OFFLINE_CACHE_HEADER)).toBe('1');
    expect(await res.json()).toEqual({ ok: true, UID: 'u1' });
  });

  it('serves the stored status, and passes a live 500 through without touching the record', async () => {
    const key = '/proc/chat?a=init';
    localStorage.setItem(OFFLINE_CACHE_PREFIX + key, JSON.stringify({ status: 203, body: '{"ok":true}', ts: 5 }));
    original.mockImplementation(async () => json('Internal error', 500));
    const live = await send(key);
    expect(live.status).toBe(500);
    expect(await live.text()).toBe('Internal error');
    original.mockImplementation(noNetwork);
    const cached = await send(key);
    expect(cached.status).toBe(203);
    expect(readOfflineCache(key)).toEqual({ status: 203, body: '{"ok":true}', ts: 5 });
  });

  it('ignores a full storage when writing', async () => {
    const real = localStorage;
    const setItem = vi.fn(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    vi.stubGlobal('localStorage', { getItem: () => null, setItem });
    const res = await send('/amiloggedin');
    await flush();
    vi.stubGlobal('localStorage', real);
    expect(res.status).toBe(200);
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(readOfflineCache('/amiloggedin')).toBeNull();
  });
});

describe('installRequestLayer on the live origin', () => {
  it('wraps fetch only and leaves XMLHttpRequest, window.open and images alone', async () => {
    const open = XMLHttpRequest.prototype.open;
    const windowOpen = window.open;
    const page = vi.fn<typeof fetch>(async () => json('{}'));
    window.fetch = page;
    expect(installRequestLayer()).toBe('live');
    expect(XMLHttpRequest.prototype.open).toBe(open);
    expect(window.open).toBe(windowOpen);
    await fetch('/proc/chat?a=list', { method: 'POST' });
    expect(page).toHaveBeenCalledWith('/proc/chat?a=list', { method: 'POST' });
    const img = document.createElement('img');
    img.setAttribute('src', '/clientfiles/a.png');
    expect(img.getAttribute('src')).toBe('/clientfiles/a.png');
  });
});
