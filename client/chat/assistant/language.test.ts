import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearTranslationCache, detectLanguageLocally, languageFlag, translateShortText } from './language';

afterEach(clearTranslationCache);

describe('detectLanguageLocally', () => {
  it.each([
    ['hola gracias', 'es', 0.95],
    ['I need to book it for the morning', 'en', 4 / 7 + 0.2],
    ['你好，我想预约', 'zh', 0.95],
    ['こんにちは', 'ja', 0.95],
    ['مرحبا بك', 'ar', 0.95],
    ['Привет, как дела', 'ru', 0.95],
    ['hi', null, 0],
    ['Zzyzx qwerty blorp', null, 0],
  ])('"%s" → %s', (text, lang, confidence) => {
    const d = detectLanguageLocally(text);
    expect(d?.lang ?? null).toBe(lang);
    if (d) expect(d.confidence).toBeCloseTo(confidence as number);
  });

  it('flags the languages it knows and a globe for others', () => {
    expect([languageFlag('es'), languageFlag('de')]).toEqual(['🇪🇸', '🌐']);
  });
});

describe('translateShortText', () => {
  const down = vi.fn(async () => {
    throw new Error('down');
  });

  it.each([
    ['hola', 'es', 'en', 'Hello'],
    ['¿Tiene una cita?', 'es', 'en', 'Do you have an appointment'],
    ['One moment, please!', 'en', 'es', 'Un momento por favor'],
    ['Have a great day!', 'en', 'fr', 'Passez une excellente journée !'],
    ['Buenos dias, necesito ayuda', 'es', 'en', 'Good morning, I need help'],
    ['Guten Tag', 'de', 'fr', 'Guten Tag'],
  ])('with the service down, "%s" (%s→%s) gives "%s"', async (text, source, target, expected) => {
    expect(await translateShortText(text, source, target, down)).toBe(expected);
  });

  it('asks the service when the book has no answer, and keeps the result', async () => {
    const call = vi.fn(async () => ({ ok: true, result: { translated_text: 'I want a cleaning' } }));
    expect(await translateShortText('Quiero una limpieza', 'es', 'en', call, 'English')).toBe('I want a cleaning');
    expect(await translateShortText('quiero una LIMPIEZA', 'es', 'en', call)).toBe('I want a cleaning');
    expect(call).toHaveBeenCalledTimes(1);
    expect(call).toHaveBeenCalledWith('translate_message', expect.objectContaining({ source_lang: 'es', target_lang: 'en', target_language: 'English' }));
  });
});
