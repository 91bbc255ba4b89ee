import { describe, expect, test } from 'vitest';
import { buildCallNote, callComment, contactName, dispositionLabel, resolveCallIds } from './callLog';

const HEX = '64b7f0c2a1d3e4f5a6b7c8d9';
const HEX2 = '0123456789abcdef01234567';

describe('call log', () => {
  test.each([
    ['a contact record id', { id: HEX }, '5551234567', [], { contactId: HEX, chatId: '', byPhone: false }],
    ['a temporary id is skipped for x', { contactId: 't-abc', x: HEX }, '', [], { contactId: HEX, chatId: '', byPhone: false }],
    ['a conversation row gives both ids', { id: 'conv-1', x: HEX, c: 'tw', tc: '+15551234567' }, '', [], { contactId: HEX, chatId: 'conv-1', byPhone: false }],
    ['an explicit chat id', { id: HEX, chatId: 'conv-9' }, '', [], { contactId: HEX, chatId: 'conv-9', byPhone: false }],
    [
      'missing ids found by digit suffix among conversation rows',
      null,
      '(555) 123-4567',
      [{ id: 'other', tc: '+15559999999', x: HEX2 }, { id: 'conv-2', tc: '+1 555 123 4567', x: HEX }],
      { contactId: HEX, chatId: 'conv-2', byPhone: false },
    ],
    ['the row may hold the shorter number', { id: HEX }, '+15551234567', [{ id: 'conv-3', p: '1234567' }], { contactId: HEX, chatId: 'conv-3', byPhone: false }],
    ['the phone is the last resort', null, '5551234567', [{ id: 'conv-4', tc: '+15550000000' }], { contactId: '5551234567', chatId: '', byPhone: true }],
  ])('%s', (_name, contact, phone, rows, want) => {
    expect(resolveCallIds(contact as Record<string, unknown> | null, phone, rows)).toEqual(want);
  });

  test('the note in Markdown, with and without discussion notes', () => {
    const base = { name: 'Ada Lovelace', phone: '+15551234567', outcome: 'Left Voicemail', duration: '01:05', notes: '' };
    expect(buildCallNote(base)).toBe(
      '### 📞 Call Outreach Logged\n- **Contact:** Ada Lovelace (+15551234567)\n- **Outcome:** Left Voicemail\n- **Duration:** 01:05',
    );
    expect(buildCallNote({ ...base, duration: '', notes: 'Call back Friday' })).toBe(
      '### 📞 Call Outreach Logged\n- **Contact:** Ada Lovelace (+15551234567)\n- **Outcome:** Left Voicemail\n- **Duration:** 00:00\n\n**Discussion Notes:**\nCall back Friday',
    );
    expect(callComment('01:05', 'No Answer', '')).toBe('📞 Call (01:05) - Outcome: No Answer');
    expect(callComment('01:05', 'No Answer', 'try later')).toBe('📞 Call (01:05) - Outcome: No Answer. try later');
  });

  test.each([
    [{ n: 'Acme Desk' }, 'Acme Desk'],
    [{ name: 'Bo' }, 'Bo'],
    [{ f: 'Ada', l: 'Lovelace' }, 'Ada Lovelace'],
    [{ e: 'x@y.z' }, 'Customer'],
    [null, 'Outbound Call'],
  ])('contact shown as %o', (contact, want) => {
    expect(contactName(contact)).toBe(want);
  });

  test('outcome labels', () => {
    expect(['left_voicemail', 'busy_no_answer', 'wrong_number', 'connected', ''].map(dispositionLabel)).toEqual([
      'Left Voicemail',
      'No Answer',
      'Wrong Number',
      'Connected',
      'Call Completed',
    ]);
  });
});
