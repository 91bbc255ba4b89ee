// Contact details a customer gives in the open conversation: what is scanned,
// what counts as already known, how the banner sums the findings up, and what
// the conversation row takes when the agent applies reviewed details.

import type { ConversationRow, MessageRecord } from '../types';
import { isMsgOutbound, text } from '../thread/model';
import { getMsgEffectiveText } from '../thread/messageText';
import { extractCrmEntitiesHeuristic, type ExtractedEntities } from './extraction';

/** How many of the newest customer messages the local scan reads. */
export const SCAN_MESSAGES = 3;
/** How many of the newest messages "Extract Contact Details" sends to the assistant. */
export const EXTRACT_MESSAGES = 15;

type Contact = Record<string, unknown>;

const looksLikeHandle = (name: string) => !name || /^[+\d\s().-]+$/.test(name) || name.includes('@');

/**
 * The contact as the conversation knows it: the contact record's fields where
 * it has them, else the row's, and the customer's handle as phone or e-mail.
 * A name that is only a number or an address (a contact made from a message
 * is named by its handle) is no known name.
 */
export function knownContact(row: ConversationRow | null | undefined, contact?: Contact | null): Contact {
  const c = contact ?? {};
  const handle = text(row?.tc);
  const rowName = text(row?.n).trim();
  const known: Contact = {};
  const f = text(c.f) || text(c.first_name);
  const l = text(c.l) || text(c.last_name);
  const n = [text(c.n).trim(), text(c.name).trim(), rowName].find((v) => !looksLikeHandle(v)) ?? '';
  if (f) known.f = f;
  if (l) known.l = l;
  if (n) known.n = n;
  const phone = text(c.p) || text(c.phone) || text(row?.p) || (handle && !handle.includes('@') ? handle : '');
  if (phone) known.p = phone;
  const email = text(c.e) || text(c.email) || (handle.includes('@') ? handle : '');
  if (email) known.e = email;
  const company = text(c.o) || text(c.cp) || text(c.company);
  if (company) known.o = company;
  return known;
}

/** The effective texts of the newest customer messages that have text, newest first. */
export function scanTexts(messages: readonly MessageRecord[], orgId = '', count = SCAN_MESSAGES): string[] {
  const out: string[] = [];
  for (let i = messages.length - 1; i >= 0 && out.length < count; i--) {
    const m = messages[i];
    if (isMsgOutbound(m, orgId)) continue;
    const body = getMsgEffectiveText(m).trim();
    if (body) out.push(body);
  }
  return out;
}

/** The local scan of a thread (messages in time order) against what is known. */
export function scanThread(messages: readonly MessageRecord[], known: Contact, orgId = ''): ExtractedEntities {
  return extractCrmEntitiesHeuristic(scanTexts(messages, orgId).join('\n'), known);
}

/** Anything the scan found (the confidence alone is not a finding). */
export function hasFindings(e: ExtractedEntities | null | undefined): e is ExtractedEntities {
  return !!e && Object.keys(e).some((k) => k !== 'confidence' && text(e[k]).trim() !== '');
}

/** The confidence as a whole percentage: 92 when none is given; values up to 1 are fractions. */
export function matchPercent(confidence: unknown): number {
  const c = typeof confidence === 'number' && Number.isFinite(confidence) ? confidence : 0.92;
  return Math.round(c <= 1 ? c * 100 : c);
}

/** Up to three of name, e-mail, phone, company, job title and budget, joined by " • " ("" when none). */
export function findingsSummary(e: ExtractedEntities): string {
  const name = [text(e.first_name), text(e.last_name)].filter(Boolean).join(' ') || text(e.name);
  const budget = text(e.budget);
  const parts = [name, text(e.email), text(e.phone), text(e.company), text(e.job_title) || text(e.title), budget ? `Budget: ${budget}` : ''];
  return parts.filter((p) => p.trim()).slice(0, 3).join(' • ');
}

const ANSWER_FIELDS = ['email', 'phone', 'address', 'first_name', 'last_name', 'company', 'city', 'state', 'zip', 'notes', 'executive_brief'];

/** An assistant extraction that names any contact field (directly or under `entities`/`fields`). */
export function answerHasFields(answer: unknown): boolean {
  if (!answer || typeof answer !== 'object') return false;
  const a = answer as Record<string, unknown>;
  const inner = [a, a.entities, a.fields].filter((v): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v));
  return inner.some((o) => ANSWER_FIELDS.some((k) => text(o[k]).trim() !== ''));
}

const firstOf = (v: Record<string, unknown>, ...keys: string[]) => {
  for (const k of keys) if (text(v[k]).trim()) return text(v[k]).trim();
  return undefined;
};

/**
 * The row's share of reviewed details that were applied (keyed by contact key,
 * row key and alternative key): the e-mail, the phone and the name. Changes `row`.
 */
export function applyToRow(row: ConversationRow, applied: Record<string, unknown>, known: Contact = {}): void {
  const email = firstOf(applied, 'e', 'email');
  const phone = firstOf(applied, 'p', 'phone');
  if (email) row.e = email;
  if (phone) row.p = phone;
  const first = firstOf(applied, 'f', 'first_name');
  const last = firstOf(applied, 'l', 'last_name');
  if (!first && !last) return;
  const [knownFirst = '', ...knownRest] = text(known.n).split(/\s+/).filter(Boolean);
  const name = [first ?? (text(known.f) || knownFirst), last ?? (text(known.l) || knownRest.join(' '))].filter(Boolean).join(' ');
  if (name) row.n = name;
}

/** The known contact with reviewed details applied (the banner compares against it afterwards). */
export function withApplied(known: Contact, applied: Record<string, unknown>): Contact {
  const next = { ...known };
  for (const [key, keys] of [['e', ['e', 'email']], ['p', ['p', 'phone']], ['f', ['f', 'first_name']], ['l', ['l', 'last_name']], ['o', ['o', 'cp', 'company']]] as const) {
    const v = firstOf(applied, ...keys);
    if (v) next[key] = v;
  }
  return next;
}

/** The newest messages as "Extract Contact Details" sends them, oldest first. */
export function extractChatContext(messages: readonly MessageRecord[], orgId = ''): Record<string, unknown>[] {
  return messages.slice(-EXTRACT_MESSAGES).map((m) => {
    const body = getMsgEffectiveText(m);
    return { sender: isMsgOutbound(m, orgId) ? 'Agent' : 'Customer', body, content: body, tr: m.tr, ts: m.d };
  });
}
