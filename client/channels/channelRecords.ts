// The channel list's rules as plain functions: reading the platform's answer,
// the derived fields each row carries on screen (numbers shared between
// networks, the carrier provisioning window, RCS review), the inbox choices
// and the Meta accounts still to connect.

import type { InboxChoice } from './setup/requests';
import { formatPhone } from '../core/stores/format';
import { channelIconCatalogue } from '../core/stores/channels';

/** A channel as the platform sends it (wire names), plus the derived `_` fields. */
export type ChannelRow = Record<string, unknown> & { id?: unknown; c?: unknown; oc?: unknown; st?: unknown; d?: unknown };

export const SMS_KINDS = ['tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms', 'mms'];
export const WA_KINDS = ['wa', 'whatsapp'];
export const SIGNAL_KINDS = ['sig', 'signal'];
export const VOICE_KINDS = ['va', 'voice', 'voice_agent'];
export const RCS_KINDS = ['rcs', 'rbm'];
export const WEBCHAT_KINDS = ['w', 'web'];
export const META_KINDS = ['f', 'fb', 'ig', 'ins', 'instagram'];

/** A carrier needs this long after a number's creation to finish its routes. */
export const PROVISIONING_SECONDS = 1800;
/** Milliseconds are told from seconds by size. */
const MS_THRESHOLD = 100_000_000_000;

const kindOf = (r: ChannelRow) => (typeof r.c === 'string' ? r.c.trim().toLowerCase() : '');
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const idOf = (r: ChannelRow) => text(r.id) || text(r._id);

export const isKind = (r: ChannelRow, kinds: readonly string[]) => kinds.includes(kindOf(r));
export const isSmsKind = (r: ChannelRow) => isKind(r, SMS_KINDS);
export const isSmsNumber = (r: ChannelRow) => isSmsKind(r) && text(r.oc) !== '';

export const digitsOf = (v: unknown) => text(v).replace(/\D/g, '');

/** The organisation's SMS numbers the platform receives on: SMS-kind channels with a number of 10 or more digits. */
export const controlledSmsChannels = (list: readonly ChannelRow[]) => list.filter((r) => isSmsKind(r) && digitsOf(r.oc).length >= 10);

// ---- number matching --------------------------------------------------------

/** Digits → channel id; an 11-digit number starting with "1" is also entered without it. */
export function numberIndex(numbers: Iterable<[unknown, string]>): Map<string, string> {
  const index = new Map<string, string>();
  for (const [value, id] of numbers) {
    const d = digitsOf(value);
    if (!d) continue;
    if (!index.has(d)) index.set(d, id);
    if (d.length === 11 && d.startsWith('1') && !index.has(d.slice(1))) index.set(d.slice(1), id);
  }
  return index;
}

/** The id of the channel a number matches in the index, and whether a new one could be added for it. */
export function matchNumber(index: Map<string, string>, value: unknown): { id: string; canAdd: boolean } {
  const d = digitsOf(value);
  const d1 = d.length === 10 ? '1' + d : d;
  const d2 = d.length === 11 && d.startsWith('1') ? d.slice(1) : d;
  const id = (d && (index.get(d1) ?? index.get(d2) ?? index.get(d))) || '';
  return { id, canAdd: !id && d1.length >= 10 };
}

// ---- RCS --------------------------------------------------------------------

const isReviewing = (v: unknown) => typeof v === 'string' && v.toLowerCase() === 'reviewing';

function rcsConfig(r: ChannelRow): Record<string, unknown> {
  const cfg = r.rcs_config;
  return cfg && typeof cfg === 'object' && !Array.isArray(cfg) ? (cfg as Record<string, unknown>) : {};
}

/** An RCS channel's status and brand status; a channel in review gets `st` "Reviewing". */
export function applyRcsStatus(r: ChannelRow): void {
  const brand = text(rcsConfig(r).brand_status);
  const st = text(r.st);
  const reviewing = st === 'Reviewing' || st === 'REVIEWING' || brand === 'REVIEWING';
  r._rcsBrandStatus = brand;
  r._rcsStatus = reviewing ? 'Reviewing' : st || 'Active';
  if (st === 'Reviewing' || brand === 'REVIEWING') r.st = 'Reviewing';
}

/** An RCS channel whose review the page checks on in the background. */
export function rcsInReview(r: ChannelRow): boolean {
  return isKind(r, RCS_KINDS) && (isReviewing(r.st) || isReviewing(rcsConfig(r).brand_status) || isReviewing(r._rcsStatus));
}

export const rcsIsActive = (status: unknown) => text(status).toLowerCase() === 'active';

// ---- carrier provisioning window -------------------------------------------

/** Creation time in Unix seconds: `d` (seconds or milliseconds), else a 24-character id's first 8 hex digits, else null. */
export function creationTime(r: ChannelRow): number | null {
  let d: number | null = null;
  if (typeof r.d === 'number' && Number.isFinite(r.d)) d = r.d;
  else if (typeof r.d === 'string' && /^\d+(\.\d+)?$/.test(r.d.trim())) d = Number(r.d.trim());
  if (d !== null && d > 0) return d > MS_THRESHOLD ? Math.floor(d / 1000) : Math.floor(d);
  const id = text(r.id);
  if (id.length === 24 && /^[0-9a-f]{8}/i.test(id)) return parseInt(id.slice(0, 8), 16);
  return null;
}

const PENDING_FIELDS = ['_isPendingSms', '_pendingSecRemaining', '_pendingTimerText', '_pendingTimeShort'] as const;

/** Sets or clears the pending fields of one record for the time `now` (Unix seconds). */
export function applyPending(r: ChannelRow, now: number): void {
  const t = isSmsNumber(r) ? creationTime(r) : null;
  const age = t === null ? -1 : now - t;
  if (t !== null && age >= 0 && age < PROVISIONING_SECONDS) {
    const left = PROVISIONING_SECONDS - age;
    const short = `${Math.floor(left / 60)}m ${String(left % 60).padStart(2, '0')}s`;
    r._isPendingSms = true;
    r._pendingSecRemaining = left;
    r._pendingTimeShort = short;
    r._pendingTimerText = `Pending (${short})`;
    return;
  }
  for (const f of PENDING_FIELDS) delete r[f];
}

/** The Status column is shown while a record is pending or has a state other than "Active". */
export function needsStatusColumn(list: readonly ChannelRow[]): boolean {
  return list.some((r) => r._isPendingSms === true || (r.st !== undefined && r.st !== null && r.st !== '' && r.st !== 'Active'));
}

// ---- derived fields ---------------------------------------------------------

function linkedNumbers(r: ChannelRow): unknown[] {
  const list = Array.isArray(r.voice_linked_numbers) ? r.voice_linked_numbers : [];
  return list.map((n) => (n && typeof n === 'object' ? (n as Record<string, unknown>).phone : n));
}

/**
 * Adds the derived fields to every record, in order: WhatsApp, Signal, voice,
 * RCS, web chat, pending. Each record's own fields other than a web chat's
 * missing `st` and an RCS channel's review `st` are left as they are.
 */
export function deriveChannelFields(list: ChannelRow[], now: number): ChannelRow[] {
  const rows = list.filter((r): r is ChannelRow => !!r && typeof r === 'object' && !Array.isArray(r));
  const of = (kinds: readonly string[]) => rows.filter((r) => isKind(r, kinds) && text(r.oc) !== '');

  for (const r of rows) {
    r._isSms = isSmsNumber(r);
    r._isPhone = (isSmsKind(r) || isKind(r, WA_KINDS)) && text(r.oc) !== '';
  }

  const waIndex = numberIndex(of(WA_KINDS).map((r) => [r.oc, idOf(r)]));
  for (const r of rows) {
    if (!r._isSms) continue;
    const m = matchNumber(waIndex, r.oc);
    Object.assign(r, { _hasWa: !!m.id, _waChanId: m.id, _canAddWa: m.canAdd });
  }

  const sigIndex = numberIndex(of(SIGNAL_KINDS).map((r) => [r.oc, idOf(r)]));
  for (const r of rows) {
    if (isKind(r, SIGNAL_KINDS)) {
      Object.assign(r, { _hasSig: true, _sigChanId: idOf(r), _canAddSig: false });
    } else if (r._isPhone) {
      const m = matchNumber(sigIndex, r.oc);
      Object.assign(r, { _hasSig: !!m.id, _sigChanId: m.id, _canAddSig: m.canAdd });
    } else {
      Object.assign(r, { _hasSig: false, _sigChanId: '', _canAddSig: false });
    }
  }

  const voicePairs: [unknown, string][] = [];
  for (const r of rows.filter((x) => isKind(x, VOICE_KINDS))) {
    for (const n of [r.voice_phone, r.oc, ...linkedNumbers(r)]) voicePairs.push([n, idOf(r)]);
  }
  const vaIndex = numberIndex(voicePairs);
  for (const r of rows) {
    if (!r._isSms) continue;
    const m = matchNumber(vaIndex, r.oc);
    Object.assign(r, { _hasVa: !!m.id, _vaChanId: m.id });
  }

  const rcsRows = rows.filter((r) => isKind(r, RCS_KINDS));
  for (const r of rcsRows) {
    applyRcsStatus(r);
    Object.assign(r, { _hasRcs: true, _rcsChanId: idOf(r), _canAddRcs: false });
  }
  const rcsIndex = numberIndex(rcsRows.filter((r) => text(r.oc) !== '').map((r) => [r.oc, idOf(r)]));
  const byId = new Map(rcsRows.map((r) => [idOf(r), r]));
  for (const r of rows) {
    if (!r._isSms) continue;
    const m = matchNumber(rcsIndex, r.oc);
    const rcs = byId.get(m.id);
    Object.assign(r, {
      _hasRcs: !!m.id,
      _rcsChanId: m.id,
      _canAddRcs: m.canAdd,
      _rcsStatus: rcs ? rcs._rcsStatus : '',
      _rcsBrandStatus: rcs ? rcs._rcsBrandStatus : '',
    });
  }

  for (const r of rows) {
    if (!isKind(r, WEBCHAT_KINDS)) continue;
    if (r.st === undefined || r.st === null || r.st === '') r.st = 'Active';
    Object.assign(r, { _isWebchat: true, _hasWebchat: true, _webchatStatus: r.st });
  }

  for (const r of rows) applyPending(r, now);
  return rows;
}

/** A copy of a record without the derived `_` fields, for anything sent back. */
export function stripDerived<T extends Record<string, unknown>>(r: T): Partial<T> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(r)) if (!k.startsWith('_') || k === '_id') out[k] = v;
  return out as Partial<T>;
}

// ---- the read answer --------------------------------------------------------

export type ReadOutcome =
  | { kind: 'signin'; to: '/signin?getvars1' | '/signin?getvars2' }
  | { kind: 'list'; inboxes: unknown[]; channels: ChannelRow[]; cha: unknown[] | null };

/**
 * What the channel read answered. No inbox list means the session is not
 * valid, even when channels came with it; an unreadable answer (null: an HTML
 * error page, a failed call) is a failed read.
 */
export function readOutcome(answer: Record<string, unknown> | null, duUser: boolean): ReadOutcome {
  if (!answer) return { kind: 'signin', to: '/signin?getvars2' };
  if (answer.g === undefined || answer.g === null) return { kind: 'signin', to: '/signin?getvars1' };
  const raw = answer.c !== undefined ? answer.c : answer.ch;
  const channels = (Array.isArray(raw) ? raw : []).filter(
    (r): r is ChannelRow => !!r && typeof r === 'object' && !Array.isArray(r),
  );
  if (duUser) for (const r of channels) if (r.du === undefined) r.du = [];
  return {
    kind: 'list',
    inboxes: Array.isArray(answer.g) ? answer.g : [],
    channels,
    cha: Array.isArray(answer.cha) ? answer.cha : null,
  };
}

/** The inboxes the set-up dialogs offer: the read's list, else the inboxes of the groups map. */
export function inboxChoices(inboxes: readonly unknown[], groups: Record<string, unknown>): InboxChoice[] {
  const fromRead = inboxes
    .filter((b): b is Record<string, unknown> => !!b && typeof b === 'object')
    .map((b) => ({ id: text(b.id) || text(b._id), n: text(b.n), chanCnt: typeof b.chanCnt === 'number' ? b.chanCnt : 0 }));
  if (fromRead.length) return fromRead;
  const out: InboxChoice[] = [];
  for (const [key, g] of Object.entries(groups)) {
    const e = g as Record<string, unknown> | null;
    if (e && e.t === 'i') out.push({ id: key, n: text(e.n), chanCnt: typeof e.chanCnt === 'number' ? e.chanCnt : 0 });
  }
  return out;
}

/** Meta pages and accounts the platform can connect that are not connected yet. */
export function fbAvail(cha: readonly unknown[] | null, list: readonly ChannelRow[]): Record<string, unknown>[] {
  const taken = new Set(list.map((r) => text(r.oc)).filter(Boolean));
  return (cha ?? []).filter(
    (a): a is Record<string, unknown> =>
      !!a && typeof a === 'object' && isKind(a as ChannelRow, META_KINDS) && !taken.has(text((a as ChannelRow).oc)),
  );
}

// ---- calls ------------------------------------------------------------------

/** The single-field update address for a record. */
export function updateAddress(r: ChannelRow, key: string, value: string): string {
  const enc = encodeURIComponent;
  let url = `/proc/chan?a=cu&oc=${enc(text(r.oc))}&k=${enc(key)}&v=${enc(value)}`;
  const id = text(r._id) || text(r.id);
  if (id) url += `&id=${enc(id)}`;
  if (text(r.c)) url += `&c=${enc(text(r.c))}`;
  if (text(r.s)) url += `&s=${enc(text(r.s))}`;
  return url;
}

export function deleteAddress(r: ChannelRow): string {
  const enc = encodeURIComponent;
  return `/proc/chan?a=delete&i=${enc(text(r.id) || text(r._id))}` + (text(r.s) ? `&s=${enc(text(r.s))}` : '');
}

/** A token field value the page showed back (masked) is not a new token. */
export const isMaskedToken = (v: unknown) => typeof v === 'string' && v.trim().startsWith('***');

/** The change as written to the console: never a token. */
export function updateLogLine(key: string, value: string): string {
  return `[Channels] update ${key} = ${key === 't' ? '***' : value}`;
}

// ---- provider returns -------------------------------------------------------

const PROVIDER_ERRORS: Record<string, string> = {
  TwitterError1: 'Failed to initiate X (Twitter) authorization. Please try again.',
  TwitterError2: 'Could not generate X (Twitter) authorization URL.',
  TwitterConfigError: 'X (Twitter) app credentials are not configured.',
  TwitterClassNotFound: 'Twitter OAuth library is missing.',
  TwitterTokenError: 'Failed to retrieve access token from X (Twitter).',
  TikTokTokenError: 'Failed to authenticate with TikTok. Please check your credentials and try again.',
  TikTokKeyMissing: 'TikTok Client Key is not configured for 1-Click OAuth. Please enter your API token or App Key.',
  LinkedInConfigError: 'LinkedIn App credentials are not configured.',
  LinkedInTokenError: 'Failed to authenticate with LinkedIn. Please try again.',
  Canceled: 'Channel authorization was canceled.',
};

/** The message for a provider's error code: [translatable text, untranslated suffix]. */
export function providerErrorMessage(code: string): [string, string] {
  return Object.prototype.hasOwnProperty.call(PROVIDER_ERRORS, code) ? [PROVIDER_ERRORS[code], ''] : ['Error: ', code];
}

/**
 * A "chan_added" message counts only from the live platform or the page's
 * own origin: any other page in a frame or pop-up could otherwise claim a
 * connected channel.
 */
export function chanAddedFrom(origin: string, trusted: readonly string[]): boolean {
  return !!origin && origin !== 'null' && trusted.includes(origin);
}

// ---- display ----------------------------------------------------------------

const phone = (v: unknown) => String(formatPhone(text(v)));

/** The channel's address as the editor shows it: a formatted number, a handle or an account name. */
export function editorAddress(r: ChannelRow): string {
  const n = text(r.n);
  const oc = text(r.oc);
  const or = (...vals: unknown[]) => vals.map(text).find(Boolean) || n || oc;
  const k = kindOf(r);
  if (isKind(r, SMS_KINDS) || isKind(r, SIGNAL_KINDS) || isKind(r, RCS_KINDS)) return oc ? phone(oc) : n;
  if (isKind(r, WA_KINDS)) {
    const un = text(r.username);
    return (oc ? phone(oc) : n) + (un ? ` (${un})` : '');
  }
  if (['t', 'twitter', 'x'].includes(k)) return oc ? `@${oc}` : n;
  if (['ig', 'ins', 'instagram'].includes(k)) return n || (oc ? `@${oc}` : '');
  if (['tg', 'telegram', 'tgb', 'telegram_business'].includes(k)) return text(r.bot_username) ? `@${text(r.bot_username)}` : or();
  if (['line', 'ln'].includes(k)) return or(r.basic_id);
  if (['wc', 'wechat', 'wx'].includes(k)) return or();
  if (['vb', 'viber'].includes(k)) return or(r.sender_name);
  if (['tt', 'tiktok'].includes(k)) return text(r.username) ? `@${text(r.username)}` : or();
  if (['li', 'linkedin', 'inmail'].includes(k)) return or(n, r.email);
  if (['gbp', 'gbm', 'google_business', 'gbr', 'gr', 'google_reviews'].includes(k)) return or();
  if (['slack', 'sl', 'sc'].includes(k)) return text(r.channel_id) ? `#${text(r.channel_id)}` : or();
  if (['msteams', 'teams', 'mst', 'mt'].includes(k)) return or(r.tenant_id);
  return oc || n;
}

/** A phone number as the banners list it. */
export const shownNumber = phone;

const ICONS = channelIconCatalogue();

/** The icon of a channel kind in Quasar's naming ("lab la-whatsapp", "fab fa-signal-messenger", "sms"). */
export function kindIconName(code: unknown): string {
  const e = ICONS[kindOf({ c: code })];
  if (!e?.i2) return 'sms';
  if (e.i1 === 'lab' || e.i1 === 'las') return `${e.i1} la-${e.i2}`;
  if (e.i1 === 'fab') return `fab fa-${e.i2}`;
  return e.i2;
}
