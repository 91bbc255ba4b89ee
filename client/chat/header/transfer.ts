// Handing a conversation over: the history given to the assistant, the
// prompts, the note built when the assistant has nothing, and the new
// visibility list.

import type { ConversationRow, MessageRecord } from '../types';
import { text } from '../list/rows';
import { isMsgOutbound } from '../thread/model';

type Rec = Record<string, unknown>;

export const BRIEF_MODEL = 'qwen2.5:7b';
export const HISTORY_LENGTH = 12;
export const BRIEF_SYSTEM_PROMPT = (name: string) =>
  'You are a team coordination assistant for Quillmere CRM. Write a handoff note for the teammate taking over this conversation. ' +
  `Use exactly this structure:\n📋 **Handoff Summary for @${name}:**\n• **Inquiry:** ...\n• **Status:** ...\n• **Next Step:** ...\n` +
  'Keep it under 80 words, professional and objective.';

export const DEPARTMENTS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'general', label: 'General Inbox' },
  { value: 'sales', label: 'Sales & Inquiries' },
  { value: 'support', label: 'Technical Support' },
  { value: 'billing', label: 'Billing & Accounts' },
  { value: 'tier2', label: 'Tier 2 Escalations' },
];

export interface Teammate {
  value: string;
  label: string;
  initials: string;
  avatar: string;
}

const initialsOf = (name: string) =>
  name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => w[0]!.toUpperCase())
    .join('');

/** The teammates offered: the `groups` users, else the page's list. */
export function teammateOptions(groups: Record<string, Rec>, fallback: ReadonlyArray<{ id: string; name?: string }>): Teammate[] {
  const users = Object.entries(groups ?? {}).filter(([, g]) => g && text(g.type ?? g.t) === 'u');
  const list = users.length ? users.map(([id, g]) => ({ id, name: text(g.n) || text(g.name) })) : fallback.map((t) => ({ id: t.id, name: t.name ?? '' }));
  return list.map(({ id, name }) => {
    const label = name || `User ${id}`;
    return { value: id, label, initials: initialsOf(label), avatar: `/clientfiles/avatars/${id}-30.png` };
  });
}

const OUTBOUND = new Set(['outbound', 's']);
const transcriptOf = (m: Rec) => text(m.tr) || text(m.transcript) || text(m.tr_en);
const isVoice = (b: string) => !b || b === 'Audio Note' || b === 'audio_note' || /\.(mp3|wav|ogg|m4a|aac|opus|webm|mp4)(\?.*)?$/i.test(b);

/** A message's text as the handoff reads it: transcripts of voice notes, a marker for bare media. */
export function effectiveText(m: Rec): string {
  const b = text(m.b).trim();
  const tr = transcriptOf(m);
  if (tr && isVoice(b)) return `[Audio Transcript]: ${tr}`;
  if (!b && (m.h || m.media || m.att)) return '[Media Attachment]';
  return b || '[Media Attachment]';
}

/** The role of a message's sender: the user, another teammate, or the customer (messages as the thread store keeps them). */
export function roleOf(m: MessageRecord, userId: string): 'Agent' | 'Teammate' | 'Customer' {
  if (!isMsgOutbound(m)) return 'Customer';
  const sender = text(m.s);
  return sender === userId || OUTBOUND.has(sender) ? 'Agent' : 'Teammate';
}

/** The last 12 messages, one line each; without messages the preview as one customer line. */
export function handoffHistory(messages: readonly MessageRecord[], row: ConversationRow, userId: string): string {
  const last = messages.slice(-HISTORY_LENGTH);
  if (!last.length) {
    const preview = effectiveText({ b: row.b, tr: row.tr } as Rec);
    return `Customer: ${preview}`;
  }
  return last.map((m) => `${roleOf(m, userId)}: ${effectiveText(m as Rec)}`).join('\n');
}

export function briefPrompt(history: string, teammate: string): string {
  return `Here is the conversation history:\n${history}\nGenerate the 3-bullet handoff note for @${teammate}:`;
}

export const headingLine = (name: string) => `📋 **Handoff Summary for @${name}:**`;

/** The note used when the assistant gives none. */
export function fallbackNote(row: ConversationRow, teammate: string): string {
  const who = text(row.n).trim() || text(row.tc).trim() || 'Customer';
  const preview = text(row.b).trim().slice(0, 75) || 'Recent inquiry';
  return [
    headingLine(teammate),
    `• **Inquiry:** Customer (${who}) asked about: "${preview}..."`,
    '• **Status:** Conversation transferred for specialized follow-up.',
    '• **Next Step:** Please review message history and reply.',
  ].join('\n');
}

/** The note with its heading line naming another teammate; other text untouched. */
export function renameHeading(note: string, teammate: string): string {
  return note.replace(/📋 \*\*Handoff Summary for @.*?:\*\*/, headingLine(teammate));
}

/** The brief in an assistant answer: its `brief`, else the answer as text. */
export function briefOf(answer: unknown): string {
  if (typeof answer === 'string') return answer.trim();
  if (answer && typeof answer === 'object') {
    const a = answer as Rec;
    return text(a.brief).trim() || text(a.text).trim() || text(a.reply).trim();
  }
  return '';
}

/** The visibility after a transfer: the inbox entries of `gr` kept, earlier users dropped, the teammate added. */
export function transferredVisibility(gr: readonly string[] | undefined, groups: Record<string, Rec>, teammate: string): string[] {
  const kept = (gr ?? []).filter((id) => {
    const g = groups[id];
    return !!g && text(g.type ?? g.t) !== 'u' && id !== teammate;
  });
  return [...kept, teammate];
}
