// What a click in the channel list means: the grid's row actions, the
// details chips, and the catalogue's choice, each turned into one step for
// the page (open the catalogue, an editor, a set-up dialog, or delete).

import type { SetupRequest } from './setup/requests';
import { isKind, VOICE_KINDS, WEBCHAT_KINDS, type ChannelRow } from './channelRecords';

export type PageStep =
  | { kind: 'catalogue' }
  | { kind: 'edit'; id: string }
  | { kind: 'delete'; id: string }
  | { kind: 'setup'; request: SetupRequest }
  | { kind: 'none' };

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const rowId = (r: ChannelRow) => str(r.id) || str(r._id);

/** The catalogue's choice → the set-up dialog and its first tab. */
export function setupForCatalogue(id: string): SetupRequest | null {
  switch (id) {
    case 'sms':
      return { dialog: 'sms' };
    case 'voice':
    case 'voice_agent':
    case 'va':
      return { dialog: 'voice', channel: null };
    case 'signal':
      return { dialog: 'signal' };
    case 'rcs':
      return { dialog: 'rcs' };
    case 'whatsapp':
      return { dialog: 'whatsapp' };
    case 'webchat':
      return { dialog: 'webchat', channel: null };
    case 'gmail':
    case 'o365':
    case 'imap':
      return { dialog: 'email', tab: id };
    case 'smtp_broadcast':
      return { dialog: 'email', tab: 'broadcast' };
    case 'instagram':
    case 'facebook':
      return { dialog: 'social', tab: 'meta' };
    case 'tiktok':
    case 'linkedin':
    case 'twitter':
      return { dialog: 'social', tab: id };
    case 'telegram':
      return { dialog: 'telegram', tab: 'bot' };
    case 'telegram_business':
      return { dialog: 'telegram', tab: 'business' };
    case 'slack':
      return { dialog: 'workplace', tab: 'slack' };
    case 'msteams':
      return { dialog: 'workplace', tab: 'teams' };
    case 'gbp':
      return { dialog: 'google', tab: 'chat' };
    case 'gbr':
      return { dialog: 'google', tab: 'reviews' };
    case 'line':
    case 'wechat':
    case 'viber':
      return { dialog: 'globalApps', tab: id };
    default:
      return null;
  }
}

const WA_ACTIONS = ['addWa', 'oneClickWa', 'lab la-whatsapp'];
const SIGNAL_ACTIONS = ['addSignal', 'oneClickSignal', 'las la-comment-dots', 'fab fa-signal-messenger'];
const VOICE_ACTIONS = ['addVoiceAgent', 'oneClickVoiceAgent', 'las la-headset'];
const RCS_ACTIONS = ['addRcs', 'oneClickRcs', 'forum'];
// Chips that open the editor of the channel sharing the row's number.
const OPEN_OTHER: Record<string, string> = { openWa: '_waChanId', openSig: '_sigChanId', openVa: '_vaChanId', openRcs: '_rcsChanId' };

/** The grid's `clicked` payload ("addMain", [action, id] or "action,id") as action and id. */
export function parseClick(payload: unknown): { action: string; id: string } {
  const textForm = Array.isArray(payload) ? payload.map(str).join(',') : str(payload);
  const comma = textForm.indexOf(',');
  if (comma < 0) return { action: textForm, id: '' };
  return { action: textForm.slice(0, comma), id: textForm.slice(comma + 1).split(',')[0] };
}

/** What a click on the list does, given the rows it refers to. */
export function stepForClick(payload: unknown, list: readonly ChannelRow[]): PageStep {
  const { action, id } = parseClick(payload);
  const row = list.find((r) => rowId(r) === id) ?? null;
  const phone = row ? str(row.oc) : '';
  if (action === 'addMain') return { kind: 'catalogue' };
  if (action === 'edit' || action === 'row') return id ? { kind: 'edit', id } : { kind: 'catalogue' };
  if (action === 'delete') return id ? { kind: 'delete', id } : { kind: 'none' };
  if (action in OPEN_OTHER) {
    const other = row ? str(row[OPEN_OTHER[action]]) : '';
    return other ? { kind: 'edit', id: other } : { kind: 'none' };
  }
  if (WA_ACTIONS.includes(action)) return { kind: 'setup', request: { dialog: 'whatsapp', channel: row, phone } };
  if (SIGNAL_ACTIONS.includes(action)) return { kind: 'setup', request: { dialog: 'signal', channel: row, phone } };
  if (VOICE_ACTIONS.includes(action)) return { kind: 'setup', request: { dialog: 'voice', channel: row, phone } };
  if (RCS_ACTIONS.includes(action)) return { kind: 'setup', request: { dialog: 'rcs', channel: row, phone } };
  return { kind: 'none' };
}

/** Opening a channel: web chat and voice agents have their own studios; others the basic editor. */
export function editStep(id: string, list: readonly ChannelRow[]): { kind: 'studio'; request: SetupRequest } | { kind: 'basic'; index: number } | null {
  const index = list.findIndex((r) => rowId(r) === id);
  if (index < 0) return null;
  const row = list[index];
  if (isKind(row, WEBCHAT_KINDS)) return { kind: 'studio', request: { dialog: 'webchat', channel: row } };
  if (isKind(row, VOICE_KINDS)) return { kind: 'studio', request: { dialog: 'voice', channel: row } };
  return { kind: 'basic', index };
}

/** The voice studio on its conversations tab for a provider return naming a channel or call. */
export function voiceStudioRequest(list: readonly ChannelRow[], vaChan: string, callId: string): SetupRequest {
  const chan = list.find((r) => rowId(r) === vaChan) ?? list.find((r) => isKind(r, VOICE_KINDS)) ?? null;
  return { dialog: 'voice', tab: 'conversations', channel: chan, ...(callId ? { callId } : {}) };
}
