// Language state shared by the lookup, the dictionaries and the views.

import { ref, shallowReactive } from 'vue';

export interface LangOption {
  value: string;
  label: string;
}

/** Two-letter base code of a language tag: "de-AT" → "de", "pt_BR" → "pt". */
export function baseLang(code: unknown): string {
  return String(code ?? '').split(/[-_]/)[0].trim().toLowerCase();
}

/**
 * Base code of the language a browser reports, "en" when the report is not a
 * language tag. Web views started under a POSIX locale report "c" (or "C",
 * "POSIX", "C.UTF-8"), and locale-style values such as "pt_BR.UTF-8" appear
 * too; a language subtag is two or three letters, anything else is English.
 */
export function browserLanguage(reported: unknown): string {
  const tag = String(reported ?? '').trim().split(/[.@]/)[0];
  const code = baseLang(tag);
  return /^[a-z]{2,3}$/.test(code) ? code : 'en';
}

function detectBrowserLang(): string {
  try {
    return browserLanguage(globalThis.navigator?.language);
  } catch {
    return 'en';
  }
}

/** Page name of a path: its first non-empty segment cut at the first full stop, else "index". */
export function pageName(p: string): string {
  const first = String(p ?? '').split('/').find((s) => s !== '') ?? '';
  return first.split('.')[0] || 'index';
}

/** Current language. */
export const lang = ref('en');
/** The language as last stored. */
export const lslang = ref('');
/** The browser's language, base code. */
export const browserLang = ref(detectBrowserLang());
/** Options of the language picker. */
export const langs = ref<LangOption[]>([]);
/** Changed whenever translations arrive, so views that translate re-render. */
export const langUpdated = ref(0);
/** language → (key → translated text). Each language's map is replaced, never changed in place. */
export const dict = shallowReactive<Record<string, Record<string, string>>>({});
/** Page name whose dictionaries are in use. */
export const path = ref(pageName(globalThis.location?.pathname ?? ''));

export function touchLangUpdated(): void {
  langUpdated.value = Math.max(Date.now(), langUpdated.value + 1);
}

export const storage = {
  get(key: string): string | null {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  set(key: string, value: string): void {
    try {
      localStorage.setItem(key, value);
    } catch {
      /* storage errors while saving a language are ignored */
    }
  },
  remove(key: string): void {
    try {
      localStorage.removeItem(key);
    } catch {
      /* ignored */
    }
  },
};
