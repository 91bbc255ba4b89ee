// The thread's translator: inbound texts and voice-note transcripts put into
// the reader's language by the assistant service.

import type { MessageTranslator } from '../thread/threadStore';
import { baseLang } from '../../core/i18n/state';
import { messageId, text } from '../thread/model';
import { detectLanguageLocally, LANGUAGE_MODEL, translateShortText } from './language';

type Call = (action: string, options: Record<string, unknown>) => Promise<unknown>;

export interface TranslatorDeps {
  call: Call;
  /** The translation provider the organisation chose. */
  provider(): string;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The translated text of a "chat_translate" answer, '' when it has none. */
export function translatedText(answer: unknown): string {
  if (typeof answer === 'string') return answer.trim();
  if (!isObject(answer)) return '';
  for (const k of ['translated', 'translated_text', 'reply', 'text']) {
    const v = answer[k];
    if (typeof v === 'string' && v.trim()) return v.trim();
  }
  return '';
}

export function createMessageTranslator(deps: TranslatorDeps): MessageTranslator {
  return {
    async translateText(m, said, target) {
      const answer = await deps.call('chat_translate', {
        model: LANGUAGE_MODEL,
        prompt: said,
        targetLanguage: target.name,
        target_lang: target.code,
        message_id: messageId(m),
        provider: deps.provider(),
        silent: true,
      });
      const out = translatedText(answer);
      if (!out) return null;
      const provider = isObject(answer) ? text(answer.provider) : '';
      return provider ? { text: out, provider } : { text: out };
    },

    async translateTranscript(m, transcript, target) {
      if (target.code === 'en' && text(m.tr_en).trim()) return text(m.tr_en).trim();
      const source = baseLang(m.tr_lang) || detectLanguageLocally(transcript)?.lang || 'en';
      try {
        const out = translatedText(await deps.call('chat_translate', { prompt: transcript, target_lang: target.name, source_lang: source, message_id: messageId(m), silent: true }));
        if (out) return out;
      } catch {
        // the short-text translation below still has the phrase book and known words
      }
      const fallback = await translateShortText(transcript, source, target.code, deps.call, target.name);
      return fallback !== transcript ? fallback : null;
    },
  };
}
