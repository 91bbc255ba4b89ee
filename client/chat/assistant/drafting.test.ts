import { describe, expect, it } from 'vitest';
import { DRAFT_TOOLS, draftChatContext, draftNotices, draftResult } from './drafting';

const tool = (id: string) => DRAFT_TOOLS.find((t) => t.id === id)!;

describe('drafting tools', () => {
  it.each([
    ['grammar', { action: 'chat_polish', draft: 'd', tone: 'grammar' }],
    ['compress', { action: 'chat_compress_sms', draft: 'd' }],
    ['need_time', { action: 'chat_objection', prompt: 'Address customer objection: need_time', objection_type: 'need_time', options: { value_prop: 'Dedicated human account manager, no contract lock-in' } }],
    ['spanish', { action: 'chat_translate', draft: 'd', target_lang: 'Spanish', target_language: 'Spanish' }],
  ])('%s asks as its table says', (id, expected) => {
    expect(tool(id).options('d')).toMatchObject(expected);
  });

  it.each([
    ['polish', { polished: ' P ' }, 'P'],
    ['polish', { compressed: 'C' }, 'C'],
    ['polish', { text: 'T' }, 'T'],
    ['objection', { counter: 'K' }, 'K'],
    ['translate', { translated_text: 'Hola' }, 'Hola'],
    ['translate', {}, ''],
    ['objection', 'plain', 'plain'],
  ] as const)('reads a %s answer %j', (kind, answer, expected) => {
    expect(draftResult(kind, answer)).toBe(expected);
  });

  it('sends the last 6 messages with roles and senders', () => {
    const messages = Array.from({ length: 8 }, (_, i) => ({ b: `m${i}`, s: i % 2 ? 'u1' : '' }));
    expect(draftChatContext(messages).map((m) => [m.role, m.sender, m.body])).toEqual([
      ['user', 'Customer', 'm2'], ['assistant', 'Agent', 'm3'], ['user', 'Customer', 'm4'], ['assistant', 'Agent', 'm5'], ['user', 'Customer', 'm6'], ['assistant', 'Agent', 'm7'],
    ]);
  });

  it('words its notices with the tool label', () => {
    expect(draftNotices(tool('compress')).running.join('')).toBe('Optimizing draft (SMS Compressed)...');
    expect(draftNotices(tool('competitor')).running.join('')).toBe('Generating objection counter (Using Competitor)...');
    expect(draftNotices(tool('spanish')).done.join('')).toBe('Draft translated to Spanish!');
  });
});
