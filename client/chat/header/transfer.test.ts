import { describe, expect, it } from 'vitest';
import { fallbackNote, handoffHistory, renameHeading, teammateOptions, transferredVisibility } from './transfer';
import type { MessageRecord } from '../types';

const groups = {
  inboxA: { t: 'g', n: 'Main' },
  inboxB: { t: 'g', n: 'Sales' },
  u1: { t: 'u', n: 'Ada Lindqvist' },
  u2: { t: 'u', n: 'Theo Marchetti' },
  u3: { t: 'u' },
};

describe('visibility after a transfer', () => {
  it.each<[string, string[], string, string[]]>([
    ['earlier users dropped, inboxes kept', ['inboxA', 'u1', 'inboxB', 'u3'], 'u2', ['inboxA', 'inboxB', 'u2']],
    ['the teammate is not doubled', ['inboxA', 'u2'], 'u2', ['inboxA', 'u2']],
    ['unknown ids are not kept', ['ghost', 'inboxA'], 'u1', ['inboxA', 'u1']],
    ['empty visibility', [], 'u1', ['u1']],
  ])('%s', (_n, gr, teammate, expected) => {
    expect(transferredVisibility(gr, groups, teammate)).toEqual(expected);
  });
});

describe('the fallback note', () => {
  const long = 'x'.repeat(80);
  it.each([
    ['name and preview', { n: 'Olivia Hartley', b: 'Where is my order?' }, 'Customer (Olivia Hartley) asked about: "Where is my order?..."'],
    ['handle without a name; preview cut at 75', { tc: '14155551000', b: long }, `Customer (14155551000) asked about: "${'x'.repeat(75)}..."`],
    ['nothing known', {}, 'Customer (Customer) asked about: "Recent inquiry..."'],
  ])('%s', (_n, row, inquiry) => {
    expect(fallbackNote(row, 'Theo').split('\n')).toEqual([
      '📋 **Handoff Summary for @Theo:**',
      `• **Inquiry:** ${inquiry}`,
      '• **Status:** Conversation transferred for specialized follow-up.',
      '• **Next Step:** Please review message history and reply.',
    ]);
  });

  it('a new teammate rewrites only the heading', () => {
    const note = `${fallbackNote({ n: 'A' }, 'Theo')}\nextra @Theo line`;
    const renamed = renameHeading(note, 'Ada Lindqvist');
    expect(renamed.split('\n')[0]).toBe('📋 **Handoff Summary for @Ada Lindqvist:**');
    expect(renamed.split('\n').slice(1)).toEqual(note.split('\n').slice(1));
  });
});

describe('the handoff history', () => {
  it('labels the last 12 messages by sender and reads transcripts and media', () => {
    const msgs: MessageRecord[] = [
      ...Array.from({ length: 10 }, (_, k) => ({ b: `old ${k}` })),
      { b: 'hello' },
      { b: 'Audio Note', tr: 'call me back' },
      { b: 'from me', s: 'me' },
      { b: 'from Theo', s: 'u2' },
      { b: '', me: 'https://x/img.png', s: 'me' },
    ];
    const lines = handoffHistory(msgs, {}, 'me').split('\n');
    expect(lines).toHaveLength(12);
    expect(lines.slice(-5)).toEqual([
      'Customer: hello',
      'Customer: [Audio Transcript]: call me back',
      'Agent: from me',
      'Teammate: from Theo',
      'Agent: [Media Attachment]',
    ]);
  });

  it('without messages uses the preview as a customer line', () => {
    expect(handoffHistory([], { b: 'Need help' }, 'me')).toBe('Customer: Need help');
  });

  it('offers groups users, else the page teammates', () => {
    expect(teammateOptions(groups, []).map((t) => [t.value, t.label, t.initials])).toEqual([
      ['u1', 'Ada Lindqvist', 'AL'],
      ['u2', 'Theo Marchetti', 'TM'],
      ['u3', 'User u3', 'UU'],
    ]);
    expect(teammateOptions({}, [{ id: 'z', name: 'Zed' }])[0]).toMatchObject({ value: 'z', avatar: '/clientfiles/avatars/z-30.png' });
  });
});
