// The lookup every visible text goes through.

import { enKeys, fetchDict, queueMissing } from './dictionaries';
import { md5Utf16 } from './md5';
import { baseLang, dict, lang, langUpdated } from './state';

let decoder: HTMLTextAreaElement | undefined;

/** Decodes HTML character references ("&amp;" → "&"). A textarea parses its content as text only. */
function decodeEntities(text: string): string {
  if (typeof document === 'undefined') return text;
  decoder ??= document.createElement('textarea');
  decoder.innerHTML = text;
  return decoder.value;
}

/** Dictionary key of an English text; computed once per text and page life. */
export function keyOf(text: string): string {
  let key = enKeys.get(text);
  if (!key) {
    key = md5Utf16(text);
    enKeys.set(text, key);
  }
  return key;
}

/**
 * Translates an English text into the given (else the current) language.
 * Answers at once from memory: a text with no translation yet comes back in
 * English and is queued for bulk translation; views re-render when it arrives.
 */
export function w(text: unknown, language?: string, _unused?: unknown): string {
  void langUpdated.value; // views depend on arriving translations
  const code = baseLang(language || lang.value || 'en') || 'en';
  if (typeof text !== 'string') return '!!error!!';
  if (code === 'en') return text;
  let english = text.trim();
  if (english === '') return '';
  if (english.includes('&')) english = decodeEntities(english);

  void fetchDict(code);
  const key = keyOf(english);
  const translated = dict[code]?.[key];
  if (translated) return translated;
  queueMissing(code, english, key);
  return text;
}

type Option = Record<string, unknown>;

/** Translates the labels of an option list; plain entries become {label, value} objects. */
export function wSelect(options: unknown, labelField = 'label', valueField = 'value'): unknown[] {
  if (!Array.isArray(options)) return [];
  return options.map((entry: unknown) => {
    if (entry === null || entry === undefined) return entry;
    if (typeof entry === 'object') {
      const o = entry as Option;
      const label = o[labelField];
      return { ...o, [labelField]: typeof label === 'string' ? w(label) : label };
    }
    return { [labelField]: w(String(entry)), [valueField]: entry };
  });
}
