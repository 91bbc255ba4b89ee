// The e-mail copilot's rules: which conversations have it, the message it
// triages, the context its tools send and the texts read from the answers.

import type { MessageRecord } from '../../types';
import { getMsgEffectiveText } from '../../thread/messageText';
import { isMsgOutbound, isTempId, messageId, text } from '../../thread/model';

export const EMAIL_COPILOT_CODES: readonly string[] = ['gm', 'g', 'gmail', 'e', 'email'];

export const isEmailConversation = (code: unknown): boolean => EMAIL_COPILOT_CODES.includes(String(code ?? '').trim().toLowerCase());

export const TLDR_PROMPT = 'Summarize this email conversation into a 2-sentence executive TL;DR.';
export const REPLY_PROMPT = "Draft a formal, professional email reply addressing the customer's questions.";

export interface Triage {
  category: string;
  urgency: string;
  phishing: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function firstText(answer: unknown, keys: readonly string[]): string {
  if (typeof answer === 'string') return answer.trim();
  if (!isObject(answer)) return '';
  for (const k of keys) {
    const v = answer[k];
    if (typeof v === 'string' && v.trim()) return v.trim();
  }
  return '';
}

/** A triage answer with its defaults ("General", "Normal"). */
export function readTriage(answer: unknown): Triage {
  const a = isObject(answer) ? answer : {};
  const phishing = a.is_phishing_risk === true || a.is_phishing_risk === 1 || a.is_phishing_risk === 'true';
  return { category: text(a.category).trim() || 'General', urgency: text(a.urgency).trim() || 'Normal', phishing };
}

export const tldrOf = (answer: unknown): string => firstText(answer, ['tldr', 'summary', 'text']);
export const emailReplyOf = (answer: unknown): string => firstText(answer, ['reply', 'text']);

const subjectOf = (m: MessageRecord): string => text(m.sub) || text(m.subject);

/** The customer's newest e-mail (temporary bubbles are ours), or null. */
export function lastInboundEmail(messages: readonly MessageRecord[], orgId = ''): { id: string; body: string; subject: string } | null {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    if (isTempId(messageId(m)) || isMsgOutbound(m, orgId)) continue;
    const body = getMsgEffectiveText(m).trim();
    if (body || subjectOf(m)) return { id: messageId(m), body, subject: subjectOf(m) };
  }
  return null;
}

/** The last 10 messages as the copilot's tools send them. */
export function emailChatContext(messages: readonly MessageRecord[], orgId = ''): Record<string, unknown>[] {
  return messages.slice(-10).map((m) => {
    const out = isMsgOutbound(m, orgId);
    const entry: Record<string, unknown> = { role: out ? 'assistant' : 'user', sender: out ? 'Agent' : 'Customer', body: getMsgEffectiveText(m), channel: 'email' };
    if (subjectOf(m)) entry.subject = subjectOf(m);
    return entry;
  });
}
