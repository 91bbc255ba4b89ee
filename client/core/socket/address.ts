// Where the realtime socket connects: the record's `DOMAIN` and `WSP`, else
// the live platform host and the platform's default port, then "/ws/" and the
// window's instance id, with the session token as query key `s`.

import { hostOf } from '../api/config';

export const DEFAULT_WS_PORT = 11114;

/**
 * The socket scheme follows the live origin: "wss" for an https platform, and
 * "ws" only for a development build whose live origin is plain http.
 */
export function socketScheme(liveOrigin: string): 'ws' | 'wss' {
  return /^http:/i.test(liveOrigin) ? 'ws' : 'wss';
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

export function socketAddress(record: { [field: string]: unknown }, instance: string, token: string, liveOrigin: string): string {
  const host = text(record.DOMAIN) || hostOf(liveOrigin);
  const port = text(record.WSP) || String(DEFAULT_WS_PORT);
  let url = `${socketScheme(liveOrigin)}://${host}:${port}/ws/${instance}`;
  if (token) url += (url.includes('?') ? '&' : '?') + 's=' + encodeURIComponent(token);
  return url;
}
