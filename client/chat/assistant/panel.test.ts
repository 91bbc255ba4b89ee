import { describe, expect, it } from 'vitest';
import { channelLabel, panelChatContext, polishPrompt, polishTitle, splitAnswer, streamingBlocks } from './panel';

describe('splitAnswer', () => {
  it.each([
    ['text only', 'Just **text**', [{ kind: 'text', text: 'Just **text**' }]],
    ['text and two replies', 'Intro\n<reply>One</reply>\nMid<reply> Two </reply>', [
      { kind: 'text', text: 'Intro\n' }, { kind: 'reply', text: 'One' }, { kind: 'text', text: '\nMid' }, { kind: 'reply', text: 'Two' },
    ]],
    ['escaped tags', 'A &lt;reply&gt;Hi&lt;/reply&gt;', [{ kind: 'text', text: 'A ' }, { kind: 'reply', text: 'Hi' }]],
    ['an unclosed last tag runs to the end', 'Try:<reply>Hi there, see you', [{ kind: 'text', text: 'Try:' }, { kind: 'reply', text: 'Hi there, see you' }]],
    ['any case', '<REPLY>x</Reply>', [{ kind: 'reply', text: 'x' }]],
  ])('%s', (_, answer, expected) => {
    expect(splitAnswer(answer)).toEqual(expected);
  });
});

describe('panel requests', () => {
  it('sends the last 30 messages by time with sender names and effective texts', () => {
    const messages = Array.from({ length: 32 }, (_, i) => ({ id: `m${i}`, b: `text ${i}`, d: 1000 + i, s: i % 2 ? 'me' : '' }));
    messages.push({ id: 'mate', b: 'Hola', d: 2000, s: 'u2' }, { id: 'voice', b: 'Audio Note', tr: 'call me', d: 2001, s: '' } as never);
    const ctx = panelChatContext(messages.reverse(), { userId: 'me', orgId: 'org', groups: { u2: { n: 'Theo' } } });
    expect(ctx).toHaveLength(30);
    expect(ctx.slice(-4).map((m) => [m.sender, m.body])).toEqual([
      ['Customer', 'text 30'],
      ['You (Agent)', 'text 31'],
      ['Theo', 'Hola'],
      ['Customer', '[Audio Transcript]: call me'],
    ]);
  });

  it('asks for two versions on SMS and for the interface language when it is not English', () => {
    const sms = polishPrompt('see u', true, 'English');
    expect(sms).toMatch(/^Polish, refine, and improve the following draft message/);
    expect(sms).toContain('<reply>');
    expect(sms).toContain('160 characters');
    expect(sms).not.toContain('Answer in');
    expect(sms.endsWith('"see u"')).toBe(true);
    const de = polishPrompt('x', false, 'German');
    expect([de.includes('160'), de.includes('Answer in German')]).toEqual([false, true]);
  });

  it.each([
    ['short', 'Hello', 'Polish message:Hello'],
    ['long', 'a'.repeat(45), `Polish message:${'a'.repeat(40)}...`],
  ])('titles a %s draft', (_, draft, title) => {
    expect(polishTitle(draft)).toBe(title);
  });

  it.each([
    ['tw', '', 'SMS'],
    ['text', '', 'SMS'],
    ['wa', '', 'wa'],
    ['tw', 'Internal Team Chat', 'Internal Team Chat'],
  ])('names channel %s', (code, internal, expected) => {
    expect(channelLabel(code, internal)).toBe(expected);
  });
});

describe('streamingBlocks', () => {
  it.each<[string, string, string[]]>([
    ['one growing paragraph', 'Hello there, the appoint', ['Hello there, the appoint']],
    ['a block per paragraph', 'First para.\n\nSecond.\n\nThird one grow', ['First para.\n\n', 'Second.\n\n', 'Third one grow']],
    ['a blank line just arrived: no new block yet', 'First para.\n\n', ['First para.\n\n']],
    ['blank lines inside a code fence do not cut', 'Intro\n\n```\ncode\n\nmore code', ['Intro\n\n', '```\ncode\n\nmore code']],
    ['after the fence closes, cutting resumes', '```\na\n\nb\n```\n\nAfter', ['```\na\n\nb\n```\n\n', 'After']],
  ])('%s', (_, text, expected) => {
    const got = streamingBlocks(text);
    expect(got).toEqual(expected);
    expect(got.join('')).toBe(text);
  });
});
