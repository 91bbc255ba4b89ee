// The payment request dialog against a faked platform: what it posts, and
// what it tells the agent and the page.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { byTestId, inputOf, mountComponent, notified, settle, unmountAll } from '../../tests/unit/mountComponent';
import PaymentRequestModal from './PaymentRequestModal.vue';

const CONNECTED = { ok: true, integrations: { stripe: { connected: true, currency: 'GBP', auto_update_stage: 's4' } } };
const CREATED = { ok: true, payment: { id: 'pay_abc', amount: 50, currency: 'GBP', status: 'pending', shortlink: 'https://s.example/p/abc' } };

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

async function open(routes: Record<string, unknown>) {
  const net = fakeFetch({ '/proc/integrations?a=get': CONNECTED, ...routes } as Parameters<typeof fakeFetch>[0]);
  const sent: Array<[unknown, string]> = [];
  const closed: boolean[] = [];
  mountComponent(PaymentRequestModal, pinia, {
    modelValue: true,
    contact: { id: 'k1', n: 'Ann Lee', p: '+14155550100' },
    chat: { id: 'c1', c: 'tw', tc: '14155550100' },
    chatId: 'c1',
    'onSend-payment-request': (p: unknown, text: string) => sent.push([p, text]),
    'onUpdate:modelValue': (v: boolean) => closed.push(v),
  });
  await settle();
  return { net, sent, closed };
}

async function setAmount(value: string): Promise<void> {
  const input = inputOf('payment-amount');
  input.value = value;
  input.dispatchEvent(new Event('input'));
  await settle();
}

describe('PaymentRequestModal', () => {
  it('takes the currency and stage from the integration, and sends the created payment with its own link', async () => {
    const { net, sent, closed } = await open({ 'a=create_payment_request': CREATED });
    expect(byTestId('payment-not-connected')).toBeNull();
    byTestId('payment-quick-50')!.click();
    await settle();
    expect(byTestId('payment-preview')!.textContent).toMatch(/^Hi Ann Lee, here is your secure link to pay £50\.00 for Consultation Deposit: .*\/pay\/pay_[0-9a-z]{6}$/);
    byTestId('payment-send')!.click();
    await settle();
    const posts = net.callsTo('a=create_payment_request');
    expect(posts).toHaveLength(1);
    expect(JSON.parse(String(posts[0].init.body))).toEqual({
      amount: 50,
      currency: 'GBP',
      description: 'Consultation Deposit',
      chat_id: 'c1',
      contact_id: 'k1',
      contact_name: 'Ann Lee',
      channel: 'tw',
      target_stage: 's4',
      target_tag: 'Paid Customer',
    });
    expect(sent).toEqual([[CREATED.payment, 'Hi Ann Lee, here is your secure link to pay £50.00 for Consultation Deposit: https://s.example/p/abc']]);
    expect(closed).toEqual([false]);
    expect(notified.map((n) => n.message)).toContain('Payment request for £50 sent!');
  });

  it.each([
    ['0', 'Please enter a valid amount'],
    ['', 'Please enter a valid amount'],
    ['-3', 'Please enter a valid amount'],
  ])('an amount of %j is refused before anything is posted', async (amount, message) => {
    const { net, sent } = await open({ 'a=create_payment_request': CREATED });
    await setAmount(amount);
    byTestId('payment-send')!.click();
    await settle();
    expect(net.callsTo('a=create_payment_request')).toHaveLength(0);
    expect(sent).toEqual([]);
    expect(notified.map((n) => n.message)).toEqual([message]);
  });

  it.each([
    ['a refusal with its error', { ok: false, err: 'Card payments are paused' }, 'Card payments are paused'],
    ['a refusal without one', { ok: false }, 'Failed to generate payment request'],
    ['an answer without a payment', { ok: true }, 'Failed to generate payment request'],
    ['a network failure', new TypeError('offline'), 'Network error sending payment request'],
  ])('%s keeps the dialog open and says so', async (_name, answer, message) => {
    const { sent, closed } = await open({ 'a=create_payment_request': answer });
    byTestId('payment-send')!.click();
    await settle();
    expect(sent).toEqual([]);
    expect(closed).toEqual([]);
    expect(notified.map((n) => n.message)).toEqual([message]);
  });

  it('posts one request however often the button is pressed while it runs', async () => {
    const { sent } = await open({ 'a=create_payment_request': CREATED });
    // The platform answers only once the test lets it.
    const fake = globalThis.fetch;
    let release: () => void = () => undefined;
    const gate = new Promise<void>((r) => (release = r));
    const posted: string[] = [];
    vi.stubGlobal('fetch', async (input: RequestInfo | URL, init?: RequestInit) => {
      posted.push(String(input));
      await gate;
      return fake(input, init);
    });
    byTestId('payment-send')!.click();
    byTestId('payment-send')!.click();
    await settle();
    byTestId('payment-send')!.click();
    release();
    await settle();
    expect(posted.filter((u) => u.includes('a=create_payment_request'))).toHaveLength(1);
    expect(sent).toHaveLength(1);
  });

  it('shows the not-connected panel when the status cannot be read', async () => {
    await open({ '/proc/integrations?a=get': new TypeError('offline') });
    expect(byTestId('payment-not-connected')!.textContent).toContain('Stripe is not yet connected');
  });
});
