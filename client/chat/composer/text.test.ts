import { describe, expect, it } from 'vitest';
import {
  composerMaxLength,
  composerPlaceholder,
  insertAtSelection,
  isExpanded,
  lengthInUtf8Bytes,
  normaliseOutgoing,
  replySubject,
  segmentLabel,
} from './text';

describe('segments and UTF-8 length', () => {
  it.each([
    ['', 0, ''],
    ['a'.repeat(160), 160, '1x'],
    ['a'.repeat(161), 161, '2x'],
    ['a'.repeat(320), 320, '2x'],
    ['é'.repeat(80), 160, '1x'], // two bytes each
    ['é'.repeat(81), 162, '2x'],
    ['€', 3, '1x'],
    ['😀', 5, '1x'], // two UTF-16 units plus three continuation bytes
    ['\uD800', 3, '1x'], // a lone surrogate still counts (as the replacement character)
  ])('%j is %i units: %s', (text, length, label) => {
    expect(lengthInUtf8Bytes(text)).toBe(length);
    expect(segmentLabel(text)).toBe(label);
  });
});

describe('text sent to the platform', () => {
  it.each([
    ['typographic quotes and dashes', '\u201CIt\u2019s ready\u201D \u2014 the \u2018big\u2019 one\u2026', '"It\'s ready" - the \'big\' one...'],
    ['every single-quote form', '\u2018\u2019\u201A\u201B\u2032\u2035', "''''''"],
    ['every double-quote form', '\u201C\u201D\u201E\u201F\u2033\u2036\u2037', '"""""""'],
    ['every dash form', '\u2011\u2012\u2013\u2014\u2015', '-----'],
    ['one line break at each end', '\nHello\n', 'Hello'],
    ['only one of several', '\n\nHello\n\n', '\nHello\n'],
    ['Windows line breaks', '\r\nHi\r\n', 'Hi'],
    ['inner line breaks stay', 'a\nb', 'a\nb'],
  ])('%s', (_, input, sent) => {
    expect(normaliseOutgoing(input)).toBe(sent);
  });
});

describe('the text box', () => {
  it.each([
    ['tw', false, 1600, 'Message... Type / for templates, Enter to send'],
    ['wa', false, 2500, 'Message... Type / for templates, Enter to send'],
    ['gmail', false, 50_000, 'Compose email reply... Type / for templates, Enter to send'],
    ['E', false, 50_000, 'Compose email reply... Type / for templates, Enter to send'],
    ['o', false, 2500, 'Message... Type / for templates, Enter to send'],
    ['gm', true, 50_000, 'Add a message or caption... Enter to send'],
    [undefined, false, 2500, 'Message... Type / for templates, Enter to send'],
  ])('channel %s (staged %s): limit %i, placeholder %s', (code, staged, limit, placeholder) => {
    expect(composerMaxLength(code)).toBe(limit);
    expect(composerPlaceholder(code, staged)).toBe(placeholder);
  });

  it.each([
    ['short', false, false],
    ['short', true, true],
    ['two\nlines', false, true],
    ['x'.repeat(60), false, false],
    ['x'.repeat(61), false, true],
  ])('%j focused=%s expands: %s', (text, focused, expanded) => {
    expect(isExpanded(text, focused)).toBe(expanded);
  });

  it('inserts at the caret, replacing a selection', () => {
    expect(insertAtSelection('Hello world', 6, 11, 'there')).toEqual({ text: 'Hello there', caret: 11 });
    expect(insertAtSelection('Hi', 2, 2, ' 👋')).toEqual({ text: 'Hi 👋', caret: 5 });
    expect(insertAtSelection('Hi', 99, 99, '!')).toEqual({ text: 'Hi!', caret: 3 });
  });

  it.each([
    ['Order 42', 'Re: Order 42'],
    ['re: Order 42', 're: Order 42'],
    ['RE:Order', 'RE:Order'],
    ['Regarding', 'Re: Regarding'],
  ])('subject %j becomes %j', (subject, reply) => expect(replySubject(subject)).toBe(reply));
});
