// Keyword urgency classifier: escalations, purchase intent and delighted
// customers, from the last message of a conversation (or its transcript).

import type { ConversationRow } from '../types';

export type Urgency = 'urgent' | 'high' | 'normal';

export interface UrgencyResult {
  sentiment: 'frustrated' | 'positive' | 'neutral';
  urgency: Urgency;
  isHotLead: boolean;
  urgencyLabel: string;
  urgencyColor: string;
  urgencyIcon: string;
  urgencyReason: string;
}

interface Group {
  phrases: string[];
  result: Omit<UrgencyResult, 'urgencyReason'>;
  reason: (matched: string) => string;
}

const GROUPS: Group[] = [
  {
    phrases: [
      'unacceptable', 'cancel my account', 'refund immediately', 'refund', 'chargeback', 'down', 'broken',
      'emergency', 'lawyer', 'asap', 'dispute', 'terrible', 'worst service', 'sue', 'escalate', 'escalating',
      'escalation', 'legal action', 'outage', 'furious', 'disaster', 'fraud', 'attorney',
      'not working', 'failed', 'failing', 'crash', 'crashed', 'critical', 'urgent', 'fix this now',
    ],
    result: { sentiment: 'frustrated', urgency: 'urgent', isHotLead: false, urgencyLabel: 'Urgent Escalation', urgencyColor: 'negative', urgencyIcon: 'warning' },
    reason: (m) => `High priority detected (keyword: "${m}")`,
  },
  {
    phrases: [
      'ready to buy', 'send invoice', 'sign contract', 'pricing for', 'take my money', 'schedule demo', 'upgrade',
      'purchase', 'quote', 'how much for', 'interested in buying', 'demo', 'enterprise plan', 'book a call',
      'payment link', 'wire transfer', 'credit card ready', 'ready to start',
    ],
    result: { sentiment: 'positive', urgency: 'high', isHotLead: true, urgencyLabel: 'Hot Lead', urgencyColor: 'amber-9', urgencyIcon: 'local_fire_department' },
    reason: (m) => `Purchase intent signal (keyword: "${m}")`,
  },
  {
    phrases: [
      'thank you so much', 'awesome', 'love this', 'great job', 'fantastic', 'amazing', 'perfect', 'wonderful',
      'kudos', 'appreciate it', "you're the best", 'you are the best', 'excellent',
    ],
    result: { sentiment: 'positive', urgency: 'normal', isHotLead: false, urgencyLabel: 'Delighted', urgencyColor: 'positive', urgencyIcon: 'star' },
    reason: (m) => `Positive customer feedback ("${m}")`,
  },
];

export const NEUTRAL: UrgencyResult = {
  sentiment: 'neutral',
  urgency: 'normal',
  isHotLead: false,
  urgencyLabel: '',
  urgencyColor: 'grey-6',
  urgencyIcon: '',
  urgencyReason: 'Standard inquiry',
};

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Letters and digits that may not touch a phrase: ASCII word characters and the
// Latin letters with accents (a class this small compiles far faster than the
// Unicode property classes, and lists are classified row by row).
const WORD = '[\\w\\u00C0-\\u024F]';

/** A phrase as a whole-word, case-insensitive pattern allowing any white space between its words. */
function phrasePattern(phrase: string): RegExp {
  const body = phrase.split(/\s+/).map(escape).join('\\s+');
  return new RegExp(`(?<!${WORD})${body}(?!${WORD})`, 'i');
}

// One alternation per group finds out quickly whether anything matches; the
// phrases are then tried in their listed order to name the one that did.
const COMPILED = GROUPS.map((g) => ({
  ...g,
  any: new RegExp(`(?<!${WORD})(?:${g.phrases.map((p) => p.split(/\s+/).map(escape).join('\\s+')).join('|')})(?!${WORD})`, 'i'),
  each: g.phrases.map(phrasePattern),
}));

const cache = new Map<string, UrgencyResult>();
const CACHE_LIMIT = 50_000;

/** Classifies a text: the first group with a matching phrase wins. */
export function classifyText(input: string): UrgencyResult {
  const hit = cache.get(input);
  if (hit) return hit;
  let result = NEUTRAL;
  for (const g of COMPILED) {
    if (!g.any.test(input)) continue;
    const m = g.each.map((re) => re.exec(input)).find(Boolean);
    const matched = m ? m[0] : '';
    result = { ...g.result, urgencyReason: g.reason(matched) };
    break;
  }
  if (cache.size >= CACHE_LIMIT) cache.clear();
  cache.set(input, result);
  return result;
}

const AUDIO_URL = /\.(mp3|wav|ogg|m4a|aac|opus|webm|mp4)(\?\S*)?$/i;

/** The text a row is classified from: its preview, the transcript of a voice note, or both. */
export function classifierText(row: ConversationRow): string {
  const raw = row.b ?? row.last_message;
  const preview = typeof raw === 'string' ? raw : '';
  const tr = row.tr ?? row.transcript;
  const transcript = typeof tr === 'string' ? tr : '';
  if (!transcript) return preview;
  const p = preview.trim();
  if (p === '' || p === 'Audio Note' || p === 'audio_note' || AUDIO_URL.test(p)) return transcript;
  return preview.includes(transcript) ? preview : `${preview} ${transcript}`;
}

const RANK_OF_URGENCY: Record<string, number> = { urgent: 2, high: 1 };

/**
 * Merges a classification into the row. Urgency only ever rises; sentiment
 * and hot-lead keep a value the row already has; label, colour, icon and
 * reason follow the new result.
 */
export function mergeUrgency(row: ConversationRow, result: UrgencyResult): void {
  const before = RANK_OF_URGENCY[String(row.urgency)] ?? 0;
  const now = RANK_OF_URGENCY[result.urgency] ?? 0;
  row.urgency = before > now ? String(row.urgency) : result.urgency;
  if (row.sentiment === undefined) row.sentiment = result.sentiment;
  if (row.isHotLead === undefined) row.isHotLead = result.isHotLead;
  row.urgencyLabel = result.urgencyLabel;
  row.urgencyColor = result.urgencyColor;
  row.urgencyIcon = result.urgencyIcon;
  row.urgencyReason = result.urgencyReason;
}

// The text each row was last classified from: merging the same result again
// changes nothing, so an unchanged row is skipped (lists are recomputed often).
const classifiedText = new WeakMap<object, string>();

/** Classifies a row and merges the result into it. */
export function classifyRow(row: ConversationRow): ConversationRow {
  const input = classifierText(row);
  if (classifiedText.get(row) === input && row.urgencyReason !== undefined) return row;
  mergeUrgency(row, classifyText(input));
  classifiedText.set(row, input);
  return row;
}

/** Sort rank: urgent 100, hot lead or high 80, frustrated 60, delighted 20, any other row 10. */
export function urgencyRank(row: ConversationRow | null | undefined): number {
  if (!row) return 0;
  if (row.urgency === 'urgent') return 100;
  if (row.isHotLead === true || row.urgency === 'high') return 80;
  if (row.sentiment === 'frustrated') return 60;
  if (row.urgencyLabel === 'Delighted') return 20;
  return 10;
}

/** Colour of the 4 px marker at the left of a row, or '' for none. */
export function urgencyBorder(row: ConversationRow): string {
  if (row.urgency === 'urgent') return '#ef4444';
  if (row.isHotLead === true || row.urgency === 'high') return '#f59e0b';
  if (row.urgencyLabel === 'Delighted') return '#10b981';
  return '';
}
