import { describe, expect, it } from 'vitest';
import type { MessageRecord } from '../types';
import { markPaymentPaid, paymentMethodName, readPayment } from './payment';

const link = (path: string) => `https://app.example${path}`;

describe('reading a payment request', () => {
  const cases: Array<[string, MessageRecord, Partial<ReturnType<typeof readPayment>>]> = [
    ['defaults', { ty: 'payment' }, { id: 'pay_temp', formatted: '$0.00', description: 'Payment Request', status: 'pending', link: 'https://app.example/pay/pay_temp' }],
    ['euro', { payment: { id: 'p1', amount: 12.5, currency: 'eur' } }, { formatted: '€12.50', currency: 'EUR' }],
    ['pound', { payment: { amount: '7', currency: 'GBP' } }, { formatted: '£7.00' }],
    ['other currencies use $', { payment: { amount: 3, currency: 'CAD' } }, { formatted: '$3.00' }],
    ['`p` and the message fields', { p: { amount: 1 }, pid: 'pay_9', desc: 'Deposit' }, { id: 'pay_9', description: 'Deposit', link: 'https://app.example/pay/pay_9' }],
    ['own short link and status', { payment: { id: 'x', shortlink: 'https://s.example/x', status: 'refunded' } }, { link: 'https://s.example/x', status: 'refunded' }],
    ['unknown status is pending', { payment: { status: 'weird' } }, { status: 'pending' }],
  ];
  it.each(cases)('%s', (_name, m, expected) => {
    expect(readPayment(m, link)).toMatchObject(expected);
  });

  it.each([['card', 'Credit Card (•••• 4242)'], ['google_pay', 'Google Pay'], ['apple_pay', 'Apple Pay'], ['', 'Apple Pay']])(
    'method %j reads %s',
    (method, name) => expect(paymentMethodName(method)).toBe(name),
  );
});

describe('marking a payment paid', () => {
  const answering = (body: string, status = 200) => (async () => new Response(body, { status })) as unknown as typeof fetch;
  it.each([
    ['ok answer', answering('{"ok":true}'), 'confirmed'],
    ['ok false', answering('{"ok":false,"err":"no"}'), 'refused'],
    ['server error page', answering('<html>oops</html>', 500), 'refused'],
    ['network failure', (async () => { throw new TypeError('Failed to fetch'); }) as unknown as typeof fetch, 'unreachable'],
  ])('%s → %s', async (_name, fetchFn, outcome) => {
    expect(await markPaymentPaid(fetchFn, 'pay_1')).toBe(outcome);
  });

  it('posts the id with the Apple Pay method', async () => {
    let sent: RequestInit | undefined;
    let url = '';
    await markPaymentPaid((async (u: string, init: RequestInit) => ((url = u), (sent = init), new Response('{"ok":true}'))) as unknown as typeof fetch, 'pay_7');
    expect(url).toBe('/proc/integrations?a=simulate_payment');
    expect(JSON.parse(String(sent?.body))).toEqual({ id: 'pay_7', method: 'apple_pay' });
  });
});
