import { describe, expect, it } from 'vitest';
import type { ConversationRow } from '../types';
import {
  buildNewConversationRow,
  enabledFamilies,
  findExistingConversation,
  newChatFamily,
  newConversationId,
  recipientFor,
  sameNumber,
  validateNewChat,
  type NewChatResult,
} from './newChat';

const result = (patch: Partial<NewChatResult>): NewChatResult => ({
  channel: 'tw',
  recipient: '',
  email: '',
  phone: '',
  subject: '',
  body: 'Hello',
  contactId: '',
  contactName: '',
  contact: null,
  ...patch,
});

describe('channels of the dialog', () => {
  it.each([
    ['tw', 'tw'], ['TX', 'tw'], ['sms', 'tw'], ['mms', 'tw'], ['cd', 'tw'], ['bw', 'tw'],
    ['rbm', 'rcs'], ['wa', 'whatsapp'], ['signal', 'sig'], ['outlook', 'gm'], ['e', 'gm'], ['twitter', 't'], ['x', 't'],
    ['fb', 'tw'], ['', 'tw'], [undefined, 'tw'],
  ])('%j defaults to %s', (code, family) => expect(newChatFamily(code)).toBe(family));

  it.each([
    [[], ['gm', 'tw']],
    [[{ c: 'tx' }, { c: 'wa' }, { t: 'signal' }], ['sig', 'tw', 'whatsapp']],
    [[{ c: 'o' }, { c: 'mms' }, { c: 'fb' }], []], // none of them offers a choice
    [[{ c: 'rbm' }, { c: 'gmail' }, { c: 'x' }], ['gm', 'rcs', 't']],
  ])('configured %j enable %j', (channels, families) => expect([...enabledFamilies(channels)].sort()).toEqual(families));
});

describe('validation', () => {
  it.each([
    [{ channel: 'tw', recipient: '415 555 010', body: 'x' }, { recipient: 'Phone number must contain at least 10 numeric digits.' }],
    [{ channel: 'tw', recipient: '(415) 555-0100', body: 'x' }, {}],
    [{ channel: 'whatsapp', recipient: '+44 20 7946 0958', body: '' }, { body: 'Message body is required.' }],
    [{ channel: 'gm', recipient: 'ann@example', subject: '', body: 'x' }, { recipient: 'Please enter a valid email address.', subject: 'Subject is required for email threads.' }],
    [{ channel: 'outlook', recipient: ' ann@example.com ', subject: 'Order', body: 'x' }, {}],
  ])('%j → %j', (form, errors) => {
    expect(validateNewChat({ subject: '', ...form })).toEqual(errors);
  });
});

describe('reusing a conversation', () => {
  const rows: ConversationRow[] = [
    { id: 'sms-us', c: 'tw', tc: '+1 (415) 555-0100' },
    { id: 'sms-no1', c: 'sms', tc: '4155550111' },
    { id: 'wa-1', c: 'whatsapp', tc: '+4915112345678' },
    { id: 'rcs-1', c: 'rbm', tc: '4155550122' },
    { id: 'no-code', tc: '4155550133' },
    { id: 'mail-1', c: 'gm', tc: 'ann@example.com', sub: 'Re: Order 42' },
    { id: 'mail-2', c: 'e', tc: 'bob@example.com', sub: '', x: 'contact-bob' },
  ];
  it.each([
    ['tw', '4155550100', 'sms-us'], // without the leading 1
    ['tw', '+14155550100', 'sms-us'],
    ['tw', '1 415 555 0111', 'sms-no1'], // the leading 1 on the new side
    ['tw', '415555010', undefined],
    ['tw', '4155550133', 'no-code'], // a row without a code counts as SMS
    ['whatsapp', '4915112345678', 'wa-1'],
    ['sig', '4915112345678', undefined], // another family
    ['rcs', '4155550122', 'rcs-1'],
    ['tw', '4155550122', undefined],
  ])('%s to %s reuses %s', (channel, recipient, id) => {
    expect(findExistingConversation(rows, result({ channel: channel as never, recipient }))?.id).toBe(id);
  });

  it.each([
    [{ recipient: 'ANN@example.com', subject: 'order 42' }, 'mail-1'],
    [{ recipient: 'ann@example.com', subject: 'Other matter' }, undefined],
    [{ recipient: 'ann@example.com', subject: '' }, 'mail-1'], // an empty subject matches any
    [{ recipient: 'someone@else.test', subject: 'Hi', contactId: 'contact-bob' }, 'mail-2'],
  ])('e-mail %j reuses %s', (patch, id) => {
    expect(findExistingConversation(rows, result({ channel: 'gm', ...patch }))?.id).toBe(id);
  });

  it.each([
    ['4155550100', '14155550100', true],
    ['14155550100', '4155550100', true],
    ['4155550100', '4155550100', true],
    ['24155550100', '4155550100', false], // only a leading 1 is a country code here
    ['155550100', '1155550100', false], // 9 digits: no leading 1 is added
    ['', '', false],
  ])('%s and %s are the same number: %s', (a, b, same) => expect(sameNumber(a, b)).toBe(same));
});

describe('a new conversation row', () => {
  it.each([
    ['gm', /^gm-[A-Za-z0-9]{21}$/],
    ['sig', /^sig-[A-Za-z0-9]{21}$/],
    ['rcs', /^rcs-[A-Za-z0-9]{21}$/],
    ['tw', /^ch-[A-Za-z0-9]{21}$/],
    ['whatsapp', /^ch-[A-Za-z0-9]{21}$/],
  ])('%s ids look like %s', (family, pattern) => expect(newConversationId(family)).toMatch(pattern));

  it('takes code, handle and inbox from the first configured channel of the family', () => {
    const row = buildNewConversationRow(result({ channel: 'tw', recipient: '4155550100', contactName: 'Olivia', contactId: 'c1' }), {
      channels: [{ c: 'wa', oc: 'wa-line' }, { c: 'tx', oc: '+15550001', g: 'inbox-2' }, { c: 'tw', oc: '+15550002' }],
      orgName: 'Harbour',
      firstInbox: 'inbox-1',
      now: 1000,
      id: 'ch-x',
    });
    expect(row).toEqual({ id: 'ch-x', c: 'tx', oc: '+15550001', g: 'inbox-2', tc: '4155550100', n: 'Olivia', b: 'Hello', d: 1000, x: 'c1', gr: [], ur: 0 });
  });

  it.each([
    [{ channel: 'gm' as const, subject: 'Quote', body: '' }, 'Harbour', { c: 'gm', oc: 'Harbour', b: 'Quote', sub: 'Quote' }],
    [{ channel: 'gm' as const, subject: '', body: '' }, '', { oc: 'inbox@mail.quillmere.invalid', b: 'New Email Thread' }],
    [{ channel: 'sig' as const, body: '' }, '', { c: 'sig', oc: 'channel', b: 'New Conversation' }],
  ])('falls back for %j (organisation %j)', (patch, orgName, expected) => {
    const row = buildNewConversationRow(result({ recipient: 'r', ...patch }), { channels: [], orgName, firstInbox: 'inbox-1', now: 1 });
    expect(row).toMatchObject({ ...expected, g: 'inbox-1', n: 'r' });
  });

  it.each([
    ['gm', { name: 'Ann', phone: '415', email: 'ann@x.test' }, 'ann@x.test'],
    ['tw', { name: 'Ann', phone: '415', email: 'ann@x.test' }, '415'],
    ['tw', { name: 'Ann', phone: '', email: 'ann@x.test' }, 'ann@x.test'],
    ['gm', { name: 'Ann', phone: '', email: '' }, 'Ann'],
  ])('a %s recipient from %j is %s', (family, c, recipient) => {
    expect(recipientFor({ id: '1', avatar: '', ...c }, family)).toBe(recipient);
  });
});
