// The conversation header's rules: who the customer is, which number a call
// dials and with which contact record, and the Meta 24-hour reply window.

import type { ConversationRow } from '../types';
import { rowId, text, toSeconds } from '../list/rows';

type Rec = Record<string, unknown>;
export type PhoneFormatter = (value: string) => string;

const digits = (v: string) => v.replace(/\D/g, '');

/** The name shown: the row's name, else the formatted handle, else "No name". */
export function headerName(row: ConversationRow, formatPhone: PhoneFormatter): string {
  const tc = text(row.tc).trim();
  return text(row.n).trim() || (tc ? formatPhone(tc) || tc : '') || 'No name';
}

/** The handle beside the name when it differs from it as text and as digits ('' otherwise). */
export function headerHandle(row: ConversationRow, name: string, formatPhone: PhoneFormatter): string {
  const tc = text(row.tc).trim();
  if (!tc || tc === name) return '';
  const d = digits(tc);
  if (d && d === digits(name)) return '';
  return tc.includes('@') ? tc : formatPhone(tc) || tc;
}

const IMAGE = /\.(jpe?g|png|gif|webp|svg)$/i;

/** A dialable candidate: no "@", "/" or "\", not an image file name, 7 to 15 digits. */
export function isDialable(value: unknown): boolean {
  const v = text(value).trim();
  if (!v || /[@/\\]/.test(v) || IMAGE.test(v)) return false;
  const n = digits(v).length;
  return n >= 7 && n <= 15;
}

/** The number a call from the header dials: the first dialable candidate, as written (trimmed); '' when none. */
export function callNumber(row: ConversationRow, contact: Rec | null | undefined): string {
  const c = contact ?? {};
  const found = [row.tc, c.p, c.p2, c.phone, row.phone, row.theirHandle].find(isDialable);
  return found === undefined ? '' : text(found).trim();
}

const is24 = (v: string) => v.length === 24;

/** The contact record handed to the dialer with the call. */
export function dialerContact(row: ConversationRow, contact: Rec | null | undefined): Rec {
  const c = contact ?? {};
  const x = text(row.x);
  const bound = text(c.id) || text(c.i) || text(c._id);
  let contactId = '';
  if (x && !x.startsWith('t-') && is24(x)) contactId = x;
  else if (is24(bound)) contactId = bound;
  else contactId = x || bound;
  const id = rowId(row);
  const name = text(row.n) || text(c.name);
  return { ...row, contactId, chatId: id, id, _id: id, x, n: name, name };
}

// ---- the Meta 24-hour window ----------------------------------------------------

export const META_WINDOW_SECONDS = 86_400;

export interface MetaWindowStatus {
  /** "none": no start known; "expired": past the end; "open": remaining time. */
  state: 'none' | 'expired' | 'open';
  remaining: number;
  label: string;
  color: 'positive' | 'warning' | 'negative';
}

/** The window's state at `nowSec`: it opens at `last_customer_msg_at` (else `d`, seconds or ms) and lasts a day. */
export function getMeta24hStatus(row: ConversationRow, nowSec: number): MetaWindowStatus {
  const start = toSeconds(row.last_customer_msg_at) || toSeconds(row.d);
  if (!start) return { state: 'none', remaining: 0, label: 'Expired', color: 'negative' };
  const remaining = Math.floor(start + META_WINDOW_SECONDS - nowSec);
  if (remaining <= 0) return { state: 'expired', remaining: 0, label: '24h Window Expired', color: 'negative' };
  const h = Math.floor(remaining / 3600);
  const m = String(Math.floor((remaining % 3600) / 60)).padStart(2, '0');
  const s = String(remaining % 60).padStart(2, '0');
  const color = remaining < 7_200 ? 'negative' : remaining < 43_200 ? 'warning' : 'positive';
  return { state: 'open', remaining, label: `${h}h ${m}m ${s}s remaining`, color };
}

export const META_TAGS: ReadonlyArray<{ value: string; label: string; caption: string }> = [
  { value: '', label: 'Standard (24h Window)', caption: 'Default response mode' },
  { value: 'HUMAN_AGENT', label: 'HUMAN_AGENT', caption: 'Human agent resolution (up to 7 days)' },
  { value: 'CONFIRMED_EVENT_UPDATE', label: 'CONFIRMED_EVENT_UPDATE', caption: 'Event confirmations & reminders' },
  { value: 'POST_PURCHASE_UPDATE', label: 'POST_PURCHASE_UPDATE', caption: 'Shipping updates & invoices' },
  { value: 'ACCOUNT_UPDATE', label: 'ACCOUNT_UPDATE', caption: 'Account status changes' },
];

// ---- visibility avatars -----------------------------------------------------------

const COLOURS = ['red', 'pink', 'purple', 'deep-purple', 'indigo', 'blue', 'light-blue', 'cyan', 'teal', 'green', 'light-green', 'lime', 'yellow', 'amber', 'orange', 'deep-orange', 'brown', 'blue-grey'];
const chosen = new Map<string, string>();

/** A colour chosen at random once per user id (with a shade), the same for the page's life. */
export function avatarColour(userId: string, random: () => number = Math.random): string {
  let c = chosen.get(userId);
  if (!c) {
    c = `${COLOURS[Math.floor(random() * COLOURS.length) % COLOURS.length]}-${5 + Math.floor(random() * 4)}`;
    chosen.set(userId, c);
  }
  return c;
}

/** The visibility list with one user added or removed; other entries (inboxes) kept in their order. */
export function toggledVisibility(gr: readonly string[] | undefined, userId: string, on: boolean): string[] {
  const list = (gr ?? []).filter((id) => id !== userId);
  if (on) list.push(userId);
  return list;
}
