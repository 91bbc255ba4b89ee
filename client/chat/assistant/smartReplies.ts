// Smart replies: which message they answer, the request, the keyword
// fallbacks, and the three-level cache (memory, local storage, the row).

import type { ConversationRow, MessageRecord } from '../types';
import { platformSeconds, text } from '../thread/model';
import { isAudioPlaceholder } from './request';

export interface Suggestion {
  label: string;
  text: string;
}

export interface SmartReplyCacheEntry {
  chatId: string;
  lastMessageDate: number;
  lastMessageText: string;
  suggestions: Suggestion[];
  tone: string;
  savedAt: number;
}

export const SMART_REPLY_TONES = [
  { value: 'friendly', label: 'Friendly & Polite' },
  { value: 'professional', label: 'Professional' },
  { value: 'sms_compact', label: 'Short & Direct (<=160 chars)' },
  { value: 'sales', label: 'Sales Closer' },
] as const;
export const DEFAULT_TONE = 'friendly';
export const CACHE_PREFIX = 'quillmere_smart_replies_v2_';
export const QUIET_MS = 350;

type Message = MessageRecord & Record<string, unknown>;

/** The message replies are made for: the thread's newest, else the row's own last message. */
export function lastMessageOf(messages: readonly MessageRecord[], row: ConversationRow | null | undefined): Message | null {
  if (messages.length) return messages[messages.length - 1] as Message;
  if (!row) return null;
  return { b: row.b, d: row.d, s: row.s } as Message;
}

/** Its text: `lm`, `b`, `text` or `body`, with a voice note's transcript instead of the placeholder, else appended. */
export function lastMessageText(m: Message | null): string {
  if (!m) return '';
  const body = text(m.lm) || text(m.b) || text(m.text) || text(m.body);
  const transcript = typeof m.tr === 'string' && m.tr ? m.tr : text(m.transcript) || text(m.tr_en);
  if (!transcript) return body;
  if (isAudioPlaceholder(body)) return transcript;
  return body.includes(transcript) ? body : `${body} (${transcript})`;
}

/** Inbound: an explicit mark or direction, or a sender that is absent, empty, "rcvd" or the organisation. */
export function isInboundMessage(m: Message | null, orgId = ''): boolean {
  if (!m) return false;
  if (m.inbound === true || m.in === true || m.direction === 'in') return true;
  if (m.outbound === true || m.direction === 'out') return false;
  const s = text(m.s);
  return !s || s === 'rcvd' || (orgId !== '' && s === orgId);
}

export function lastMessageDate(m: Message | null): number {
  return platformSeconds(m?.d) ?? 0;
}

export function buildSmartReplyPrompt(customerText: string, firstName: string, channel: string, tone: string): string {
  return (
    `Customer message: "${customerText}". Customer name: "${firstName}". Channel: ${channel}. Tone requested: ${tone}. ` +
    'Provide exactly 2 distinct, concise smart reply suggestions for the agent to send.'
  );
}

const FALLBACKS: Array<[string[], (n: string) => Suggestion[]]> = [
  [['hour', 'open', 'when'], (n) => [
    { label: 'Hours', text: `Hi${n}! We're open Monday through Friday 9 AM to 5 PM. How can I assist you?` },
    { label: 'Schedule', text: `Hi${n}, what day and time works best for you?` },
  ]],
  [['appointment', 'available', 'schedule', 'book', 'thursday', 'friday'], (n) => [
    { label: 'Available Times', text: `Hi${n}, we have openings available this week. Does morning or afternoon suit you best?` },
    { label: 'Confirm Time', text: 'I would be happy to get that scheduled for you! What time works best for you?' },
  ]],
  [['price', 'cost', 'quote', 'rate', 'how much'], (n) => [
    { label: 'Estimate', text: `Hi${n}, our rates depend on the exact project scope. Could you share a few more details?` },
    { label: 'Custom Quote', text: 'I would be glad to put together a custom estimate for you right now! Tell me a bit more about your needs.' },
  ]],
  [['thank', 'great', 'perfect', 'sounds good'], (n) => [
    { label: "You're Welcome", text: `You're very welcome${n}! Please let me know if there's anything else I can help with.` },
    { label: 'Sounds Great', text: 'Sounds wonderful! Have a great rest of your day!' },
  ]],
];

/** Suggestions chosen by keywords of the customer's text (first match wins), with the first name. */
export function fallbackSuggestions(customerText: string, firstName: string): Suggestion[] {
  const t = customerText.toLowerCase();
  const n = firstName.trim() ? ` ${firstName.trim()}` : '';
  for (const [words, make] of FALLBACKS) if (words.some((w) => t.includes(w))) return make(n);
  return [
    { label: 'Friendly', text: `Hi${n}, thanks for reaching out! How can I best assist you today?` },
    { label: 'Clarify', text: `Hi${n}, let me look into this for you right away. Could you share a few more details?` },
  ];
}

function asSuggestion(v: unknown, i: number): Suggestion | null {
  if (typeof v === 'string' && v.trim()) return { label: `Option ${i + 1}`, text: v.trim() };
  if (typeof v !== 'object' || v === null) return null;
  const r = v as Record<string, unknown>;
  const body = text(r.text).trim();
  if (!body) return null;
  return { label: text(r.label) || text(r.type) || `Option ${i + 1}`, text: body };
}

/** The answer's replies: `replies`, or the answer itself as a list, or one `reply`/`text`; at most 2. */
export function repliesFromAnswer(answer: unknown): Suggestion[] {
  let list: unknown[] = [];
  if (Array.isArray(answer)) list = answer;
  else if (typeof answer === 'object' && answer !== null) {
    const a = answer as Record<string, unknown>;
    if (Array.isArray(a.replies)) list = a.replies;
    else if (text(a.reply) || text(a.text)) list = [{ label: 'Suggested', text: text(a.reply) || text(a.text) }];
  }
  return list.map(asSuggestion).filter((s): s is Suggestion => s !== null).slice(0, 2);
}

// ---- the cache ------------------------------------------------------------------------

const memory = new Map<string, SmartReplyCacheEntry>();

function isEntry(v: unknown): v is SmartReplyCacheEntry {
  if (typeof v !== 'object' || v === null) return false;
  const e = v as SmartReplyCacheEntry;
  return typeof e.lastMessageDate === 'number' && typeof e.tone === 'string' && Array.isArray(e.suggestions);
}

function fromStorage(chatId: string): SmartReplyCacheEntry | null {
  try {
    const raw = localStorage.getItem(CACHE_PREFIX + chatId);
    const v: unknown = raw ? JSON.parse(raw) : null;
    return isEntry(v) ? v : null;
  } catch {
    return null;
  }
}

function fromRow(chatId: string, row: ConversationRow | null | undefined): SmartReplyCacheEntry | null {
  if (!row || !Array.isArray(row.ai_suggestions) || typeof row.ai_suggestions_d !== 'number') return null;
  const suggestions = repliesFromAnswer(row.ai_suggestions);
  return {
    chatId,
    lastMessageDate: row.ai_suggestions_d,
    lastMessageText: '',
    suggestions,
    tone: typeof row._h === 'string' ? row._h : DEFAULT_TONE,
    savedAt: row.ai_suggestions_timestamp ?? 0,
  };
}

/** The first cache level that holds an entry for the conversation, fresh or not. */
export function readCache(chatId: string, row?: ConversationRow | null): SmartReplyCacheEntry | null {
  return memory.get(chatId) ?? fromStorage(chatId) ?? fromRow(chatId, row);
}

export function isFresh(e: SmartReplyCacheEntry | null, date: number, tone: string): e is SmartReplyCacheEntry {
  return !!e && e.lastMessageDate === date && e.tone === tone && e.suggestions.length > 0;
}

/** Saves to all three levels. */
export function writeCache(entry: SmartReplyCacheEntry, row?: ConversationRow | null): void {
  memory.set(entry.chatId, entry);
  try {
    localStorage.setItem(CACHE_PREFIX + entry.chatId, JSON.stringify(entry));
  } catch {
    /* storage full or unavailable: memory and the row still hold it */
  }
  if (row) {
    row.ai_suggestions = entry.suggestions;
    row.ai_suggestions_timestamp = entry.savedAt;
    row.ai_suggestions_d = entry.lastMessageDate;
    row._h = entry.tone;
  }
}

/** Forgets the memory level (tests; a new page starts empty anyway). */
export function clearMemoryCache(): void {
  memory.clear();
}
