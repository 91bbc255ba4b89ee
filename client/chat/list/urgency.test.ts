import { describe, expect, test } from 'vitest';
import type { ConversationRow } from '../types';
import { classifierText, classifyRow, classifyText, mergeUrgency, NEUTRAL, urgencyRank } from './urgency';

describe('classifier', () => {
  test.each<[string, string, string, string]>([
    // text, label, urgency, reason
    ['I want a REFUND immediately', 'Urgent Escalation', 'urgent', 'High priority detected (keyword: "REFUND immediately")'],
    ['the checkout is not\n  working', 'Urgent Escalation', 'urgent', 'High priority detected (keyword: "not\n  working")'],
    ['Ready to buy, but it is broken', 'Urgent Escalation', 'urgent', 'High priority detected (keyword: "broken")'],
    ['Please send a quote', 'Hot Lead', 'high', 'Purchase intent signal (keyword: "quote")'],
    ["You're the best!", 'Delighted', 'normal', 'Positive customer feedback ("You\'re the best")'],
    ['Great job, thank you so much', 'Delighted', 'normal', 'Positive customer feedback ("thank you so much")'],
  ])('%j → %s', (input, label, urgency, reason) => {
    expect(classifyText(input)).toMatchObject({ urgencyLabel: label, urgency, urgencyReason: reason });
  });

  test.each([
    'Can I download the catalogue?', // "down" inside a word
    'There is an issue with sizes', // "sue" inside a word
    'The demonstration was nice', // "demo" inside a word
    'Where is my parcel?',
    '',
  ])('%j is a standard inquiry', (input) => {
    expect(classifyText(input)).toEqual(NEUTRAL);
  });
});

describe('text classified', () => {
  test.each<[string, Partial<ConversationRow>, string]>([
    ['the preview', { b: 'hello' }, 'hello'],
    ['last_message when there is no preview', { last_message: 'from last' }, 'from last'],
    ['the transcript alone for a voice note', { b: 'Audio Note', tr: 'my order is broken' }, 'my order is broken'],
    ['the transcript alone for an audio file URL', { b: 'https://x.test/v/1.m4a?sig=1', transcript: 'call me' }, 'call me'],
    ['preview and transcript', { b: 'see note', tr: 'refund please' }, 'see note refund please'],
    ['a transcript already in the preview is not repeated', { b: 'text: refund please', tr: 'refund please' }, 'text: refund please'],
  ])('%s', (_n, row, expected) => {
    expect(classifierText(row)).toBe(expected);
  });
});

describe('merging into a row', () => {
  test('urgency only rises; sentiment and hot lead keep what the row had; label follows the new result', () => {
    const row: ConversationRow = { b: 'This is unacceptable' };
    classifyRow(row);
    expect(row).toMatchObject({ urgency: 'urgent', sentiment: 'frustrated', urgencyLabel: 'Urgent Escalation' });
    row.b = 'thanks, awesome';
    classifyRow(row);
    expect(row).toMatchObject({ urgency: 'urgent', sentiment: 'frustrated', urgencyLabel: 'Delighted', urgencyColor: 'positive' });
  });
  test('high beats normal, urgent beats high', () => {
    const row: ConversationRow = { urgency: 'high' };
    mergeUrgency(row, NEUTRAL);
    expect(row.urgency).toBe('high');
    mergeUrgency(row, classifyText('outage'));
    expect(row.urgency).toBe('urgent');
  });
});

test.each<[string, Partial<ConversationRow> | null, number]>([
  ['urgent', { urgency: 'urgent' }, 100],
  ['hot lead', { isHotLead: true }, 80],
  ['high', { urgency: 'high' }, 80],
  ['frustrated', { sentiment: 'frustrated' }, 60],
  ['delighted', { urgencyLabel: 'Delighted' }, 20],
  ['any other row', {}, 10],
  ['no row', null, 0],
])('rank of %s is %i', (_n, row, rank) => {
  expect(urgencyRank(row)).toBe(rank);
});
