// Languages the assistant features name in full, and the user's language.

import { lang } from '../../core/i18n/state';
import { baseLang, browserLanguage } from '../../core/i18n/state';

export const LANGUAGE_NAMES: Readonly<Record<string, string>> = {
  en: 'English',
  es: 'Spanish',
  fr: 'French',
  de: 'German',
  it: 'Italian',
  pt: 'Portuguese',
  ru: 'Russian',
  zh: 'Chinese',
  ja: 'Japanese',
  ko: 'Korean',
  ar: 'Arabic',
  hi: 'Hindi',
  nl: 'Dutch',
  tr: 'Turkish',
  pl: 'Polish',
  uk: 'Ukrainian',
  vi: 'Vietnamese',
  sv: 'Swedish',
  no: 'Norwegian',
  da: 'Danish',
  fi: 'Finnish',
  el: 'Greek',
  he: 'Hebrew',
  th: 'Thai',
  id: 'Indonesian',
};

/** English name of a language code; unknown codes are shown as the code in capitals. */
export function languageName(code: unknown): string {
  const base = baseLang(code);
  if (!base) return 'English';
  return LANGUAGE_NAMES[base] ?? base.toUpperCase();
}

/** Base code of the interface language, "en" when none is set. */
export function interfaceLanguage(): string {
  return baseLang(lang.value) || 'en';
}

/** The user's language: the profile's `UL` (or `ul`), else the browser's, else "en". */
export function userLanguage(gvars: Record<string, unknown> | null | undefined, reported?: unknown): string {
  const profile = baseLang(gvars?.UL ?? gvars?.ul);
  if (profile) return profile;
  let browser: unknown = reported;
  if (browser === undefined) {
    try {
      browser = globalThis.navigator?.language;
    } catch {
      browser = undefined;
    }
  }
  return browserLanguage(browser);
}
