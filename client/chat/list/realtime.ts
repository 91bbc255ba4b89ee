// What a realtime frame means for the conversation list. `interpretFrame`
// examines the frame in a fixed order and names the action; the page applies
// it. A frame that matches no rule, or lacks what its rule needs, is ignored.

import type { ConversationRow } from '../types';
import { isChannelTypingSupported } from '../../core/socket/frames';
import { rowId, text } from './rows';

export type Frame = Record<string, unknown>;

export interface FrameContext {
  userId: string;
  /** The active organisation ('' when unknown: then no message is refused for its `os`). */
  orgId: string;
  /** The conversation shown in the thread column ('' for none). */
  shownId: string;
  hasFocus: boolean;
  findRow(id: string): ConversationRow | undefined;
}

export type FrameAction =
  | { kind: 'ignore' }
  | { kind: 'presence'; presence: Record<string, unknown> }
  | { kind: 'typing'; chatId: string; userId: string; name: string; typing: boolean }
  | { kind: 'thread'; frame: Frame; transcript?: string }
  | { kind: 'read'; ids: string[] }
  | { kind: 'contact'; contact: Record<string, unknown> }
  | { kind: 'reload'; primaryId: string; secondaryId: string }
  | { kind: 'avatar'; id: string; x: string; p: string }
  | { kind: 'head'; id: string; fields: Partial<ConversationRow>; mid: string }
  | { kind: 'internal'; frame: Frame }
  | { kind: 'message'; message: Frame; chatId: string; counted: boolean };

const IGNORE: FrameAction = { kind: 'ignore' };
const KEEP_ALIVE = new Set(['ping_active', 'ping', 'pong', 'activity_ping', 'activity_status']);
const THREAD_KINDS = new Set(['msg_status', 'msg_transcript', 'msg_update']);

const kinds = (f: Frame): string[] => [f.a, f.type, f.action].filter((v): v is string => typeof v === 'string');
const hasKind = (f: Frame, kind: string, fields: readonly unknown[] = [f.a, f.type, f.action]) => fields.includes(kind);
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** Examines one frame; contact creation comes first and the rules go on after it. */
export function interpretFrame(frame: unknown, ctx: FrameContext): FrameAction[] {
  if (!isObject(frame)) return [IGNORE];
  const f = frame;
  if (f.oc === 'ai-assistant' || f.oc === 'ai-copilot') return [IGNORE];
  if (hasKind(f, 'presence') || hasKind(f, 'user:presence', [f.a, f.type])) {
    return [isObject(f.presence) ? { kind: 'presence', presence: f.presence } : IGNORE];
  }
  if (kinds(f).some((k) => KEEP_ALIVE.has(k)) || f.type === 'ping' || f.type === 'pong' || 'throttling_active' in f) return [IGNORE];
  if (hasKind(f, 'typing')) return [typingAction(f, ctx)];
  if (kinds(f).some((k) => THREAD_KINDS.has(k)) || f.rpi !== undefined || f.ri !== undefined) {
    const tr = hasKind(f, 'msg_transcript') ? text(f.tr) || text(f.transcript) : '';
    return [tr ? { kind: 'thread', frame: f, transcript: tr } : { kind: 'thread', frame: f }];
  }
  if (hasKind(f, 'chat_read', [f.type, f.action, f.a, f.b])) {
    const named = Array.isArray(f.constituentIds) && f.constituentIds.length ? f.constituentIds.map(String) : [text(f.c)];
    return [{ kind: 'read', ids: named.filter(Boolean) }];
  }
  const out: FrameAction[] = [];
  if (hasKind(f, 'contact_created') && isObject(f.contact) && (f.contact.id !== undefined || f.contact.i !== undefined)) {
    out.push({ kind: 'contact', contact: f.contact });
  }
  out.push(laterRules(f, ctx));
  return out;
}

function typingAction(f: Frame, ctx: FrameContext): FrameAction {
  const from = text(f.s) || text(f.f);
  const chatId = text(f.c);
  if (!chatId || (ctx.userId && (f.s === ctx.userId || f.f === ctx.userId))) return IGNORE;
  const row = ctx.findRow(chatId);
  const chan = typeof f.chan === 'string' ? f.chan : row?.c;
  if (!isChannelTypingSupported(chan)) return IGNORE;
  const name = text(f.name) || text(f.n) || text(row?.n) || 'Contact';
  const off = f.typing === false || f.typing === 0 || f.typing === '0';
  return { kind: 'typing', chatId, userId: from || 'user', name, typing: !off };
}

function laterRules(f: Frame, ctx: FrameContext): FrameAction {
  if (hasKind(f, 'contacts_merged', [f.type, f.a, f.action]) || f.action === 'reload_chats' || f.b === 'reload_chats') {
    return { kind: 'reload', primaryId: text(f.primaryId), secondaryId: text(f.secondaryId) };
  }
  if (hasKind(f, 'avatar_update')) {
    const id = text(f.c) || text(f.id);
    return id || text(f.x) ? { kind: 'avatar', id, x: text(f.x), p: text(f.p) } : IGNORE;
  }
  if (hasKind(f, 'chat_head') || hasKind(f, 'chat_lang')) {
    const id = text(f.c) || text(f.id);
    if (!id) return IGNORE;
    const fields: Partial<ConversationRow> = {};
    for (const k of ['x', 'p', 'av', 'n', 'tc', 'lang'] as const) if (f[k] !== undefined) (fields as Frame)[k] = f[k];
    return { kind: 'head', id, fields, mid: text(f.mid) };
  }
  if (kinds(f).length) return IGNORE;
  return messageAction(f, ctx);
}

function messageAction(f: Frame, ctx: FrameContext): FrameAction {
  const chatId = text(f.c);
  if (!chatId || (f.i === undefined || f.i === null || f.i === '') || (f.b === undefined && f.me === undefined)) return IGNORE;
  if (f.oc === 'it' || f.chan === 'it') return { kind: 'internal', frame: f };
  const os = text(f.os);
  if (os && ctx.orgId && os.toLowerCase() !== ctx.orgId.toLowerCase()) return IGNORE;
  const mine = !!ctx.userId && (f.s === ctx.userId || f.f === ctx.userId);
  const counted = !mine && (chatId !== ctx.shownId || !ctx.hasFocus);
  return { kind: 'message', message: f, chatId, counted };
}

// ---- applying a new message to the rows ---------------------------------------------------

const PREVIEW_LENGTH = 70;

/** The preview a message leaves on its row: the first 70 characters, or "[Attachment]" for media only. */
export function previewOf(message: Frame): string {
  const body = text(message.b);
  if (!body && message.me) return '[Attachment]';
  return body.length > PREVIEW_LENGTH ? body.slice(0, PREVIEW_LENGTH) + '...' : body;
}

function asIds(v: unknown): string[] {
  if (Array.isArray(v)) return v.map(String);
  return v === undefined || v === null || v === '' ? [] : [String(v)];
}

const nowSeconds = () => Math.floor(Date.now() / 1000);

/** The row a message from an unknown conversation starts, named after the sender. */
export function rowFromMessage(m: Frame, counted: boolean): ConversationRow {
  const n = typeof m.n === 'string' && m.n ? m.n : '';
  const oc = text(m.oc);
  const channel = text(m.chan) || text(m.channel) || (oc !== '' && Number.isNaN(Number(oc)) ? 'w' : 'tw');
  const g = asIds(m.g);
  const gr = asIds(m.gr);
  const row: ConversationRow = {
    id: text(m.c),
    c: channel,
    oc,
    tc: text(m.tc) || n,
    n: n || text(m.tc) || 'New Message',
    b: text(m.b) || '[Attachment]',
    d: typeof m.d === 'number' ? m.d : nowSeconds(),
    ur: counted ? 1 : 0,
    g,
    gr: gr.length ? gr : g,
    ds: 1,
  };
  for (const k of ['x', 'p', 'av'] as const) if (m[k] !== undefined) (row as Frame)[k] = m[k];
  return row;
}

/**
 * Applies a new message to the loaded rows (in place): its row takes the
 * contact fields, the unread count and the preview; an unknown conversation
 * gets a new row at the top. Returns the row and whether it was made.
 */
export function applyMessage(rows: ConversationRow[], m: Frame, counted: boolean): { row: ConversationRow; created: boolean } {
  const chatId = text(m.c);
  const row = rows.find((r) => rowId(r) === chatId);
  if (!row) {
    const made = rowFromMessage(m, counted);
    rows.unshift(made);
    return { row: made, created: true };
  }
  for (const k of ['x', 'p', 'av'] as const) if (m[k] !== undefined) (row as Frame)[k] = m[k];
  row.ur = counted ? (typeof row.ur === 'number' ? row.ur : row.ur ? 1 : 0) + 1 : 0;
  row.b = previewOf(m);
  row.d = typeof m.d === 'number' ? m.d : nowSeconds();
  return { row, created: false };
}

/** The texts of the new-message notice: the sender's name and the message, shortened. */
export function noticeTexts(
  row: ConversationRow | undefined,
  m: Frame,
  translate: (s: string) => string = (s) => s,
): { name: string; text: string } {
  const name = text(row?.n) || text(m.n) || translate('New Message');
  const body = text(m.b);
  const shown = !body && m.me ? '📷 ' + translate('Attachment') : body.length > 50 ? body.slice(0, 50) + '...' : body;
  return { name, text: shown };
}

/** How the notice looks: assistant replies, teammates, or customers. */
export function noticeStyle(m: Frame): 'assistant' | 'teammate' | 'customer' {
  if ((typeof m.t === 'string' && m.t.startsWith('ai-')) || m.chan === 'ai' || m.oc === 'ai') return 'assistant';
  if (typeof m.t === 'string' && !m.chan && !m.oc) return 'teammate';
  return 'customer';
}
