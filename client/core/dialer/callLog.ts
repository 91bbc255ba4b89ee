// Turning a finished call into a journal note: which contact and conversation
// it belongs to, and the note's Markdown.

import { digitsOf } from './numbers';
import type { RowLike } from './rows';

export type { RowLike };

export const DISPOSITIONS = [
  { value: 'connected', label: 'Connected' },
  { value: 'left_voicemail', label: 'Left Voicemail' },
  { value: 'busy_no_answer', label: 'No Answer' },
  { value: 'wrong_number', label: 'Wrong Number' },
] as const;
export type Disposition = (typeof DISPOSITIONS)[number]['value'];

export function dispositionLabel(value: string | null | undefined): string {
  return DISPOSITIONS.find((d) => d.value === value)?.label || 'Call Completed';
}

const HEX_ID = /^[0-9a-f]{24}$/i;
const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

export interface CallIds {
  contactId: string;
  chatId: string;
  /** The contact id is only the phone number (no record was found). */
  byPhone: boolean;
}


function rowMatches(row: RowLike, digits: string): boolean {
  for (const k of ['tc', 'p', 'phone']) {
    const d = digitsOf(str(row[k]));
    if (d && (d === digits || d.endsWith(digits) || digits.endsWith(d))) return true;
  }
  return false;
}

/**
 * The contact and conversation ids of a call. A contact id must be a 24-hex
 * platform id (not a "t-" temporary one); missing ids are looked up among the
 * conversation rows by phone digits; the phone is the last resort.
 */
export function resolveCallIds(contact: Record<string, unknown> | null, phone: string, rows: RowLike[]): CallIds {
  const c = contact || {};
  let contactId = ['contactId', 'x', '_id', 'id'].map((k) => str(c[k])).find((v) => HEX_ID.test(v) && !v.startsWith('t-')) || '';
  let chatId = str(c.chatId) || (c.c || c.tc || c.ds ? str(c.id) || str(c._id) : '');
  const digits = digitsOf(phone);
  if ((!contactId || !chatId) && digits) {
    const row = rows.find((r) => rowMatches(r, digits));
    if (row) {
      if (!chatId) chatId = str(row.id) || str(row._id);
      if (!contactId && HEX_ID.test(str(row.x))) contactId = str(row.x);
    }
  }
  if (!contactId) return { contactId: phone, chatId, byPhone: true };
  return { contactId, chatId, byPhone: false };
}

export function contactName(contact: Record<string, unknown> | null): string {
  if (!contact) return 'Outbound Call';
  const full = [str(contact.f), str(contact.l)].filter(Boolean).join(' ');
  return str(contact.n) || str(contact.name) || full || 'Customer';
}

export interface NoteInput {
  name: string;
  phone: string;
  outcome: string;
  duration: string;
  notes: string;
}

/** The journal note of a call, in Markdown; captions pass through the translation function. */
export function buildCallNote(n: NoteInput, t: (s: string) => string = (s) => s): string {
  const lines = [
    '### 📞 ' + t('Call Outreach Logged'),
    `- **${t('Contact')}:** ${n.name} (${n.phone})`,
    `- **${t('Outcome')}:** ${n.outcome}`,
    `- **${t('Duration')}:** ${n.duration || '00:00'}`,
  ];
  let note = lines.join('\n');
  if (n.notes.trim()) note += `\n\n**${t('Discussion Notes')}:**\n${n.notes}`;
  return note;
}

/** The contact's comment field after a call. */
export function callComment(duration: string, outcome: string, notes: string): string {
  return `📞 Call (${duration}) - Outcome: ${outcome}` + (notes.trim() ? '. ' + notes : '');
}
