// The assistant panel's rules: the context it sends, the polish prompt, and
// how an answer splits into text and reply cards.

import type { ConversationRow, MessageRecord } from '../types';
import { SMS_CODES } from '../list/families';
import { isMsgOutbound, platformSeconds, text } from '../thread/model';
import { getMsgEffectiveText } from '../thread/messageText';

export const PANEL_CONTEXT_SIZE = 30;

export interface PanelEnv {
  userId: string;
  orgId: string;
  /** Teammates by id with their display name. */
  groups: Record<string, { n?: string } | undefined>;
}

const isSmsCode = (code: string) => (SMS_CODES as readonly string[]).includes(code) || code === 'mms' || code === 'text';

export function isSmsConversation(row: ConversationRow | null | undefined): boolean {
  return isSmsCode(text(row?.c).toLowerCase());
}

/** The channel as the assistant is told it. */
export function channelLabel(code: string, internal = ''): string {
  if (internal) return internal;
  return isSmsCode(code.toLowerCase()) ? 'SMS' : code || 'SMS';
}

function senderLabel(m: MessageRecord, env: PanelEnv): string {
  const s = text(m.s);
  if (!isMsgOutbound(m, env.orgId)) return 'Customer';
  if (s === env.userId) return 'You (Agent)';
  return text(env.groups[s]?.n) || 'Agent';
}

/** The last 30 messages by time, each with its sender and effective text. */
export function panelChatContext(messages: readonly MessageRecord[], env: PanelEnv): Record<string, unknown>[] {
  const sorted = [...messages].sort((a, b) => (platformSeconds(a.d) ?? 0) - (platformSeconds(b.d) ?? 0));
  return sorted.slice(-PANEL_CONTEXT_SIZE).map((m) => {
    const body = getMsgEffectiveText(m);
    return { sender: senderLabel(m, env), body, content: body, tr: m.tr, tr_en: m.tr_en, meta_type: m.meta_type, ts: platformSeconds(m.d) ?? 0 };
  });
}

/** What the panel tells the assistant about the contact. */
export function panelContactContext(row: ConversationRow | null | undefined, contact: Record<string, unknown> | null | undefined, internal = ''): Record<string, unknown> {
  const c = contact ?? {};
  const name = text(c.n) || text(row?.n);
  const [first = '', ...rest] = name.split(/\s+/);
  return {
    name,
    first_name: text(c.f) || first,
    last_name: text(c.l) || rest.join(' '),
    phones: [text(c.p), text(c.p2)].filter(Boolean),
    emails: [text(c.e)].filter(Boolean),
    company: text(c.o) || text(c.cp),
    address: text(c.a),
    city: text(c.c),
    state: text(c.s),
    zip: text(c.z),
    notes: text(c.cm),
    channel: channelLabel(text(row?.c), internal),
    their_handle: text(row?.tc),
    our_handle: text(row?.oc),
    status: text(row?.status),
  };
}

/** The polish prompt: versions in reply tags; two for SMS; the answer in the interface language when not English. */
export function polishPrompt(draft: string, sms: boolean, languageName: string): string {
  const parts = [
    'Polish, refine, and improve the following draft message.',
    'Correct typos and grammar while preserving the intent and tone.',
    'Enclose each version that can be sent as it is in <reply>…</reply> tags.',
  ];
  if (sms) parts.push('Give two versions: a standard one, and a condensed one of at most 160 characters.');
  if (languageName && languageName !== 'English') parts.push(`Answer in ${languageName}, with one-line labels.`);
  parts.push(`Draft: "${draft}"`);
  return parts.join(' ');
}

export function polishTitle(draft: string): string {
  return 'Polish message:' + (draft.length > 40 ? draft.slice(0, 40) + '...' : draft.slice(0, 40));
}

export type AnswerPart = { kind: 'text'; text: string } | { kind: 'reply'; text: string };

/** Splits an answer at its reply tags; escaped tags count, and an unclosed last one runs to the end. */
export function splitAnswer(answer: string): AnswerPart[] {
  const s = answer.replace(/&lt;(\/?)reply&gt;/gi, '<$1reply>');
  const parts: AnswerPart[] = [];
  let at = 0;
  const open = /<reply>/gi;
  for (;;) {
    open.lastIndex = at;
    const m = open.exec(s);
    if (!m) break;
    if (m.index > at) parts.push({ kind: 'text', text: s.slice(at, m.index) });
    const start = m.index + m[0].length;
    const close = s.toLowerCase().indexOf('</reply>', start);
    const end = close < 0 ? s.length : close;
    parts.push({ kind: 'reply', text: s.slice(start, end).trim() });
    at = close < 0 ? s.length : close + '</reply>'.length;
  }
  if (at < s.length) parts.push({ kind: 'text', text: s.slice(at) });
  return parts.filter((p) => p.text.trim() !== '');
}

/**
 * A text still streaming, cut into its blocks: a non-blank line after a blank
 * one outside a code fence starts a new block. Settled blocks no longer
 * change, so each is drawn once (rendered Markdown is cached) and only the
 * last, growing one is drawn again as chunks arrive. The pieces join back to
 * the text.
 */
export function streamingBlocks(text: string): string[] {
  const cuts: number[] = [];
  let fenced = false;
  let at = 0;
  let prevBlank = false;
  for (const line of text.split('\n')) {
    const blank = line.trim() === '';
    if (!fenced && !blank && prevBlank && at > 0) cuts.push(at);
    if (/^\s*(```|~~~)/.test(line)) fenced = !fenced;
    prevBlank = blank && !fenced;
    at += line.length + 1;
  }
  const pieces: string[] = [];
  let from = 0;
  for (const cut of cuts) {
    pieces.push(text.slice(from, cut));
    from = cut;
  }
  pieces.push(text.slice(from));
  return pieces;
}
