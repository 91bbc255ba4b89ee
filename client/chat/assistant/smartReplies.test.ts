import { afterEach, describe, expect, it } from 'vitest';
import type { ConversationRow } from '../types';
import {
  buildSmartReplyPrompt,
  CACHE_PREFIX,
  clearMemoryCache,
  fallbackSuggestions,
  isFresh,
  isInboundMessage,
  lastMessageText,
  readCache,
  repliesFromAnswer,
  writeCache,
} from './smartReplies';

afterEach(() => {
  clearMemoryCache();
  localStorage.clear();
});

describe('smart-reply rules', () => {
  it.each([
    ['no sender', {}, true],
    ['"rcvd"', { s: 'rcvd' }, true],
    ['the organisation', { s: 'org1' }, true],
    ['an agent', { s: 'u1' }, false],
    ['direction in', { s: 'u1', direction: 'in' }, true],
    ['inbound flag', { s: 'u1', inbound: true }, true],
  ])('inbound when the sender is %s', (_, m, expected) => {
    expect(isInboundMessage(m, 'org1')).toBe(expected);
  });

  it.each([
    ['plain text', { b: 'Hi' }, 'Hi'],
    ['transcript instead of a placeholder', { b: 'Audio Note', tr: 'call me' }, 'call me'],
    ['transcript after words', { b: 'see this', transcript: 'call me' }, 'see this (call me)'],
  ])('reads the last text: %s', (_, m, expected) => {
    expect(lastMessageText(m)).toBe(expected);
  });

  it.each([
    ['When do you open tomorrow?', 'Ana', ['Hours', "Hi Ana! We're open Monday through Friday 9 AM to 5 PM. How can I assist you?"]],
    ['Can I book Friday?', 'Ana', ['Available Times', 'Hi Ana, we have openings available this week. Does morning or afternoon suit you best?']],
    ['How much is a cleaning', '', ['Estimate', 'Hi, our rates depend on the exact project scope. Could you share a few more details?']],
    ['Perfect, thanks', 'Bo', ["You're Welcome", "You're very welcome Bo! Please let me know if there's anything else I can help with."]],
    ['I have a question', 'Bo', ['Friendly', 'Hi Bo, thanks for reaching out! How can I best assist you today?']],
  ])('falls back by keywords for "%s"', (said, name, [label, first]) => {
    const s = fallbackSuggestions(said, name);
    expect(s).toHaveLength(2);
    expect(s[0]).toEqual({ label, text: first });
  });

  it('asks with the exact prompt', () => {
    expect(buildSmartReplyPrompt('Open today?', 'Ana', 'sms', 'friendly')).toBe(
      'Customer message: "Open today?". Customer name: "Ana". Channel: sms. Tone requested: friendly. Provide exactly 2 distinct, concise smart reply suggestions for the agent to send.',
    );
  });

  it.each([
    ['replies with label or type', { replies: [{ label: 'A', text: 'a' }, { type: 'B', text: 'b' }, { label: 'C', text: 'c' }] }, [{ label: 'A', text: 'a' }, { label: 'B', text: 'b' }]],
    ['a bare list', ['x'], [{ label: 'Option 1', text: 'x' }]],
    ['one reply', { reply: 'r' }, [{ label: 'Suggested', text: 'r' }]],
    ['nothing usable', { replies: [{ label: 'A' }] }, []],
  ])('reads %s', (_, answer, expected) => {
    expect(repliesFromAnswer(answer)).toEqual(expected);
  });
});

describe('smart-reply cache', () => {
  const entry = { chatId: 'c1', lastMessageDate: 100, lastMessageText: 'hi', suggestions: [{ label: 'A', text: 'a' }], tone: 'friendly', savedAt: 5 };

  it('writes all three levels, and a new page finds local storage, then the row', () => {
    const row: ConversationRow = { id: 'c1' };
    writeCache(entry, row);
    expect(JSON.parse(localStorage.getItem(CACHE_PREFIX + 'c1')!)).toEqual(entry);
    expect([row.ai_suggestions, row.ai_suggestions_d, row.ai_suggestions_timestamp]).toEqual([entry.suggestions, 100, 5]);
    clearMemoryCache();
    expect(readCache('c1')).toEqual(entry);
    localStorage.clear();
    expect(readCache('c1', row)).toMatchObject({ lastMessageDate: 100, tone: 'friendly', suggestions: entry.suggestions });
  });

  it('is fresh only for the same message time and tone', () => {
    expect([isFresh(entry, 100, 'friendly'), isFresh(entry, 101, 'friendly'), isFresh(entry, 100, 'sales'), isFresh(null, 100, 'friendly')]).toEqual([true, false, false, false]);
  });
});
