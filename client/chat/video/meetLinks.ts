// The plain rules of an instant video call: room ids, invitation links, the
// invitation text, durations and the line the call leaves on the contact.

import type { ConversationRow } from '../types';

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** What room ids draw their randomness from (Web Crypto in the browser). */
export type RandomFill = (bytes: Uint8Array) => Uint8Array;

const webCrypto: RandomFill = (bytes) => globalThis.crypto.getRandomValues(bytes);

/** `count` base-36 digits drawn without bias from `fill`. */
export function randomBase36(count: number, fill: RandomFill = webCrypto): string {
  let out = '';
  while (out.length < count) {
    for (const b of fill(new Uint8Array(count * 2))) {
      // 252 = 7 × 36: larger bytes would favour the first digits.
      if (b < 252 && out.length < count) out += BASE36[b % 36];
    }
  }
  return out;
}

/** "meet-", six random base-36 digits, "-", and the time in milliseconds in base 36. */
export function newRoomId(now: number = Date.now(), fill: RandomFill = webCrypto): string {
  return `meet-${randomBase36(6, fill)}-${Math.floor(now).toString(36)}`;
}

/** The form of the room ids made here; the signalling relay serves no other. */
export const ROOM_ID_RE = /^meet-[0-9a-z]{6}-[0-9a-z]{1,12}$/;

/** The guest's link: the short-link host, "/meet/", the room, and the URI-encoded name. */
export function inviteLink(origin: string, roomId: string, name: string): string {
  return `${origin.replace(/\/+$/, '')}/meet/${encodeURIComponent(roomId)}?name=${encodeURIComponent(name)}`;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** Whom the call invites: the conversation's name, else its handle, else "Customer". */
export const customerName = (row: Pick<ConversationRow, 'n' | 'tc'> | null | undefined): string => text(row?.n) || text(row?.tc) || 'Customer';

export const INVITE_PREFIX = 'Click here to join a secure 1-on-1 video call with our team: ';

/** The composer text with the invitation added after a blank line (or alone in an empty box). */
export function withInvitation(current: string, link: string, prefix = INVITE_PREFIX): string {
  const invite = prefix + link;
  return current ? `${current}\n\n${invite}` : invite;
}

/** Minutes and seconds, each at least two digits ("01:05", "100:00"). */
export function formatDuration(seconds: number): string {
  const s = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(s / 60))}:${pad(s % 60)}`;
}

/** The line a finished call leaves on the contact. */
export const callLine = (formatted: string | undefined): string => `Video Call completed (Duration: ${formatted || '00:00'})`;

/** The contact note with the call line after what is there, never in its place. */
export function appendedNote(existing: unknown, line: string): string {
  const before = typeof existing === 'string' ? existing.replace(/\s+$/, '') : '';
  return before ? `${before}\n${line}` : line;
}
