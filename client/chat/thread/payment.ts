// Payment request cards: reading the request from a message, and confirming payment.

import type { MessageRecord } from '../types';
import { text } from './model';

export type PaymentStatus = 'pending' | 'paid' | 'cancelled' | 'refunded';

export interface PaymentView {
  id: string;
  amount: number;
  currency: string;
  /** The amount with its currency symbol and two decimals ("€12.50"). */
  formatted: string;
  description: string;
  status: PaymentStatus;
  method: string;
  /** Unix seconds, when paid. */
  paidAt?: number;
  /** The link the customer pays through. */
  link: string;
}

const SYMBOLS: Record<string, string> = { EUR: '€', GBP: '£' };
const STATUSES = new Set<PaymentStatus>(['pending', 'paid', 'cancelled', 'refunded']);
const METHODS: Record<string, string> = {
  card: 'Credit Card (•••• 4242)',
  apple_pay: 'Apple Pay',
  google_pay: 'Google Pay',
};

export const isPaymentMessage = (m: MessageRecord): boolean => m.ty === 'payment' || !!m.payment;

export function formatAmount(amount: number, currency: string): string {
  return `${SYMBOLS[currency.toUpperCase()] ?? '$'}${(Number.isFinite(amount) ? amount : 0).toFixed(2)}`;
}

/** How the payment method is named on a paid card. */
export const paymentMethodName = (method: string): string => METHODS[method] ?? 'Apple Pay';

/**
 * The request a message carries (`payment`, else `p`), with its defaults.
 * `shortLink` makes the link of a request without its own.
 */
export function readPayment(m: MessageRecord, shortLink: (path: string) => string): PaymentView {
  const raw = (m.payment && typeof m.payment === 'object' ? m.payment : m.p && typeof m.p === 'object' ? m.p : {}) as Record<string, unknown>;
  const id = text(raw.id) || text(m.pid) || 'pay_temp';
  const currency = (text(raw.currency) || 'USD').toUpperCase();
  const amount = Number(raw.amount);
  const status = text(raw.status) as PaymentStatus;
  const paidAt = Number(raw.paid_at);
  return {
    id,
    amount: Number.isFinite(amount) ? amount : 0,
    currency,
    formatted: formatAmount(amount, currency),
    description: text(raw.description) || text(m.desc) || 'Payment Request',
    status: STATUSES.has(status) ? status : 'pending',
    method: text(raw.payment_method),
    paidAt: Number.isFinite(paidAt) && paidAt > 0 ? paidAt : undefined,
    link: text(raw.shortlink) || shortLink(`/pay/${id}`),
  };
}

export type MarkPaidOutcome = 'confirmed' | 'unreachable' | 'refused';

/**
 * Asks the platform to mark a request paid: "confirmed" when it says `ok`,
 * "unreachable" when the request fails at the network level (the card is
 * shown paid all the same), "refused" for any other answer.
 */
export async function markPaymentPaid(fetchFn: typeof fetch, id: string): Promise<MarkPaidOutcome> {
  let res: Response;
  try {
    res = await fetchFn('/proc/integrations?a=simulate_payment', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ id, method: 'apple_pay' }),
    });
  } catch {
    return 'unreachable';
  }
  try {
    const answer = (await res.json()) as { ok?: unknown };
    return answer && answer.ok ? 'confirmed' : 'refused';
  } catch {
    return 'refused';
  }
}
