// Build-time settings of the request layer.

/** The live platform origin (scheme, host, optional port), without a trailing slash. */
export const API_BASE_URL: string = __QUILLMERE_LIVE_ORIGIN__;

/** Scheme and host name under which the desktop program serves its embedded copy of the client. */
export const ASSET_SCHEME: string = __QUILLMERE_ASSET_SCHEME__;
export const ASSET_HOST: string = __QUILLMERE_ASSET_HOST__;

/** localStorage key of the session token. */
export const TOKEN_KEY = 's_token';

/**
 * The platform's bare domain: the parent domain of the live platform host
 * ("app.example.io" → "example.io"). Empty when the host has no parent domain
 * (an IP address, "localhost", a two-label name), which disables the
 * bare-domain rewrite.
 */
export function bareDomainOf(origin: string): string {
  let host: string;
  try {
    host = new URL(origin).hostname;
  } catch {
    return '';
  }
  if (/^[\d.]+$/.test(host) || host.startsWith('[')) return '';
  const labels = host.split('.');
  return labels.length > 2 ? labels.slice(1).join('.') : '';
}

export function hostOf(origin: string): string {
  try {
    return new URL(origin).hostname;
  } catch {
    return '';
  }
}

/** The stored session token, or '' when there is none or storage is unavailable. */
export function storedToken(): string {
  try {
    return globalThis.localStorage?.getItem(TOKEN_KEY) || '';
  } catch {
    return '';
  }
}
