import { describe, expect, it } from 'vitest';
import type { MessageRecord } from '../../types';
import { emailChatContext, emailReplyOf, isEmailConversation, lastInboundEmail, readTriage, tldrOf } from './copilot';

describe('e-mail copilot', () => {
  it.each([
    ['gm', true], ['G', true], ['gmail', true], ['e', true], ['email', true], ['o', false], ['tw', false], ['', false], [undefined, false],
  ])('code %s has the copilot: %s', (code, expected) => {
    expect(isEmailConversation(code)).toBe(expected);
  });

  it.each([
    [{ category: 'Billing', urgency: 'High', is_phishing_risk: true }, { category: 'Billing', urgency: 'High', phishing: true }],
    [{ category: ' ', is_phishing_risk: 'false' }, { category: 'General', urgency: 'Normal', phishing: false }],
    [null, { category: 'General', urgency: 'Normal', phishing: false }],
    ['Billing', { category: 'General', urgency: 'Normal', phishing: false }],
  ])('triage %j reads as %j', (answer, expected) => {
    expect(readTriage(answer)).toEqual(expected);
  });

  it.each([
    [tldrOf, { tldr: 'T', summary: 'S' }, 'T'],
    [tldrOf, { summary: ' S ' }, 'S'],
    [tldrOf, { text: 'X' }, 'X'],
    [tldrOf, {}, ''],
    [emailReplyOf, { reply: 'Dear Ana' }, 'Dear Ana'],
    [emailReplyOf, { text: 'Dear Bo' }, 'Dear Bo'],
    [emailReplyOf, 'Dear Cy', 'Dear Cy'],
    [emailReplyOf, { summary: 'no' }, ''],
  ] as const)('%o reads %j as "%s"', (read, answer, expected) => {
    expect(read(answer)).toBe(expected);
  });

  it("triages the customer's newest e-mail with its subject, never our reply or a bubble still sending", () => {
    const messages: MessageRecord[] = [
      { id: '1', b: 'Old question', sub: 'Invoice 12' },
      { id: '2', b: 'Is the invoice wrong?', subject: 'Re: Invoice 12' },
      { id: '3', b: 'Let me check', s: 'u1' },
      { id: 'tmp-x', b: 'sending' },
    ];
    expect(lastInboundEmail(messages, 'org')).toEqual({ id: '2', body: 'Is the invoice wrong?', subject: 'Re: Invoice 12' });
    expect(lastInboundEmail([{ id: '3', b: 'Hi', s: 'u1' }], 'org')).toBeNull();
  });

  it('sends the last 10 messages with roles, senders, effective texts and subjects', () => {
    const messages: MessageRecord[] = Array.from({ length: 12 }, (_, i) => ({ id: String(i), b: `m${i}`, s: i % 2 ? 'u1' : '', ...(i === 11 ? { sub: 'Re: Quote' } : {}) }));
    messages[2] = { id: '2', b: '', tr: 'voice words' };
    const ctx = emailChatContext(messages, 'org');
    expect(ctx).toHaveLength(10);
    expect(ctx[0]).toEqual({ role: 'user', sender: 'Customer', body: '[Audio Transcript]: voice words', channel: 'email' });
    expect(ctx[9]).toEqual({ role: 'assistant', sender: 'Agent', body: 'm11', channel: 'email', subject: 'Re: Quote' });
  });
});
