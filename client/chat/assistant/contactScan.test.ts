import { describe, expect, it } from 'vitest';
import type { ConversationRow, MessageRecord } from '../types';
import { answerHasFields, applyToRow, findingsSummary, hasFindings, knownContact, matchPercent, scanThread, withApplied } from './contactScan';

const inbound = (b: string, d: number): MessageRecord => ({ id: `m${d}`, b, d, s: '' });
const outbound = (b: string, d: number): MessageRecord => ({ id: `m${d}`, b, d, s: 'u1' });
const SMS_ROW: ConversationRow = { id: 'c1', c: 'tw', n: '+1 415-555-0199', tc: '14155550199' };

describe('the scan of a conversation', () => {
  it.each<[string, MessageRecord[], ConversationRow, Record<string, unknown>]>([
    [
      'a first and last name and a company ending in Dental',
      [inbound('Hi, this is Maria Lopez from Bright Smile Dental, do you have openings?', 1)],
      SMS_ROW,
      { first_name: 'Maria', last_name: 'Lopez', company: 'Bright Smile Dental', confidence: 0.92 },
    ],
    [
      "the customer's own number and a known name are no news; a new e-mail is",
      [inbound('I am Carl. Reach me at 415 555 0199 or carl@shop.test', 1)],
      { ...SMS_ROW, n: 'Carl Jensen' },
      { email: 'carl@shop.test', confidence: 0.87 },
    ],
    [
      'only the three newest customer messages are read, and never the agent',
      [inbound('my email is old@x.test', 1), inbound('ok', 2), inbound('thanks', 3), outbound('you can write to agent@x.test', 4), inbound('see you', 5)],
      SMS_ROW,
      {},
    ],
    [
      'the newest of them comes first',
      [inbound('write to first@x.test', 1), inbound('no, to second@x.test', 2)],
      SMS_ROW,
      { email: 'second@x.test', confidence: 0.87 },
    ],
    [
      'an e-mail conversation knows the address it comes from',
      [inbound('Please reply to ana@corp.test, my budget is $4,000', 1)],
      { id: 'c2', c: 'gm', n: 'ana@corp.test', tc: 'ana@corp.test' },
      { budget: '$4,000', confidence: 0.87 },
    ],
  ])('%s', (_, messages, row, expected) => {
    expect(scanThread(messages, knownContact(row))).toEqual(expected);
  });

  it('prefers the contact record over the row, and ignores a row name that is only a number', () => {
    expect(knownContact(SMS_ROW)).toEqual({ p: '14155550199' });
    expect(knownContact(SMS_ROW, { n: '+14155550199', p: '+14155550199' })).toEqual({ p: '+14155550199' });
    expect(knownContact(SMS_ROW, { f: 'Ana', l: 'Ruiz', e: 'a@x.test', p: '+14155550100', o: 'Acme Co' })).toEqual({ f: 'Ana', l: 'Ruiz', e: 'a@x.test', p: '+14155550100', o: 'Acme Co' });
  });
});

describe('the banner text', () => {
  it.each<[unknown, number]>([
    [0.92, 92],
    [0.875, 88],
    [1, 100],
    [87, 87],
    [undefined, 92],
    ['0.5', 92],
  ])('confidence %s reads %s%%', (c, pct) => expect(matchPercent(c)).toBe(pct));

  it.each<[Record<string, unknown>, string]>([
    [{ first_name: 'Maria', last_name: 'Lopez', company: 'Bright Smile Dental', email: 'm@x.test', phone: '4155550101' }, 'Maria Lopez • m@x.test • 4155550101'],
    [{ company: 'Harbor Logistics', budget: '15k' }, 'Harbor Logistics • Budget: 15k'],
    [{ name: 'Vir Oviz', job_title: 'Owner' }, 'Vir Oviz • Owner'],
    [{ confidence: 0.9 }, ''],
  ])('%j → %s', (e, summary) => expect(findingsSummary(e)).toBe(summary));

  it('counts only real findings', () => {
    expect(hasFindings({ confidence: 0.9 })).toBe(false);
    expect(hasFindings({ email: ' ' })).toBe(false);
    expect(hasFindings({ phone: '4155550101' })).toBe(true);
    expect(hasFindings(null)).toBe(false);
  });
});

describe('the assistant extraction answer', () => {
  it.each<[unknown, boolean]>([
    [{ email: 'a@x.test', confidence: 0.9 }, true],
    [{ entities: { company: 'Acme Co' } }, true],
    [{ fields: { zip: '94103' } }, true],
    [{ executive_brief: 'Wants a quote' }, true],
    [{ confidence: 0 }, false],
    [{ entities: [] }, false],
    ['text', false],
    [null, false],
  ])('%j names fields: %s', (answer, has) => expect(answerHasFields(answer)).toBe(has));
});

describe('applied details', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>, Record<string, unknown>]>([
    ['e-mail, phone and both names', { e: 'm@x.test', email: 'm@x.test', p: '+14155550101', f: 'Maria', first_name: 'Maria', l: 'Lopez' }, {}, { e: 'm@x.test', p: '+14155550101', n: 'Maria Lopez' }],
    ['a last name joins the known first name', { l: 'Lopez', last_name: 'Lopez' }, { n: 'Maria' }, { n: 'Maria Lopez' }],
    ['a company alone leaves the row as it was', { o: 'Acme Co', company: 'Acme Co' }, {}, {}],
  ])('%s', (_, applied, known, rowChange) => {
    const row: ConversationRow = { id: 'c1', n: '+1 415-555-0199', tc: '14155550199' };
    applyToRow(row, applied, known);
    expect(row).toEqual({ id: 'c1', n: '+1 415-555-0199', tc: '14155550199', ...rowChange });
  });

  it('after applying, the same details are no longer news', () => {
    const messages = [inbound('this is Maria Lopez from Bright Smile Dental, maria@bsd.test', 1)];
    const known = knownContact(SMS_ROW);
    const found = scanThread(messages, known);
    expect(hasFindings(found)).toBe(true);
    const applied = { f: 'Maria', l: 'Lopez', o: 'Bright Smile Dental', e: 'maria@bsd.test' };
    expect(scanThread(messages, withApplied(known, applied))).toEqual({});
  });
});
