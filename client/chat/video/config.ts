// Deployment settings of video calls, read at build time (VITE_ variables).
// Development builds and tests use the live origin for links and no STUN
// server (loopback needs none).

import { API_BASE_URL } from '../../core/api/config';

const env = (import.meta.env ?? {}) as Record<string, string | undefined>;

/** Origin of the short-link host that serves "/meet/<room>" links to guests. */
export const MEET_LINK_ORIGIN = (env.VITE_QUILLMERE_SHORT_LINK_ORIGIN?.trim() || API_BASE_URL).replace(/\/+$/, '');

/** STUN servers, comma-separated "stun:host:port" addresses; no relay (TURN) server is used. */
export function stunServers(setting = env.VITE_QUILLMERE_STUN_URLS): RTCIceServer[] {
  const urls = (setting ?? '')
    .split(',')
    .map((u) => u.trim())
    .filter((u) => /^stuns?:/i.test(u));
  return urls.length ? [{ urls }] : [];
}

/** The signalling relay of a room: a WebSocket on the live origin (ws: for an http origin). */
export function relayAddress(roomId: string, origin = API_BASE_URL): string {
  return `${origin.replace(/^http/i, 'ws').replace(/\/+$/, '')}/api/meet/${encodeURIComponent(roomId)}`;
}
