// Payment requests (text-to-pay): the integration's status, the customer's
// message, the create request and what the page stores and sends once the
// platform made the payment. Plain functions; the dialog only wires them.

import { API_BASE_URL } from '../../core/api';
import type { ConversationRow, MessageRecord } from '../types';

export interface IntegrationStatus {
  connected: boolean;
  currency: string;
  /** Pipeline stage the lead moves to once paid. */
  autoUpdateStage: string;
}

export interface PaymentRecord {
  id?: string;
  amount?: number;
  currency?: string;
  description?: string;
  status?: string;
  payment_method?: string;
  paid_at?: number;
  shortlink?: string;
  [field: string]: unknown;
}

export type Contact = Record<string, unknown> | null | undefined;

const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export const QUICK_AMOUNTS = [25, 50, 100, 250, 500] as const;
export const EXPIRATIONS = [
  { value: '24h', label: '24 Hours' },
  { value: '72h', label: '3 Days (72 Hours)' },
  { value: '7d', label: '7 Days' },
  { value: 'never', label: 'No Expiration' },
] as const;
export const TARGET_STAGES = [
  { value: 's5', label: 's5: Closed Won 🏆' },
  { value: 's4', label: 's4: Proposal Sent' },
  { value: 's3', label: 's3: Meeting Scheduled' },
  { value: 'none', label: 'Do not update stage' },
] as const;

/** A link on the platform's short-link host (the live origin). */
export function shortLink(path: string, base: string = API_BASE_URL): string {
  return `${base.replace(/\/+$/, '')}${path}`;
}

/** The status from "/proc/integrations?a=get"; anything unreadable is "not connected". */
export function readIntegrationStatus(answer: unknown): IntegrationStatus {
  const stripe = isRecord(answer) && isRecord(answer.integrations) && isRecord(answer.integrations.stripe) ? answer.integrations.stripe : {};
  return {
    connected: isRecord(answer) && answer.ok !== false && stripe.connected === true,
    currency: (str(stripe.currency) || 'USD').toUpperCase(),
    autoUpdateStage: str(stripe.auto_update_stage) || 's5',
  };
}

export function currencySymbol(currency: string): string {
  const c = currency.toUpperCase();
  return c === 'EUR' ? '€' : c === 'GBP' ? '£' : '$';
}

/** The amount typed, or null when it is missing, not a number or not above 0. */
export function validAmount(value: unknown): number | null {
  if (value === null || value === undefined || (typeof value === 'string' && !value.trim())) return null;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** The customer as the message names them. */
export function customerName(contact: Contact, chat: ConversationRow | null | undefined): string {
  return str(contact?.n) || str(contact?.name) || str(chat?.n) || 'Customer';
}

/** "SMS (+14155550100)": the channel code in capitals and the customer's number or handle. */
export function channelLabel(contact: Contact, chat: ConversationRow | null | undefined): string {
  const code = (str(chat?.c) || 'sms').toUpperCase();
  const handle = str(contact?.p) || str(contact?.phone) || str(chat?.tc);
  return handle ? `${code} (${handle})` : code;
}

/** A stand-in link for the preview before the platform made the payment. */
export function previewLink(random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 6; i++) tail += Math.floor(random() * 36).toString(36);
  return shortLink(`/pay/pay_${tail}`);
}

/** The created payment's own link: its short link, else "/pay/" + its id on the short-link host. */
export function paymentLink(payment: PaymentRecord): string {
  return str(payment.shortlink) || shortLink(`/pay/${str(payment.id)}`);
}

export function previewText(name: string, currency: string, amount: number, description: string, link: string): string {
  const what = description.trim() ? ` for ${description.trim()}` : '';
  return `Hi ${name}, here is your secure link to pay ${currencySymbol(currency)}${amount.toFixed(2)}${what}: ${link}`;
}

export interface PaymentForm {
  amount: unknown;
  description: string;
  targetStage: string;
}

/** The first thing wrong with the form, or null. */
export function formError(form: PaymentForm): string | null {
  if (validAmount(form.amount) === null) return 'Please enter a valid amount';
  if (!form.description.trim()) return 'Please enter an item description';
  return null;
}

/** The JSON body of "/proc/integrations?a=create_payment_request" (the expiration is not sent). */
export function createRequestBody(form: PaymentForm, currency: string, contact: Contact, chat: ConversationRow | null | undefined, chatId: string) {
  return {
    amount: validAmount(form.amount) ?? 0,
    currency,
    description: form.description.trim(),
    chat_id: chatId,
    contact_id: str(contact?.id) || str(contact?._id),
    contact_name: customerName(contact, chat),
    channel: str(chat?.c) || 'sms',
    target_stage: form.targetStage,
    target_tag: 'Paid Customer',
  };
}

/** The payment message the page keeps in the thread. */
export function paymentMessage(payment: PaymentRecord, text: string, userId: string, channel: string, nowSec: number): MessageRecord {
  return {
    _id: str(payment.id) || `pay_${nowSec * 1000}`,
    id: str(payment.id) || `pay_${nowSec * 1000}`,
    ty: 'payment',
    b: text,
    payment: { ...payment },
    d: nowSec,
    s: userId || 'user',
    c: channel || 'sms',
    status: 'delivered',
    st: 'delivered',
  };
}

/** The socket frame that tells the platform about the request. */
export function paymentFrame(chatId: string, payment: PaymentRecord, text: string, channel: string): Record<string, unknown> {
  return { r: 'msg', cid: chatId, ty: 'payment', payment, b: text, c: channel || 'sms' };
}
