import { describe, expect, it } from 'vitest';
import { API_BASE_URL, ASSET_HOST, ASSET_SCHEME } from './config';
import { isEmbeddedBundle, resolveUrl, type ResolveContext } from './resolve';

const API = 'https://app.quillmere.io';
const base = { apiBase: API, assetScheme: 'quillmere', assetHost: 'bundle.localhost' };
const bundle: ResolveContext = { ...base, pageOrigin: 'quillmere://bundle.localhost', rewriteAll: true };
const browser: ResolveContext = { ...base, pageOrigin: 'https://preview.example.com', rewriteAll: false };

describe('resolveUrl in the embedded bundle', () => {
  it.each([
    ['/proc/chat?a=list', API + '/proc/chat?a=list'],
    ['  /proc2/getvars?i=abc  ', API + '/proc2/getvars?i=abc'],
    ['/chat?id=5', '/chat?id=5'],
    ['/chat-internal#x', '/chat-internal#x'],
    ['/assets/index-abc.js', '/assets/index-abc.js'],
    ['icons/favicon-32x32.png', 'icons/favicon-32x32.png'],
    ['/img/logo-with-icon-bg.png', '/img/logo-with-icon-bg.png'],
    ['//clientfiles/org1/avatar.png', API + '/clientfiles/org1/avatar.png'],
    ['//cdn.example.net/x.js', 'https://cdn.example.net/x.js'],
    // Not a route, asset or platform prefix: still the platform from the bundle.
    ['/integrations', API + '/integrations'],
    ['proc/x', API + '/proc/x'],
    // The page's own origin and local origins are dropped first.
    ['quillmere://bundle.localhost/proc/chat?a=init', API + '/proc/chat?a=init'],
    ['http://localhost:9000/crm', '/crm'],
    ['HTTP://127.0.0.1:5173/api/translate?bulk', API + '/api/translate?bulk'],
    ['capacitor://localhost/clientfiles/a.png', API + '/clientfiles/a.png'],
    ['http://10.0.2.2/sw.js', '/sw.js'],
    ['http://bundle.localhost:4173/signin?rd=%2Fteam', '/signin?rd=%2Fteam'],
    // A host that merely starts with "localhost" is not a local origin.
    ['http://localhost.evil.net/proc/x', 'http://localhost.evil.net/proc/x'],
    // The bare domain and its "web." subdomain mean the live platform; the live host itself is left alone.
    ['https://quillmere.io/clientfiles/a.png', API + '/clientfiles/a.png'],
    ['http://web.quillmere.io:8080', API + '/'],
    ['https://app.quillmere.io/proc/x', 'https://app.quillmere.io/proc/x'],
    ['https://other.example.com/a', 'https://other.example.com/a'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['BLOB:quillmere://bundle.localhost/1', 'BLOB:quillmere://bundle.localhost/1'],
    ['mailto:a@b.c', 'mailto:a@b.c'],
    ['tel:+15551234567', 'tel:+15551234567'],
  ])('%s → %s', (input, expected) => {
    expect(resolveUrl(input, bundle)).toBe(expected);
  });
});

describe('resolveUrl in a plain browser on another origin', () => {
  it.each([
    ['/proc/chat?a=list', API + '/proc/chat?a=list'],
    ['/proc', API + '/proc'],
    ['/js/langs/de.json', API + '/js/langs/de.json'],
    ['/upload-convo/', API + '/upload-convo/'],
    ['https://preview.example.com/proc/x', API + '/proc/x'],
    ['/integrations', '/integrations'],
    // Prefix rule: "/procedure" is not "/proc".
    ['/procedure', '/procedure'],
    ['/chat', '/chat'],
    // Untouched texts come back as given, untrimmed.
    ['  /integrations ', '  /integrations '],
    ['https://preview.example.com.evil.net/proc/x', 'https://preview.example.com.evil.net/proc/x'],
  ])('%s → %s', (input, expected) => {
    expect(resolveUrl(input, browser)).toBe(expected);
  });
});

describe('resolveUrl inputs that are not addresses', () => {
  it.each([[undefined], [null], [''], [42], [{ url: '/proc' }], ['   ']])('%j comes back unchanged', (input) => {
    expect(resolveUrl(input, bundle)).toBe(input);
  });

  it('has no bare-domain rule when the live origin is an IP address', () => {
    const dev = { ...bundle, apiBase: 'http://127.0.0.1:8787' };
    expect(resolveUrl('https://0.0.1:8787/x', dev)).toBe('https://0.0.1:8787/x');
    expect(resolveUrl('/proc/x', dev)).toBe('http://127.0.0.1:8787/proc/x');
  });
});

describe('isEmbeddedBundle', () => {
  const live = new URL(API_BASE_URL);
  it.each([
    ['the embedded-asset scheme', { protocol: ASSET_SCHEME + ':', hostname: 'anything' }, {}, true],
    ['the embedded-asset host over http', { protocol: 'http:', hostname: ASSET_HOST }, {}, true],
    ['the host bridge on another host', { protocol: 'https:', hostname: 'localhost' }, { __QUILLMERE_HOST__: {} }, true],
    ['the host bridge on the live platform', { protocol: live.protocol, hostname: live.hostname }, { __QUILLMERE_HOST__: {} }, false],
    ['a plain browser on another host', { protocol: 'https:', hostname: 'preview.example.com' }, {}, false],
    ['the live platform', { protocol: live.protocol, hostname: live.hostname }, {}, false],
  ])('%s: %s', (_name, loc, win, expected) => {
    expect(isEmbeddedBundle(loc, win)).toBe(expected);
  });
});
