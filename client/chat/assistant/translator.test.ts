import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearTranslationCache } from './language';
import { createMessageTranslator, translatedText } from './translator';

afterEach(clearTranslationCache);

const spanish = { code: 'es', name: 'Spanish' };
const english = { code: 'en', name: 'English' };

describe('message translator', () => {
  it.each([
    [{ translated: ' Hola ' }, 'Hola'],
    [{ translated_text: 'Hola' }, 'Hola'],
    [{ reply: 'R', text: 'T' }, 'R'],
    ['plain', 'plain'],
    [{ translated: '  ' }, ''],
    [null, ''],
  ])('reads %j as "%s"', (answer, expected) => {
    expect(translatedText(answer)).toBe(expected);
  });

  it('asks for a message in the reader language with its id and provider, and keeps the provider', async () => {
    const call = vi.fn(async () => ({ translated: 'Hello, thank you', provider: 'google_translate' }));
    const t = createMessageTranslator({ call, provider: () => 'google_translate' });
    expect(await t.translateText({ id: 'm7', b: 'hola gracias' }, 'hola gracias', english)).toEqual({ text: 'Hello, thank you', provider: 'google_translate' });
    expect(call).toHaveBeenCalledWith('chat_translate', expect.objectContaining({ model: 'qwen2.5:1.5b', prompt: 'hola gracias', targetLanguage: 'English', target_lang: 'en', message_id: 'm7', provider: 'google_translate', silent: true }));
  });

  it('gives nothing for an empty answer and lets a failure through (the thread says "Translation failed")', async () => {
    const empty = createMessageTranslator({ call: async () => ({}), provider: () => 'quillmere_ai' });
    expect(await empty.translateText({ id: '1' }, 'hola', english)).toBeNull();
    const failing = createMessageTranslator({ call: async () => Promise.reject(new Error('down')), provider: () => 'quillmere_ai' });
    await expect(failing.translateText({ id: '1' }, 'hola', english)).rejects.toThrow('down');
  });

  it.each([
    ['English readers get tr_en without a request', { id: 'v', tr_en: 'Call me back' }, 'Llámame', english, async () => ({ translated: 'x' }), 'Call me back', 0],
    ['the service translates a transcript', { id: 'v', tr_lang: 'en' }, 'thank you', spanish, async () => ({ translated: 'Gracias (IA)' }), 'Gracias (IA)', 1],
    ['with the service down the phrase book answers', { id: 'v', tr_lang: 'en' }, 'Thank you', spanish, async () => Promise.reject(new Error('down')), 'Gracias', 1],
    ['with the service down, known Spanish words into English', { id: 'v' }, 'hola, necesito ayuda con mi cita', english, async () => Promise.reject(new Error('down')), 'Hello, I need help con mi cita', 2],
    ['nothing when no translation could be had', { id: 'v', tr_lang: 'de' }, 'Guten Tag', english, async () => ({}), null, 2],
  ] as const)('%s', async (_, message, transcript, target, answer, expected, calls) => {
    const call = vi.fn(answer as () => Promise<unknown>);
    const t = createMessageTranslator({ call, provider: () => 'quillmere_ai' });
    expect(await t.translateTranscript({ ...message }, transcript, target)).toBe(expected);
    expect(call).toHaveBeenCalledTimes(calls);
  });

  it('tells the service the language the transcript is in (its tr_lang, else detected)', async () => {
    const call = vi.fn(async () => ({ translated: 'ok' }));
    const t = createMessageTranslator({ call, provider: () => '' });
    await t.translateTranscript({ id: 'v' }, 'hola, necesito una cita para mañana', english);
    await t.translateTranscript({ id: 'w', tr_lang: 'fr-CA' }, 'bonjour', english);
    expect(call.mock.calls.map((c) => (c as unknown as [string, Record<string, unknown>])[1].source_lang)).toEqual(['es', 'fr']);
  });
});
