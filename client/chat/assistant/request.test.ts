import { describe, expect, it } from 'vitest';
import { buildAiRequest, normalizeChatContext, type RequestEnv } from './request';

const ENV: RequestEnv = { lang: 'de', langName: 'German', now: new Date(2026, 0, 2, 3, 4, 5), timeZone: 'Europe/Berlin', stream: false };
const pick = (o: Record<string, unknown>, keys: string[]) => Object.fromEntries(keys.map((k) => [k, o[k]]));

describe('buildAiRequest', () => {
  it('fills every default from nothing', () => {
    const r = buildAiRequest({}, ENV);
    expect(r).toMatchObject({
      action: 'ask', model: 'qwen2.5:7b', prompt: '', draft: '', text: '', system_prompt: '', stream: false, format_json: false,
      temperature: 0.2, lang: 'de', target_language: 'German', target_lang: 'German', client_timezone: 'Europe/Berlin',
      contact_context: null, contact_name: '', chat_context: null, custom_payload: null, options: null,
    });
    expect(r.client_time).toBe(ENV.now.toLocaleString());
    expect('messages' in r).toBe(false);
  });

  it.each([
    ['prompt wins', { prompt: 'p', draft: 'd', text: 't' }, 'p'],
    ['then draft', { draft: 'd', text: 't', email_body: 'e' }, 'd'],
    ['then text', { text: 't', content: 'c' }, 't'],
    ['then content', { content: 'c', email_body: 'e' }, 'c'],
    ['then email_body', { email_body: 'e' }, 'e'],
  ])('prompt, draft and text all carry the first given text: %s', (_, options, expected) => {
    const r = buildAiRequest(options, ENV);
    expect([r.prompt, r.draft, r.text]).toEqual([expected, expected, expected]);
  });

  it.each([
    ['camel-case aliases', { systemPrompt: 'sys', formatJson: true, targetLanguage: 'French', temperature: 0.7 }, { system_prompt: 'sys', format_json: true, target_language: 'French', target_lang: 'French', temperature: 0.7 }],
    ['snake-case aliases', { system_prompt: 'sys', format_json: true, target_lang: 'es' }, { system_prompt: 'sys', format_json: true, target_language: 'es', target_lang: 'es' }],
    ['a name alone makes the contact', { contact_name: 'Ana' }, { contact_context: { name: 'Ana' }, contact_name: 'Ana' }],
    ['the contact gives the name', { contact: { name: 'Bo', p: '1' } }, { contact_context: { name: 'Bo', p: '1' }, contact_name: 'Bo' }],
    ['contactContext comes first', { contactContext: { name: 'A' }, contact_context: { name: 'B' }, contact: { name: 'C' } }, { contact_context: { name: 'A' }, contact_name: 'A' }],
  ])('maps %s', (_, options, expected) => {
    expect(pick(buildAiRequest(options, ENV), Object.keys(expected))).toEqual(expected);
  });

  it('merges the payload sources and the named extras into custom_payload and options', () => {
    const r = buildAiRequest(
      { custom_payload: { a: 1 }, customPayload: { b: 2 }, options: { value_prop: 'v' }, objection_type: 'need_time', target_language: 'Spanish', tone: 'sales', contact_name: 'Ana' },
      ENV,
    );
    const payload = { a: 1, b: 2, value_prop: 'v', objection_type: 'need_time', target_lang: 'Spanish', tone: 'sales', contact_name: 'Ana' };
    expect(r.custom_payload).toEqual(payload);
    expect(r.options).toEqual(payload);
    expect(r.objection_type).toBe('need_time');
  });

  it('passes fields it does not map (ids, goals) through, and never the gateway controls', () => {
    const r = buildAiRequest({ action: 'chat_detect_language', conversation_id: 'c1', goal: 'G', silent: true, notifyOnError: true, onChunk: () => {} }, { ...ENV, stream: true });
    expect(pick(r, ['action', 'conversation_id', 'goal', 'stream'])).toEqual({ action: 'chat_detect_language', conversation_id: 'c1', goal: 'G', stream: true });
    expect(['silent', 'notifyOnError', 'onChunk'].filter((k) => k in r)).toEqual([]);
  });

  it('sends messages only when the context is a list', () => {
    expect(buildAiRequest({ messages: [{ body: 'x' }] }, ENV).messages).toEqual([{ body: 'x' }]);
    expect(buildAiRequest({ chatContext: 'free text' }, ENV)).toMatchObject({ chat_context: 'free text' });
    expect('messages' in buildAiRequest({ chatContext: 'free text' }, ENV)).toBe(false);
  });
});

describe('normalizeChatContext', () => {
  const T = 'call me at noon';
  it.each([
    ['empty body', { body: '', tr: T }, `[Audio Transcript]: ${T}`],
    ['"Audio Note"', { body: 'Audio Note', transcript: T }, `[Audio Transcript]: ${T}`],
    ['"audio_note"', { body: 'audio_note', tr_en: T }, `[Audio Transcript]: ${T}`],
    ['a shared file', { body: 'Shared file: memo.webm', tr: T }, `[Audio Transcript]: ${T}`],
    ['an audio URL with a query', { body: 'https://x.test/f/a1.m4a?sig=1', tr: T }, `[Audio Transcript]: ${T}`],
    ['words: appended', { body: 'See the note', tr: T }, `See the note\n[Audio Transcript]: ${T}`],
    ['already there', { body: `Said: ${T}`, tr: T }, `Said: ${T}`],
    ['content instead of body', { content: 'Hi', tr: T }, `Hi\n[Audio Transcript]: ${T}`],
  ])('folds the transcript in: %s', (_, message, expected) => {
    const [m] = normalizeChatContext([message]) as Record<string, unknown>[];
    expect([m.body, m.content, m.text, m.b]).toEqual([expected, expected, expected, expected]);
  });

  it('keeps an existing b, ignores a translation map in tr, and leaves messages without transcript alone', () => {
    const [a, b] = normalizeChatContext([{ body: '', b: 'orig', tr: 'x' }, { body: 'hola', tr: { en: 'hello' } }]) as Record<string, unknown>[];
    expect(a.b).toBe('orig');
    expect(b).toEqual({ body: 'hola', tr: { en: 'hello' } });
  });

  it('turns a last_message object into one customer message, and another object into its values', () => {
    expect(normalizeChatContext({ last_message: 'When?' })).toEqual([{ role: 'user', sender: 'Customer', body: 'When?', channel: 'sms' }]);
    expect(normalizeChatContext({ last_message: 'When?', channel: 'wa' })).toMatchObject([{ channel: 'wa' }]);
    expect(normalizeChatContext({ m1: { body: 'a' }, m2: { body: 'b' } })).toEqual([{ body: 'a' }, { body: 'b' }]);
  });
});
