import { describe, expect, it } from 'vitest';
import { offersTranslation } from './languages';

describe('offersTranslation', () => {
  it.each([
    ['a carried translation', 'Hello', '', '', 'en', '', true],
    ["the message's own language", '', 'es', 'en', 'en', '', true],
    ["the conversation's language", '', '', 'pt-BR', 'en', '', true],
    ['the detected language when nothing names one', '', '', '', 'en', 'es', true],
    ["the message's language before the conversation's", '', 'en', 'es', 'en', '', false],
    ["the conversation's language before the detected one", '', '', 'en-US', 'en', 'es', false],
    ["the user's own language", '', '', '', 'es', 'es', false],
    ['no language known', '', '', '', 'en', undefined, false],
  ])('%s', (_, carried, messageLang, conversationLang, userLang, detected, expected) => {
    expect(offersTranslation(carried, messageLang, conversationLang, userLang, detected)).toBe(expected);
  });
});
