// Interceptions of the page's request primitives.
//
// Mode A (client served by the live platform): fetch is only wrapped, so that
// a few start-up answers are kept for offline starts.
// Mode B (embedded bundle, mobile host): fetch is replaced so that relative
// platform paths reach the live origin with the session token; XMLHttpRequest,
// window.open and image sources are resolved the same way.

import { API_BASE_URL, storedToken } from './config';
import {
  cacheInBackground,
  isOfflineCacheable,
  offlineResponse,
  readOfflineCache,
} from './offlineCache';
import { ROUTE_PREFIXES, resolveApiUrl } from './resolve';

type FetchFn = typeof fetch;

function addressOf(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return typeof input?.url === 'string' ? input.url : '';
}

function methodOf(input: RequestInfo | URL, init?: RequestInit): string {
  const fromRequest = typeof input === 'object' && 'method' in input ? input.method : '';
  return (init?.method || fromRequest || 'GET').toUpperCase();
}

const isAbort = (e: unknown) => (e as { name?: string } | null)?.name === 'AbortError';

/**
 * A caller that asks for no stored answer (cache mode "no-store") gets none
 * from the offline cache either: connection checks must hear the platform
 * itself, not the last answer it gave.
 */
function wantsLiveAnswer(input: RequestInfo | URL, init?: RequestInit): boolean {
  const fromRequest = typeof input === 'object' && 'cache' in input ? input.cache : undefined;
  return (init?.cache ?? fromRequest) === 'no-store';
}

/**
 * Sends a request; an ok GET answer to a cacheable address is stored under
 * `key`, and when sending throws (no network) the stored answer is served
 * unless the caller asked for a live answer. An HTTP error answer is passed
 * on and never replaced. A caller's own abort is passed on too: it asked for
 * no answer.
 */
async function sendWithOfflineCache(
  send: () => Promise<Response>,
  key: string,
  cacheable: boolean,
  serveStored = true,
): Promise<Response> {
  try {
    const res = await send();
    if (cacheable) cacheInBackground(key, res);
    return res;
  } catch (e) {
    if (cacheable && serveStored && !isAbort(e)) {
      const record = readOfflineCache(key);
      if (record) return offlineResponse(record);
    }
    throw e;
  }
}

/** Mode A: fetch wrapped for the offline cache only; the address is the key as the caller gave it. */
export function createCachingFetch(original: FetchFn): FetchFn {
  return (input, init) => {
    const address = addressOf(input);
    const cacheable = methodOf(input, init) === 'GET' && address !== '' && isOfflineCacheable(address);
    if (!cacheable) return original(input, init);
    return sendWithOfflineCache(() => original(input, init), address, true, !wantsLiveAnswer(input, init));
  };
}

/** Whether a resolved address goes to the platform (and so gets the token). */
export function goesToPlatform(address: string): boolean {
  return ['/proc', '/api', '/clientfiles'].some((p) => address.startsWith(p)) ||
    address === API_BASE_URL || address.startsWith(API_BASE_URL + '/') ||
    address.startsWith(API_BASE_URL + '?');
}

/**
 * The caller's headers plus the session token. A header the caller set
 * itself (in any case of its name) is kept as it is.
 */
export function withTokenHeaders(source: HeadersInit | undefined, token: string): Headers {
  const headers = new Headers(source);
  if (!token) return headers;
  if (!headers.has('x-session-token')) headers.set('x-session-token', token);
  if (!headers.has('authorization')) headers.set('Authorization', 'Bearer ' + token);
  // Browsers drop a caller-set cookie header; the two headers above are what
  // the platform reads. Mobile hosts' native HTTP does send it.
  try {
    const cookie = headers.get('cookie') || '';
    if (!cookie.includes('s2=')) headers.set('Cookie', cookie ? cookie + '; s2=' + token : 's2=' + token);
  } catch {
    /* a Headers implementation that refuses the cookie header */
  }
  return headers;
}

/** Mode B: fetch replaced by one that resolves addresses and adds the session. */
export function createBundleFetch(original: FetchFn): FetchFn {
  return (input, init) => {
    const address = addressOf(input);
    if (!address) return original(input, init);
    const resolved = resolveApiUrl(address);
    if (!goesToPlatform(resolved)) return original(input, init);

    let target: RequestInfo | URL = input;
    if (resolved !== address) {
      try {
        target = input instanceof Request ? new Request(resolved, input) : resolved;
      } catch {
        return original(input, init);
      }
    }
    const request = input instanceof Request ? input : undefined;
    const headers = withTokenHeaders(init?.headers ?? request?.headers, storedToken());
    const options: RequestInit = { ...init, headers, credentials: 'include' };

    // Uploads go out at once and are never cached.
    if (typeof FormData !== 'undefined' && init?.body instanceof FormData) {
      return original(target, options);
    }
    const key = resolved.startsWith(API_BASE_URL) ? resolved.slice(API_BASE_URL.length) || '/' : resolved;
    const cacheable = methodOf(input, init) === 'GET' && isOfflineCacheable(key);
    return sendWithOfflineCache(() => original(target, options), key, cacheable, !wantsLiveAnswer(input, init));
  };
}

/** XMLHttpRequest: resolved address; credentials and token headers for platform addresses. */
export function patchXhrOpen(proto: XMLHttpRequest): void {
  const originalOpen = proto.open as (this: XMLHttpRequest, ...args: unknown[]) => void;
  proto.open = function (this: XMLHttpRequest, method: string, url: string | URL, ...rest: unknown[]) {
    const resolved = resolveApiUrl(String(url));
    originalOpen.call(this, method, resolved, ...rest);
    // The token is only for the platform: third-party hosts (carrier SDKs,
    // storage uploads) must neither see it nor get a credentialed request.
    if (!goesToPlatform(resolved)) return;
    try {
      this.withCredentials = true;
      const token = storedToken();
      if (token) {
        this.setRequestHeader('x-session-token', token);
        this.setRequestHeader('Authorization', 'Bearer ' + token);
      }
    } catch {
      /* bookkeeping errors never break the request */
    }
  } as XMLHttpRequest['open'];
}

/** window.open: client routes open as they are, anything else is resolved first. */
export function patchWindowOpen(win: Window): void {
  const originalOpen = win.open.bind(win);
  const isRoute = (u: string) =>
    ROUTE_PREFIXES.some((p) => u === p || (u.startsWith(p) && '?#'.includes(u.charAt(p.length))));
  win.open = (url?: string | URL, target?: string, features?: string) => {
    const address = typeof url === 'string' && !isRoute(url) ? resolveApiUrl(url) : url;
    return originalOpen(address, target, features);
  };
}

/** Image sources: both the property and the attribute are resolved. */
export function patchImageSources(): void {
  try {
    const proto = HTMLImageElement.prototype;
    const desc = Object.getOwnPropertyDescriptor(proto, 'src');
    const set = desc?.set;
    if (!desc || !set) throw new Error('HTMLImageElement.prototype has no src setter');
    Object.defineProperty(proto, 'src', {
      ...desc,
      set(this: HTMLImageElement, value: unknown) {
        set.call(this, resolveApiUrl(value));
      },
    });
    const setAttribute = proto.setAttribute;
    proto.setAttribute = function (this: HTMLImageElement, name: string, value: string) {
      const v = String(name).toLowerCase() === 'src' ? resolveApiUrl(value) : value;
      setAttribute.call(this, name, v);
    };
  } catch (e) {
    console.error('Failed to patch HTMLImageElement.prototype.src:', e);
  }
}
