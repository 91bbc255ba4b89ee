// @vitest-environment-options {"url": "http://bundle.localhost:4173/index.html"}
// The client as the desktop program's embedded bundle runs it: another origin
// than the live platform, so platform paths must be sent there with the token.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { API_BASE_URL } from './config';
import { createBundleFetch, patchImageSources, patchWindowOpen, patchXhrOpen } from './intercept';
import { installRequestLayer } from './install';
import { OFFLINE_CACHE_HEADER, OFFLINE_CACHE_PREFIX, readOfflineCache } from './offlineCache';
import { isEmbeddedBundle, resolveApiUrl } from './resolve';

const okJson = (body = '{"ok":true,"rows":[1]}', status = 200) =>
  new Response(body, { status, headers: { 'Content-Type': 'application/json' } });
const flush = () => new Promise((r) => setTimeout(r, 0));

let original: ReturnType<typeof vi.fn<typeof fetch>>;
let send: typeof fetch;

beforeEach(() => {
  localStorage.clear();
  original = vi.fn<typeof fetch>(async () => okJson());
  send = createBundleFetch(original);
});

/** Headers and options the unwrapped fetch received on its last call. */
function lastCall() {
  const [target, init] = original.mock.calls.at(-1)!;
  const address = typeof target === 'string' ? target : (target as Request).url;
  return { address, init: init ?? {}, headers: new Headers(init?.headers) };
}

describe('bundle fetch: token headers', () => {
  it.each([
    ['no caller headers', 'T1', undefined, { 'x-session-token': 'T1', authorization: 'Bearer T1', cookie: 's2=T1' }],
    ['a caller\'s lower-case authorization is kept', 'T1', { authorization: 'Basic abc' },
      { 'x-session-token': 'T1', authorization: 'Basic abc', cookie: 's2=T1' }],
    ['a caller\'s own session header is kept (list of pairs)', 'T1', [['X-Session-Token', 'mine']],
      { 'x-session-token': 'mine', authorization: 'Bearer T1' }],
    ['the cookie is appended to the caller\'s', 'T1', new Headers({ Cookie: 'a=1' }), { cookie: 'a=1; s2=T1' }],
    ['a cookie that has s2 already is left alone', 'T1', { Cookie: 's2=old' }, { cookie: 's2=old' }],
    ['no stored token: no token header at all', '', { Accept: 'application/json' },
      { 'x-session-token': null, authorization: null, cookie: null, accept: 'application/json' }],
  ] as const)('%s', async (_name, token, headers, expected) => {
    if (token) localStorage.setItem('s_token', token);
    await send('/proc2/contacts?a=rts', { headers: headers as HeadersInit | undefined });
    const call = lastCall();
    expect(call.address).toBe(API_BASE_URL + '/proc2/contacts?a=rts');
    expect(call.init.credentials).toBe('include');
    for (const [name, value] of Object.entries(expected)) expect(call.headers.get(name)).toBe(value);
  });

  it('reads the token on every request, so sign-in and sign-out take effect at once', async () => {
    await send('/proc/x');
    expect(lastCall().headers.has('x-session-token')).toBe(false);
    localStorage.setItem('s_token', 'NEW');
    await send('/proc/x');
    expect(lastCall().headers.get('x-session-token')).toBe('NEW');
    localStorage.removeItem('s_token');
    await send('/proc/x');
    expect(lastCall().headers.has('authorization')).toBe(false);
  });

  it('rebuilds a request object with the platform address and keeps its headers and method', async () => {
    localStorage.setItem('s_token', 'T1');
    await send(new Request('/proc/chat?a=w', { method: 'POST', headers: { 'X-Extra': '1' }, body: 'c=1' }));
    const [target, init] = original.mock.calls[0];
    expect((target as Request).url).toBe(API_BASE_URL + '/proc/chat?a=w');
    expect((target as Request).method).toBe('POST');
    const headers = new Headers(init?.headers);
    expect(headers.get('x-extra')).toBe('1');
    expect(headers.get('x-session-token')).toBe('T1');
  });

  it('passes addresses outside the platform untouched, without the token', async () => {
    localStorage.setItem('s_token', 'T1');
    const init = { headers: { A: 'b' } };
    await send('https://cdn.example.net/lib.js', init);
    expect(original).toHaveBeenCalledWith('https://cdn.example.net/lib.js', init);
  });

  it('sends an upload at once with the token and never caches it', async () => {
    localStorage.setItem('s_token', 'T1');
    const form = new FormData();
    form.append('file', new Blob(['x']), 'a.txt');
    await send('/upload-convo/', { method: 'POST', body: form, headers: { X_FILENAME: 'a.txt' } });
    const call = lastCall();
    expect(call.address).toBe(API_BASE_URL + '/upload-convo/');
    expect(call.init.body).toBe(form);
    expect(call.init.credentials).toBe('include');
    expect(call.headers.get('authorization')).toBe('Bearer T1');
    expect(call.headers.get('x_filename')).toBe('a.txt');
    await flush();
    expect(Object.keys(localStorage).filter((k) => k.startsWith(OFFLINE_CACHE_PREFIX))).toEqual([]);
  });
});

describe('bundle fetch: offline cache', () => {
  const LIST = '/proc/chat?a=list';
  const noNetwork = () => Promise.reject(new TypeError('Failed to fetch'));

  it('stores an ok GET under the path and serves it when the network is gone', async () => {
    const res = await send(LIST);
    expect(await res.json()).toEqual({ ok: true, rows: [1] }); // the caller reads the body first
    await flush();
    expect(readOfflineCache(LIST)).toMatchObject({ status: 200, body: '{"ok":true,"rows":[1]}' });

    original.mockImplementation(noNetwork);
    const cached = await send(LIST);
    expect(cached.status).toBe(200);
    expect(cached.headers.get(OFFLINE_CACHE_HEADER)).toBe('1');
    expect(cached.headers.get('content-type')).toBe('application/json');
    expect(await cached.json()).toEqual({ ok: true, rows: [1] });
  });

  it.each([
    ['an HTTP error answer', () => okJson('{"ok":false}', 500), 'GET'],
    ['an empty answer', () => okJson(''), 'GET'],
    ['an HTML page answered with 200', () => okJson('<html><body>Portal</body></html>'), 'GET'],
    ['a POST', () => okJson('{"ok":true,"new":1}'), 'POST'],
  ])('keeps the earlier record on %s', async (_name, answer, method) => {
    await send(LIST);
    await flush();
    original.mockImplementation(async () => answer());
    const res = await send(LIST, { method });
    expect(res.headers.get(OFFLINE_CACHE_HEADER)).toBeNull();
    await flush();
    expect(readOfflineCache(LIST)?.body).toBe('{"ok":true,"rows":[1]}');
  });

  it.each([
    ['a GET with no stored record', '/proc/chat?a=init', 'GET'],
    ['a POST to a cacheable address', '/proc/chat?a=list', 'POST'],
    ['a GET to an address that is not cacheable', '/proc/contacts?a=list', 'GET'],
  ])('re-throws the network error for %s', async (_name, address, method) => {
    localStorage.setItem(OFFLINE_CACHE_PREFIX + '/proc/chat?a=list', JSON.stringify({ status: 200, body: '{}', ts: 1 }));
    original.mockImplementation(noNetwork);
    await expect(send(address, { method })).rejects.toThrow('Failed to fetch');
  });

  it('passes on a caller\'s abort instead of a cached answer', async () => {
    await send(LIST);
    await flush();
    original.mockImplementation(() => Promise.reject(new DOMException('aborted', 'AbortError')));
    await expect(send(LIST)).rejects.toMatchObject({ name: 'AbortError' });
  });

  it('serves an unparsable record as no record', async () => {
    localStorage.setItem(OFFLINE_CACHE_PREFIX + LIST, '{not json');
    original.mockImplementation(noNetwork);
    await expect(send(LIST)).rejects.toThrow('Failed to fetch');
  });
});

describe('bundle patches', () => {
  function fakeXhr() {
    return { open: vi.fn(), setRequestHeader: vi.fn(), withCredentials: false };
  }

  it.each([
    ['a platform path with a token', '/proc/chat?a=list', 'T1', API_BASE_URL + '/proc/chat?a=list', true, 2],
    ['a platform path without a token', '/clientfiles/a.png', '', API_BASE_URL + '/clientfiles/a.png', true, 0],
    ['a third-party host', 'https://sdk.carrier.example/v1', 'T1', 'https://sdk.carrier.example/v1', false, 0],
  ])('XMLHttpRequest.open: %s', (_name, url, token, opened, credentials, headerCount) => {
    if (token) localStorage.setItem('s_token', token);
    const xhr = fakeXhr();
    const originalOpen = xhr.open;
    patchXhrOpen(xhr as unknown as XMLHttpRequest);
    xhr.open('GET', url, true);
    expect(originalOpen).toHaveBeenCalledWith('GET', opened, true);
    expect(xhr.withCredentials).toBe(credentials);
    expect(xhr.setRequestHeader).toHaveBeenCalledTimes(headerCount);
    if (headerCount) {
      expect(xhr.setRequestHeader).toHaveBeenCalledWith('x-session-token', token);
      expect(xhr.setRequestHeader).toHaveBeenCalledWith('Authorization', 'Bearer ' + token);
    }
  });

  it.each([
    ['/chat?id=3', '/chat?id=3'],
    ['/signup', '/signup'],
    ['/reset', API_BASE_URL + '/reset'],
    ['//clientfiles/doc.pdf', API_BASE_URL + '/clientfiles/doc.pdf'],
    ['https://example.org/', 'https://example.org/'],
  ])('window.open(%s) opens %s', (url, opened) => {
    const originalOpen = vi.fn();
    const win = { open: originalOpen };
    patchWindowOpen(win as unknown as Window);
    win.open(url, '_blank');
    expect(originalOpen).toHaveBeenCalledWith(opened, '_blank', undefined);
  });

  it('resolves image sources set as property or attribute', () => {
    patchImageSources();
    const img = document.createElement('img');
    img.src = '/clientfiles/avatar.png';
    expect(img.getAttribute('src')).toBe(API_BASE_URL + '/clientfiles/avatar.png');
    img.setAttribute('src', '//clientfiles/b.png');
    expect(img.getAttribute('src')).toBe(API_BASE_URL + '/clientfiles/b.png');
    img.setAttribute('alt', '/proc/x');
    expect(img.getAttribute('alt')).toBe('/proc/x');
  });
});

describe('installRequestLayer in the bundle', () => {
  afterEach(() => vi.restoreAllMocks());

  it('publishes the handles and replaces fetch, once', async () => {
    const page = vi.fn<typeof fetch>(async () => okJson());
    window.fetch = page;
    expect(isEmbeddedBundle()).toBe(true);
    expect(installRequestLayer()).toBe('bundle');
    expect(installRequestLayer()).toBe('bundle');
    expect(window.__API_BASE_URL__).toBe(API_BASE_URL);
    expect(window.__RESOLVE_API_URL__).toBe(resolveApiUrl);
    await fetch('/integrations');
    expect(page).toHaveBeenCalledTimes(1);
    expect(page.mock.calls[0][0]).toBe(API_BASE_URL + '/integrations');
  });
});
