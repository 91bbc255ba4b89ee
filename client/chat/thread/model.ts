// The message model of a conversation thread: ids, times, senders, order and
// runs. Plain functions over MessageRecord, shared by the thread store, the
// thread's components, the composer and the assistant features.

import type { MessageRecord } from '../types';
import { percentDecode } from '../list/rows';
import { getInitials } from '../../core/stores/format';
import { dayKey } from './dates';

export const TEMP_ID_PREFIX = 'tmp-';

/** Sender values that mean the system rather than a person. */
const SYSTEM_SENDERS = new Set(['0', 'system', '000000000000000000000000', 'bot', 'auto']);

export const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** The message's id: `id`, else `i`, else `_id` ('' when it has none). */
export function messageId(m: MessageRecord | null | undefined): string {
  if (!m) return '';
  for (const v of [m.id, m.i, m._id]) {
    if ((typeof v === 'string' && v !== '') || typeof v === 'number') return String(v);
  }
  return '';
}

export const isTempId = (id: unknown): boolean => typeof id === 'string' && id.startsWith(TEMP_ID_PREFIX);

const ID_ALPHABET = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';

/** A temporary message id: "tmp-" and 28 random letters and digits. */
export function newTempId(): string {
  const bytes = new Uint8Array(28);
  globalThis.crypto.getRandomValues(bytes);
  let out = TEMP_ID_PREFIX;
  for (const b of bytes) out += ID_ALPHABET[b % ID_ALPHABET.length];
  return out;
}

/** Unix seconds from a platform time; values above 1e11 are milliseconds. */
export function platformSeconds(value: unknown): number | undefined {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  if (typeof n !== 'number' || !Number.isFinite(n)) return undefined;
  return n > 100_000_000_000 ? n / 1000 : n;
}

/** True when `s` names the system (trimmed, any case). */
export function isSystemSender(s: unknown): boolean {
  return SYSTEM_SENDERS.has(text(s).trim().toLowerCase());
}

/** Outbound: a sender is present, non-empty, not "rcvd" and not the organisation. */
export function isMsgOutbound(m: MessageRecord | null | undefined, orgId = ''): boolean {
  const s = text(m?.s);
  if (!s || s === 'rcvd') return false;
  return !(orgId && s === orgId);
}

/**
 * Deletes a sender that actually names the customer side: the message's own
 * organisation, the active organisation, "rcvd", or a short sender on a
 * message the transport marks as the customer's (`f` "0"). Changes `m`.
 */
export function normaliseSender<T extends MessageRecord>(m: T, orgId = ''): T {
  const s = m.s;
  if (s === undefined) return m;
  const sText = text(s);
  if (
    (m.os !== undefined && sText === text(m.os)) ||
    (orgId && sText === orgId) ||
    sText === 'rcvd' ||
    (text(m.f) === '0' && sText.length < 12)
  ) {
    delete m.s;
  }
  return m;
}

export interface NormaliseOptions {
  orgId?: string;
  /** Seconds for a message without a time (socket messages). */
  now?: number;
  /** The insertion counter value for this message. */
  order?: number;
  /** The body is already percent-decoded (decoding twice would change a literal "%41"). */
  decoded?: boolean;
}

/**
 * A message in its stored form: a copy with its body percent-decoded, its time
 * in Unix seconds, its sender normalised, its id under `id` and an `_order`.
 */
export function normaliseMessage(raw: MessageRecord, opts: NormaliseOptions = {}): MessageRecord {
  const m: MessageRecord = { ...raw };
  if (typeof m.b === 'string' && !opts.decoded) m.b = percentDecode(m.b);
  const d = platformSeconds(m.d);
  if (d !== undefined) m.d = d;
  else if (opts.now !== undefined) m.d = opts.now;
  const id = messageId(m);
  if (id && m.id === undefined) m.id = id;
  if (opts.order !== undefined) m._order = opts.order;
  return normaliseSender(m, opts.orgId);
}

/** Messages by time, ascending; equal times keep their insertion order. */
export function sortMessages(map: Record<string, MessageRecord> | readonly MessageRecord[]): MessageRecord[] {
  const list = Array.isArray(map) ? [...map] : Object.values(map);
  return list.sort((a, b) => (a.d ?? 0) - (b.d ?? 0) || (a._order ?? 0) - (b._order ?? 0));
}

/** The sender key runs are grouped by: no sender counts as "rcvd". */
export const runSender = (m: MessageRecord): string => text(m.s) || 'rcvd';

export interface MessageRun {
  sender: string;
  /** Index of the run in the thread. */
  index: number;
  messages: MessageRecord[];
}

/** Consecutive messages of the same sender, as bubble groups. */
export function splitRuns(sorted: readonly MessageRecord[]): MessageRun[] {
  const runs: MessageRun[] = [];
  for (const m of sorted) {
    const sender = runSender(m);
    const last = runs[runs.length - 1];
    const before = last?.messages[last.messages.length - 1];
    // A new day starts a new run, so its date divider stands above the day's first message.
    if (last && last.sender === sender && dayKey(before?.d ?? 0) === dayKey(m.d ?? 0)) last.messages.push(m);
    else runs.push({ sender, index: runs.length, messages: [m] });
  }
  return runs;
}

export interface SenderContext {
  userId: string;
  orgId: string;
  orgName?: string;
  /** Teammates and inboxes by id (the global store's `groups`). */
  groups?: Record<string, { n?: unknown } | undefined>;
  /** The conversation's name and customer handle. */
  conversation?: { n?: unknown; tc?: unknown } | null;
  formatHandle?: (handle: string) => string;
  translate?: (s: string) => string;
}

export type SenderKind = 'user' | 'system' | 'teammate' | 'customer';

/** Who a run's sender is: the user, the system, a teammate, or the customer. */
export function senderKind(sender: string, ctx: Pick<SenderContext, 'userId' | 'orgId'>): SenderKind {
  if (!isMsgOutbound({ s: sender }, ctx.orgId)) return 'customer';
  if (ctx.userId && sender === ctx.userId) return 'user';
  if (isSystemSender(sender)) return 'system';
  return 'teammate';
}

/** The name a run is labelled with. */
export function getSenderName(sender: string, ctx: SenderContext): string {
  const t = ctx.translate ?? ((s: string) => s);
  switch (senderKind(sender, ctx)) {
    case 'user':
      return t('You');
    case 'system':
      return ctx.orgName ? `${ctx.orgName} (${t('System')})` : t('System');
    case 'teammate':
      return text(ctx.groups?.[sender]?.n) || t('Agent');
    default: {
      const name = text(ctx.conversation?.n);
      if (name) return name;
      const handle = text(ctx.conversation?.tc);
      if (handle) return ctx.formatHandle ? ctx.formatHandle(handle) : handle;
      return t('Contact');
    }
  }
}

/** Up to two initials of a sender's name; a "(System)" mark is not part of the name. */
export function getSenderInitials(name: string): string {
  return getInitials(name.replace(/\(.*?\)/g, ' ').trim());
}

/**
 * The key a message's view state (expanded, translation shown) is kept under:
 * `_id`, `id` or `mi`, else its run index and position.
 */
export function messageKey(m: MessageRecord, runIndex: number, position: number): string {
  return text(m._id) || text(m.id) || text(m.mi) || `${runIndex}:${position}`;
}
