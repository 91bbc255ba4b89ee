// Where a platform address written by a page actually goes.
//
// Pages write platform addresses as relative paths ("/proc/chat?a=list").
// Served by the live platform they work as they are; from the desktop
// program's embedded bundle (another origin) they must go to the live
// platform origin instead. `resolveUrl` is the pure rule, `resolveApiUrl`
// applies it to the running page.

import { API_BASE_URL, ASSET_HOST, ASSET_SCHEME, bareDomainOf, hostOf } from './config';
import { isScriptAddress } from './safeLink';

/** Paths that belong to the platform: equal to one of these, or followed by "/" or "?". */
export const PLATFORM_PREFIXES = [
  '/proc', '/proc2', '/api', '/api2', '/clientfiles', '/getvars', '/amiloggedin', '/secret',
  '/upload-convo', '/upload', '/js/translate', '/js/langs', '/signout', '/reset', '/img', '/static',
] as const;

/** Client routes: equal to one of these, or followed by "?", "#" or "/", stay local. */
export const ROUTE_PREFIXES = [
  '/signin', '/signup', '/login', '/chat', '/chat-internal', '/chat-ai', '/campaigns', '/crm',
  '/contacts', '/channels', '/inboxes', '/settings', '/profile', '/org-profile', '/kiosk-subscribe',
  '/kiosk', '/team', '/billing', '/analytics', '/help', '/testgrid', '/super',
] as const;

/** Files of the client itself: equal to, starting with, or "/" followed by one of these, stay local. */
export const LOCAL_ASSET_PREFIXES = [
  '/assets', 'assets/', '/icons', 'icons/', '/favicon', 'favicon', '/notify.mp3', 'notify.mp3',
  '/sw.js', 'sw.js', '/test_contacts_import.csv', 'test_contacts_import.csv',
  '/img/logo-with-icon-bg', 'img/logo-with-icon-bg',
] as const;

const PASS_THROUGH_SCHEMES = /^(?:data|blob|file|tel|mailto|sms):/i;

/** What a script address resolves to: a page that runs nothing. */
export const INERT_ADDRESS = 'about:blank';
const ABSOLUTE_HTTP = /^https?:\/\//i;

function hasPrefix(path: string, prefixes: readonly string[], followers: string): boolean {
  return prefixes.some(
    (p) => path === p || (path.startsWith(p) && followers.includes(path.charAt(p.length))),
  );
}

export const isPlatformPath = (path: string) => hasPrefix(path, PLATFORM_PREFIXES, '/?');
export const isClientRoute = (path: string) => hasPrefix(path, ROUTE_PREFIXES, '?#/');
export const isLocalAsset = (path: string) =>
  LOCAL_ASSET_PREFIXES.some((p) => path.startsWith(p) || path.startsWith('/' + p));

export interface ResolveContext {
  /** The live platform origin. */
  apiBase: string;
  /** The page's own origin ("" when unknown). */
  pageOrigin: string;
  assetScheme: string;
  assetHost: string;
  /** True on a mobile host or in the embedded bundle: every remaining address goes to the platform. */
  rewriteAll: boolean;
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function localOriginPattern(ctx: ResolveContext): RegExp {
  const schemes = ['https?', 'capacitor', escapeRe(ctx.assetScheme)].join('|');
  const hosts = ['localhost', '127\\.0\\.0\\.1', '10\\.0\\.2\\.2', escapeRe(ctx.assetHost)].join('|');
  return new RegExp(`^(?:${schemes})://(?:${hosts})(?::\\d+)?(?=[/?#]|$)`, 'i');
}

function bareDomainPattern(ctx: ResolveContext): RegExp | null {
  const domain = bareDomainOf(ctx.apiBase);
  if (!domain) return null;
  return new RegExp(`^https?://(?:web\\.)?${escapeRe(domain)}(?::\\d+)?(?=[/?#]|$)`, 'i');
}

function joinBase(apiBase: string, path: string): string {
  return apiBase + (path.startsWith('/') ? path : '/' + path);
}

/** The address rule itself, for a given page and build. */
export function resolveUrl(input: unknown, ctx: ResolveContext): unknown {
  if (typeof input !== 'string' || input === '') return input;
  let s = input.trim();
  if (s === '') return input;
  // Resolved addresses go to window.open and image sources: a "javascript:" or
  // "vbscript:" address, however disguised, would run in this page.
  if (isScriptAddress(input)) return INERT_ADDRESS;

  // 1-2. The page's own origin, and any local development or bundle origin, are dropped.
  const own = ctx.pageOrigin && ctx.pageOrigin !== 'null' ? ctx.pageOrigin : '';
  if (own && s.toLowerCase().startsWith(own.toLowerCase())) {
    const rest = s.slice(own.length);
    if (rest === '' || '/?#'.includes(rest.charAt(0))) s = rest;
  }
  s = s.replace(localOriginPattern(ctx), '');

  // 3. Client routes never leave the client.
  if (isClientRoute(s)) return s;

  // 4. The platform's bare domain (or its "web." subdomain) means the live platform.
  const bare = bareDomainPattern(ctx)?.exec(s);
  if (bare) return joinBase(ctx.apiBase, s.slice(bare[0].length) || '/');

  // 5. Non-network schemes.
  if (PASS_THROUGH_SCHEMES.test(s)) return s;

  // 6. Scheme-relative addresses.
  if (s.startsWith('//')) {
    return s.startsWith('//clientfiles') ? ctx.apiBase + '/' + s.slice(2) : 'https:' + s;
  }

  // 7. Other absolute addresses and the client's own files.
  if (ABSOLUTE_HTTP.test(s) || isLocalAsset(s)) return s;

  // 8. Everything else goes to the platform from the bundle; in a browser only platform paths do.
  if (ctx.rewriteAll || isPlatformPath(s)) return joinBase(ctx.apiBase, s);

  // 9.
  return input;
}

interface HostWindow {
  /** The desktop host's bridge, published to the page by the host's start-up script. */
  __QUILLMERE_HOST__?: unknown;
  /** The bridge object of a WebView2 host. */
  chrome?: { webview?: unknown };
  Capacitor?: { isNativePlatform?: () => boolean };
}

function hostWindow(): HostWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as HostWindow);
}

/**
 * True when the page was loaded from the desktop program's embedded asset
 * store: its scheme or host name is the embedded-asset one, or the host's
 * bridge is present on a page that is not the live platform's.
 */
export function isEmbeddedBundle(
  loc: Pick<Location, 'protocol' | 'hostname'> | undefined = globalThis.location,
  win: HostWindow | undefined = hostWindow(),
): boolean {
  if (!loc) return false;
  const hostname = loc.hostname.toLowerCase();
  if (loc.protocol.toLowerCase() === ASSET_SCHEME.toLowerCase() + ':') return true;
  if (hostname === ASSET_HOST.toLowerCase()) return true;
  const bridge = Boolean(win?.__QUILLMERE_HOST__ || win?.chrome?.webview);
  return bridge && hostname !== hostOf(API_BASE_URL).toLowerCase();
}

/** True inside a native mobile shell; never in the desktop program. */
export function isMobileHost(): boolean {
  try {
    return hostWindow()?.Capacitor?.isNativePlatform?.() === true;
  } catch {
    return false;
  }
}

export function currentContext(): ResolveContext {
  return {
    apiBase: API_BASE_URL,
    pageOrigin: globalThis.location?.origin ?? '',
    assetScheme: ASSET_SCHEME,
    assetHost: ASSET_HOST,
    rewriteAll: isMobileHost() || isEmbeddedBundle(),
  };
}

/** Resolves a platform address for the running page. Anything but a non-empty text comes back unchanged. */
export function resolveApiUrl(url: string): string;
export function resolveApiUrl(url: unknown): unknown;
export function resolveApiUrl(url: unknown): unknown {
  return resolveUrl(url, currentContext());
}
