// Rules of the new-conversation dialog: the channels it offers, validation,
// which existing conversation a new one really is, and the row made when
// there is none.

import type { ChannelRecord } from '../../core/stores/channels';
import type { ConversationRow } from '../types';
import { normaliseSubject } from '../list/grouping';
import { digitsOf, subjectOf, text } from '../list/rows';

export type NewChatFamily = 'tw' | 'rcs' | 'gm' | 'whatsapp' | 'sig' | 't';

export const NEW_CHAT_CHANNELS: ReadonlyArray<{ value: NewChatFamily; label: string }> = [
  { value: 'tw', label: 'SMS' },
  { value: 'rcs', label: 'RCS' },
  { value: 'gm', label: 'Email' },
  { value: 'whatsapp', label: 'WhatsApp' },
  { value: 'sig', label: 'Signal' },
  { value: 't', label: 'X' },
];

const norm = (code: unknown): string => (typeof code === 'string' ? code.trim().toLowerCase() : '');
const familyTable = (groups: Record<NewChatFamily, string[]>) =>
  new Map(Object.entries(groups).flatMap(([family, codes]) => codes.map((c) => [c, family as NewChatFamily])));

/** How a given channel code picks the dialog's default choice. */
const DEFAULT_FAMILY = familyTable({
  tw: ['tw', 'tx', 'sms', 'mms', 'cd', 'bw'],
  rcs: ['rcs', 'rbm'],
  whatsapp: ['whatsapp', 'wa'],
  sig: ['sig', 'signal'],
  gm: ['gm', 'g', 'gmail', 'e', 'email', 'o', 'outlook'],
  t: ['t', 'x', 'twitter'],
});

/** Which configured channel codes make a choice available. */
const AVAILABLE_FAMILY = familyTable({
  tw: ['tw', 'tx', 'sms'],
  rcs: ['rcs', 'rbm'],
  gm: ['gm', 'g', 'gmail', 'e', 'email'],
  whatsapp: ['whatsapp', 'wa'],
  sig: ['sig', 'signal'],
  t: ['t', 'x', 'twitter'],
});

/** The dialog's default channel for a given code; SMS for anything it does not know. */
export const newChatFamily = (code: unknown): NewChatFamily => DEFAULT_FAMILY.get(norm(code)) ?? 'tw';

export const NEW_CHAT_EMAIL_CODES: readonly string[] = ['gm', 'g', 'gmail', 'e', 'email', 'o', 'outlook'];
export const isNewChatEmail = (code: unknown): boolean => NEW_CHAT_EMAIL_CODES.includes(norm(code));

/** Choices the organisation can use: those with a configured channel, else SMS and e-mail. */
export function enabledFamilies(channels: readonly ChannelRecord[] | null | undefined): Set<NewChatFamily> {
  const list = Array.isArray(channels) ? channels : [];
  if (!list.length) return new Set<NewChatFamily>(['tw', 'gm']);
  const out = new Set<NewChatFamily>();
  for (const ch of list) {
    const family = AVAILABLE_FAMILY.get(norm(ch?.c ?? ch?.t));
    if (family) out.add(family);
  }
  return out;
}

/** Whether a conversation or channel code belongs to the chosen code's family. */
export function codeInFamily(code: unknown, chosen: string): boolean {
  const c = norm(code) || 'tw';
  if (chosen === 'tw') return ['tw', 'tx', 'sms'].includes(c);
  if (chosen === 'rcs') return ['rcs', 'rbm'].includes(c);
  return c === chosen;
}

// ---- contacts ---------------------------------------------------------------------------

export interface NewChatContact {
  id: string;
  name: string;
  phone: string;
  email: string;
  avatar: string;
}

/** A contact of the recent list ("/proc2/contacts?a=ra"): `id` or `i`, `n` or `f`/`l`, `p`, `e`, `im`. */
export function contactOfRecent(raw: Record<string, unknown>): NewChatContact {
  return {
    id: text(raw.id) || text(raw.i),
    name: text(raw.n) || [text(raw.f), text(raw.l)].filter(Boolean).join(' '),
    phone: text(raw.p),
    email: text(raw.e),
    avatar: text(raw.im),
  };
}

/** A contact of the search answer: `i` or `id`, `l` or `d` as name, `p`, `e`, `im`. */
export function contactOfSearch(raw: Record<string, unknown>): NewChatContact {
  return {
    id: text(raw.i) || text(raw.id),
    name: text(raw.l) || text(raw.d),
    phone: text(raw.p),
    email: text(raw.e),
    avatar: text(raw.im),
  };
}

/** Local contacts whose name, e-mail or phone contains the query. */
export function localMatches(contacts: readonly NewChatContact[], query: string): NewChatContact[] {
  const q = query.trim().toLowerCase();
  if (!q) return contacts.slice();
  const d = q.replace(/\D/g, '');
  return contacts.filter(
    (c) => c.name.toLowerCase().includes(q) || c.email.toLowerCase().includes(q) || (d.length > 0 && digitsOf(c.phone).includes(d)),
  );
}

/** Local matches first, then the platform's results not already among them. */
export function mergeContacts(local: readonly NewChatContact[], remote: readonly NewChatContact[]): NewChatContact[] {
  const seen = new Set(local.map((c) => c.id).filter(Boolean));
  return [...local, ...remote.filter((c) => !c.id || !seen.has(c.id))];
}

/** The recipient a contact gives: its e-mail for e-mail channels, its phone otherwise (else whichever it has, else its name). */
export function recipientFor(contact: NewChatContact, family: string): string {
  const [first, second] = isNewChatEmail(family) ? [contact.email, contact.phone] : [contact.phone, contact.email];
  return first || second || contact.name;
}

// ---- validation ---------------------------------------------------------------------------

export interface NewChatForm {
  channel: string;
  recipient: string;
  subject: string;
  body: string;
}

export const EMAIL_ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const MIN_PHONE_DIGITS = 10;

export const NEW_CHAT_ERRORS = {
  email: 'Please enter a valid email address.',
  subject: 'Subject is required for email threads.',
  phone: 'Phone number must contain at least 10 numeric digits.',
  body: 'Message body is required.',
} as const;

/** Field → error text; empty when the form can be sent. */
export function validateNewChat(form: NewChatForm): Partial<Record<'recipient' | 'subject' | 'body', string>> {
  const errors: Partial<Record<'recipient' | 'subject' | 'body', string>> = {};
  if (isNewChatEmail(form.channel)) {
    if (!EMAIL_ADDRESS.test(form.recipient.trim())) errors.recipient = NEW_CHAT_ERRORS.email;
    if (!form.subject.trim()) errors.subject = NEW_CHAT_ERRORS.subject;
  } else if (digitsOf(form.recipient).length < MIN_PHONE_DIGITS) {
    errors.recipient = NEW_CHAT_ERRORS.phone;
  }
  if (!form.body.trim()) errors.body = NEW_CHAT_ERRORS.body;
  return errors;
}

// ---- which conversation ---------------------------------------------------------------------

/** What the dialog returns. */
export interface NewChatResult {
  channel: NewChatFamily;
  recipient: string;
  email: string;
  phone: string;
  subject: string;
  body: string;
  contactId: string;
  contactName: string;
  contact: NewChatContact | null;
}

/** Same number: equal digits, or equal once a leading 1 is added to a 10-digit side. */
export function sameNumber(a: unknown, b: unknown): boolean {
  const x = digitsOf(a);
  const y = digitsOf(b);
  if (!x || !y) return false;
  return x === y || (x.length === 10 && `1${x}` === y) || (y.length === 10 && `1${y}` === x);
}

/** The listed conversation the new one would duplicate, if any. */
export function findExistingConversation(rows: readonly ConversationRow[], result: NewChatResult): ConversationRow | undefined {
  const byContact = (row: ConversationRow) => !!result.contactId && text(row.x) === result.contactId;
  if (isNewChatEmail(result.channel)) {
    const wanted = normaliseSubject(result.subject);
    const recipient = result.recipient.trim().toLowerCase();
    return rows.find((row) => {
      if (!isNewChatEmail(row.c)) return false;
      const subject = normaliseSubject(subjectOf(row));
      if (subject && wanted && subject !== wanted) return false;
      const who = [text(row.tc), text(row.n)].map((v) => v.trim().toLowerCase());
      return (!!recipient && who.includes(recipient)) || byContact(row);
    });
  }
  return rows.find((row) => codeInFamily(row.c, result.channel) && (sameNumber(row.tc, result.recipient) || byContact(row)));
}

// ---- a new row ---------------------------------------------------------------------------

const ID_ALPHABET = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';

function randomId(length: number): string {
  const bytes = new Uint8Array(length);
  globalThis.crypto.getRandomValues(bytes);
  let out = '';
  for (const b of bytes) out += ID_ALPHABET[b % ID_ALPHABET.length];
  return out;
}

/** A client-made conversation id: "gm-", "sig-", "rcs-" or "ch-" and 21 random letters and digits. */
export function newConversationId(family: string): string {
  const prefix = isNewChatEmail(family) ? 'gm-' : family === 'sig' ? 'sig-' : family === 'rcs' ? 'rcs-' : 'ch-';
  return prefix + randomId(21);
}

/** Stand-in sender address of a new e-mail thread when the organisation has neither mailbox nor name. */
export const PLACEHOLDER_MAILBOX = 'inbox@mail.quillmere.invalid';

export interface NewRowContext {
  channels: readonly ChannelRecord[];
  /** The organisation's name (`ORGNAME`). */
  orgName: string;
  /** The first inbox id of the groups map. */
  firstInbox: string;
  /** Unix seconds. */
  now: number;
  id?: string;
}

/** The row of a conversation the client starts, put first in the list until the platform names it. */
export function buildNewConversationRow(result: NewChatResult, ctx: NewRowContext): ConversationRow {
  const configured = ctx.channels.find((ch) => codeInFamily(ch?.c, result.channel) && !!text(ch?.c));
  const email = isNewChatEmail(result.channel);
  const subject = email ? result.subject : '';
  const row: ConversationRow = {
    id: ctx.id ?? newConversationId(result.channel),
    c: text(configured?.c) || result.channel,
    oc: text(configured?.oc) || ctx.orgName || (email ? PLACEHOLDER_MAILBOX : 'channel'),
    g: text(configured?.g) || ctx.firstInbox,
    tc: result.recipient,
    n: result.contactName || result.recipient,
    b: result.body || subject || (email ? 'New Email Thread' : 'New Conversation'),
    d: ctx.now,
    x: result.contactId,
    gr: [],
    ur: 0,
  };
  if (subject) Object.assign(row, { sub: subject, subject });
  if (result.contact?.avatar) row.p = result.contact.avatar;
  return row;
}
