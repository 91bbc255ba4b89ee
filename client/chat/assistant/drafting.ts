// The composer's drafting tools: each one's request and notices, the
// context they send, and the text read from the answer.

import type { MessageRecord } from '../types';
import { isMsgOutbound, text } from '../thread/model';
import { getMsgEffectiveText } from '../thread/messageText';
import type { LocalAiOptions } from './request';

export type DraftKind = 'polish' | 'objection' | 'translate';

export interface DraftTool {
  id: string;
  /** The menu entry. */
  title: string;
  /** The label inside the notices. */
  label: string;
  kind: DraftKind;
  options(draft: string): LocalAiOptions;
}

const polish = (id: string, title: string, label: string, action: string, tone?: string): DraftTool => ({
  id,
  title,
  label,
  kind: 'polish',
  options: (draft) => ({ action, draft, ...(tone ? { tone } : {}) }),
});

const VALUE_PROP = 'Dedicated human account manager, no contract lock-in';
const objection = (id: string, title: string, label: string, type: string): DraftTool => ({
  id,
  title,
  label,
  kind: 'objection',
  options: (draft) => ({ action: 'chat_objection', prompt: `Address customer objection: ${type}`, draft, objection_type: type, options: { value_prop: VALUE_PROP } }),
});

export const DRAFT_TOOLS: readonly DraftTool[] = [
  polish('empathetic', 'Make More Empathetic', 'Empathetic', 'chat_polish', 'empathetic'),
  polish('executive', 'Make Professional/Executive', 'Executive', 'chat_polish', 'executive'),
  polish('grammar', 'Fix Grammar & Typos', 'Grammar & Typos Fixed', 'chat_polish', 'grammar'),
  polish('compress', 'Compress to 1 SMS (<=160)', 'SMS Compressed', 'chat_compress_sms'),
  objection('too_expensive', 'Over Budget / Too Expensive', 'Over Budget / Price', 'too_expensive'),
  objection('need_time', 'Need to Think About It', 'Need to Think', 'need_time'),
  objection('competitor', 'Using a Competitor', 'Using Competitor', 'competitor'),
  {
    id: 'spanish',
    title: 'Translate to Spanish',
    label: 'Spanish',
    kind: 'translate',
    options: (draft) => ({ action: 'chat_translate', draft, target_lang: 'Spanish', target_language: 'Spanish' }),
  },
];

/** The last 6 messages as the tools send them. */
export function draftChatContext(messages: readonly MessageRecord[], orgId = ''): Record<string, unknown>[] {
  return messages.slice(-6).map((m) => {
    const out = isMsgOutbound(m, orgId);
    return { role: out ? 'assistant' : 'user', sender: out ? 'Agent' : 'Customer', body: getMsgEffectiveText(m), tr: typeof m.tr === 'string' ? m.tr : text(m.tr_en) };
  });
}

const first = (a: Record<string, unknown>, ...keys: string[]) => {
  for (const k of keys) if (text(a[k]).trim()) return text(a[k]).trim();
  return '';
};

/** The text a tool's answer gives: by kind, from the fields each action answers with. */
export function draftResult(kind: DraftKind, answer: unknown): string {
  if (typeof answer === 'string') return answer.trim();
  if (typeof answer !== 'object' || answer === null) return '';
  const a = answer as Record<string, unknown>;
  if (kind === 'polish') return first(a, 'polished', 'compressed', 'reply', 'text');
  if (kind === 'objection') return first(a, 'reply', 'counter', 'text');
  return first(a, 'translated', 'translated_text', 'reply', 'text');
}


/** The notices of a tool (untranslated: the caller translates the fixed parts). */
export function draftNotices(tool: DraftTool): { running: [string, string]; done: [string, string]; empty: string; failed: string } {
  if (tool.kind === 'objection') {
    return { running: ['Generating objection counter (', tool.label + ')...'], done: ['Counter response inserted!', ''], empty: 'Could not generate counter response', failed: 'Failed to generate counter' };
  }
  if (tool.kind === 'translate') {
    return { running: ['Translating draft to ', tool.label + '...'], done: ['Draft translated to ', tool.label + '!'], empty: 'Translation returned empty result', failed: 'Translation failed' };
  }
  return { running: ['Optimizing draft (', tool.label + ')...'], done: ['Draft optimized (', tool.label + ')!'], empty: 'No changes needed for this draft.', failed: 'Failed to optimize draft' };
}
