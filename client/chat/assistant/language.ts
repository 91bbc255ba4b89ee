// The customer's language without the service, and short-text translation:
// a phrase book first, then the service, then a few known words.

import type { LocalAiOptions } from './request';

/** The model named for detection and message translation. */
export const LANGUAGE_MODEL = 'qwen2.5:1.5b';

export interface DetectedLanguage {
  lang: string;
  confidence: number;
}

const ENGLISH = new Set('the be to of and a in that have i it for not on with he as you do at this but his by from they we say her she or an will my one all would there their what'.split(' '));
const SPANISH = new Set('de que en el la los las por para con una uno este hola gracias buenos dias tardes noches porfavor favor cita precio cuanto ayuda horario informacion usted ustedes estamos necesito quiero tienen donde quando manana hoy'.split(' '));

/** The language of a text by its script, else by common English and Spanish words; null when unsure. */
export function detectLanguageLocally(input: string): DetectedLanguage | null {
  const s = String(input ?? '');
  if (s.length < 4) return null;
  if (/[\u4e00-\u9fa5]/.test(s)) return { lang: 'zh', confidence: 0.95 };
  if (/[\u3040-\u30ff]/.test(s)) return { lang: 'ja', confidence: 0.95 };
  if (/[\u0600-\u06ff]/.test(s)) return { lang: 'ar', confidence: 0.95 };
  if (/[\u0400-\u04ff]/.test(s)) return { lang: 'ru', confidence: 0.95 };
  const words = s.toLowerCase().match(/[a-záéíóúñüàèìòùâêîôûãõç]{2,}/g) ?? [];
  if (!words.length) return null;
  const share = (list: Set<string>) => words.filter((w) => list.has(w)).length / words.length;
  const scores: Array<[string, number]> = [['en', share(ENGLISH)], ['es', share(SPANISH)]];
  let best = scores[0];
  for (const sc of scores) if (sc[1] > best[1]) best = sc;
  if (best[1] === 0 || best[1] < 0.15) return null;
  return { lang: best[0], confidence: Math.min(0.95, Math.max(0.6, best[1] + 0.2)) };
}

const FLAGS: Record<string, string> = { en: '🇺🇸', es: '🇪🇸', zh: '🇨🇳', ja: '🇯🇵', ar: '🇸🇦', ru: '🇷🇺' };
export const languageFlag = (code: string) => FLAGS[code] ?? '🌐';

const PHRASES: Record<string, Record<string, string>> = {
  es: {
    hello: 'Hola',
    hi: 'Hola',
    'thank you': 'Gracias',
    thanks: 'Muchas gracias',
    'how can i help you today': '¿Cómo puedo ayudarle hoy?',
    'how can we help you': '¿Cómo podemos ayudarle?',
    'do you have an appointment': '¿Tiene una cita?',
    'we are open monday through friday': 'Estamos abiertos de lunes a viernes',
    'let me check that for you': 'Permítame verificar eso para usted',
    'one moment please': 'Un momento por favor',
    'what is your phone number': '¿Cuál es su número de teléfono?',
    'what is your email address': '¿Cuál es su correo electrónico?',
    'have a great day': '¡Que tenga un excelente día!',
  },
  fr: {
    hello: 'Bonjour',
    hi: 'Bonjour',
    'thank you': 'Merci',
    'how can i help you today': "Comment puis-je vous aider aujourd'hui ?",
    'one moment please': "Un moment s'il vous plaît",
    'have a great day': 'Passez une excellente journée !',
  },
};

/** Lower case without full stops, question and exclamation marks (either way up) and commas. */
const phraseKey = (s: string) => s.toLowerCase().replace(/[.?!¿¡,]/g, '').replace(/\s+/g, ' ').trim();

/** The phrase book's answer, or null. */
export function phraseBook(input: string, source: string, target: string): string | null {
  const key = phraseKey(input);
  if (source === 'es' && target === 'en') {
    for (const [english, spanish] of Object.entries(PHRASES.es)) {
      if (phraseKey(spanish) === key) return english.charAt(0).toUpperCase() + english.slice(1);
    }
    return null;
  }
  if (target === 'es' || target === 'fr') return PHRASES[target][key] ?? null;
  return null;
}

const KNOWN_WORDS: Array<[RegExp, string]> = [
  [/buenos d[ií]as/gi, 'Good morning'],
  [/cu[aá]nto cuesta/gi, 'how much does it cost'],
  [/necesito ayuda/gi, 'I need help'],
  [/hola/gi, 'Hello'],
  [/gracias/gi, 'Thank you'],
];

export function replaceKnownWords(input: string): string {
  return KNOWN_WORDS.reduce((s, [re, to]) => s.replace(re, to), input);
}

type Call = (action: string, options: LocalAiOptions) => Promise<unknown>;
const cache = new Map<string, string>();

function answerText(answer: unknown): string {
  if (typeof answer !== 'object' || answer === null) return '';
  const a = answer as Record<string, unknown>;
  const r = (typeof a.result === 'object' && a.result !== null ? a.result : {}) as Record<string, unknown>;
  for (const v of [r.translated_text, r.translated, r.reply, r.text, a.translated_text, a.translated]) {
    if (typeof v === 'string' && v.trim()) return v.trim();
  }
  return '';
}

/**
 * A short text in another language: the phrase book, else the service
 * ("translate_message"), else (into English) the known words. A failure gives
 * the text unchanged. Results are kept per source, target and text.
 */
export async function translateShortText(input: string, source: string, target: string, call: Call, targetName = ''): Promise<string> {
  const key = `${source}|${target}|${input.toLowerCase()}`;
  const hit = cache.get(key);
  if (hit !== undefined) return hit;
  const book = phraseBook(input, source, target);
  if (book) {
    cache.set(key, book);
    return book;
  }
  let out = '';
  try {
    out = answerText(await call('translate_message', { prompt: input, source_lang: source, target_lang: target, target_language: targetName || target, silent: true }));
  } catch {
    out = '';
  }
  if (!out && target === 'en') out = replaceKnownWords(input);
  // An unchanged text is not kept: the service may answer next time.
  if (!out || out === input) return input;
  cache.set(key, out);
  return out;
}

export function clearTranslationCache(): void {
  cache.clear();
}
