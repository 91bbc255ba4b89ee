import { describe, expect, it } from 'vitest';
import {
  channelLabel,
  createRequestBody,
  currencySymbol,
  customerName,
  formError,
  paymentFrame,
  paymentLink,
  paymentMessage,
  previewLink,
  previewText,
  readIntegrationStatus,
  shortLink,
  validAmount,
} from './paymentRequest';

describe('payment request rules', () => {
  it.each([
    [0, null],
    ['', null],
    ['  ', null],
    ['abc', null],
    [-5, null],
    [undefined, null],
    ['12.5', 12.5],
    [50, 50],
  ])('amount %j reads as %j', (input, expected) => {
    expect(validAmount(input)).toBe(expected);
  });

  it.each([
    [{ amount: 0, description: 'Deposit', targetStage: 's5' }, 'Please enter a valid amount'],
    [{ amount: 'abc', description: 'Deposit', targetStage: 's5' }, 'Please enter a valid amount'],
    [{ amount: 40, description: '   ', targetStage: 's5' }, 'Please enter an item description'],
    [{ amount: 40, description: 'Deposit', targetStage: 's5' }, null],
  ])('form %j gives %j', (form, expected) => {
    expect(formError(form)).toBe(expected);
  });

  it.each([
    ['EUR', '€'],
    ['gbp', '£'],
    ['USD', '$'],
    ['JPY', '$'],
  ])('currency %s has symbol %s', (c, s) => expect(currencySymbol(c)).toBe(s));

  it('reads the integration status with its defaults, and an unreadable answer as not connected', () => {
    expect(readIntegrationStatus({ ok: true, integrations: { stripe: { connected: true, currency: 'eur', auto_update_stage: 's4' } } })).toEqual({
      connected: true,
      currency: 'EUR',
      autoUpdateStage: 's4',
    });
    expect(readIntegrationStatus({ ok: true, integrations: { stripe: { connected: 'yes' } } })).toEqual({ connected: false, currency: 'USD', autoUpdateStage: 's5' });
    expect(readIntegrationStatus(null).connected).toBe(false);
    expect(readIntegrationStatus({ ok: false, integrations: { stripe: { connected: true } } }).connected).toBe(false);
  });

  it.each([
    [{ n: 'Ann Lee' }, { n: 'Row name' }, 'Ann Lee'],
    [{ name: 'Bo' }, { n: 'Row name' }, 'Bo'],
    [null, { n: 'Row name' }, 'Row name'],
    [{}, {}, 'Customer'],
  ])('customer %j / row %j is named %s', (contact, row, expected) => {
    expect(customerName(contact, row)).toBe(expected);
  });

  it('writes the preview with two decimals, the description only when given, and the link', () => {
    expect(previewText('Ann', 'GBP', 50, 'Deposit', 'https://x/pay/p1')).toBe('Hi Ann, here is your secure link to pay £50.00 for Deposit: https://x/pay/p1');
    expect(previewText('Ann', 'USD', 12.5, ' ', 'L')).toBe('Hi Ann, here is your secure link to pay $12.50: L');
  });

  it('labels the channel with the code in capitals and the phone, else the conversation handle', () => {
    expect(channelLabel({ p: '+14155550100' }, { c: 'tw', tc: 'x' })).toBe('TW (+14155550100)');
    expect(channelLabel(null, { c: 'wa', tc: '4915112345' })).toBe('WA (4915112345)');
    expect(channelLabel(null, {})).toBe('SMS');
  });

  it('links the created payment by its short link, else by its id on the short-link host', () => {
    expect(paymentLink({ id: 'pay_1', shortlink: 'https://s.example/p/1' })).toBe('https://s.example/p/1');
    expect(paymentLink({ id: 'pay_1' })).toBe(shortLink('/pay/pay_1'));
    expect(previewLink(() => 0.5)).toBe(shortLink('/pay/pay_iiiiii'));
  });

  it('builds the create body from the contact and conversation (no expiration)', () => {
    const body = createRequestBody({ amount: '50', description: ' Deposit ', targetStage: 's4' }, 'USD', { _id: 'c9', n: 'Ann' }, { c: 'wa' }, 'chat1');
    expect(body).toEqual({
      amount: 50,
      currency: 'USD',
      description: 'Deposit',
      chat_id: 'chat1',
      contact_id: 'c9',
      contact_name: 'Ann',
      channel: 'wa',
      target_stage: 's4',
      target_tag: 'Paid Customer',
    });
    expect(createRequestBody({ amount: 1, description: 'x', targetStage: 's5' }, 'USD', null, {}, 'c').channel).toBe('sms');
  });

  it('stores the message under the payment id and sends the frame with the same text', () => {
    const payment = { id: 'pay_7', amount: 50, status: 'pending' };
    const m = paymentMessage(payment, 'Hi', 'u1', 'tw', 1000);
    expect(m).toMatchObject({ _id: 'pay_7', id: 'pay_7', ty: 'payment', b: 'Hi', d: 1000, s: 'u1', c: 'tw', status: 'delivered', payment });
    expect(paymentMessage({}, 'Hi', '', '', 1000)).toMatchObject({ _id: 'pay_1000000', s: 'user', c: 'sms' });
    expect(paymentFrame('chat1', payment, 'Hi', 'tw')).toEqual({ r: 'msg', cid: 'chat1', ty: 'payment', payment, b: 'Hi', c: 'tw' });
  });
});
