// Choosing the interface language: at start, after the session record loads,
// and when the user picks one.

import type { Router } from 'vue-router';
import { fetchDict, fetchEnKeys, fetchLangs } from './dictionaries';
import { baseLang, browserLang, lang, lslang, pageName, path, storage, touchLangUpdated } from './state';

export const LS_LANG = 'lslang';
export const LS_EXPLICIT = 'user_explicit_lang';
export const LS_LAST_BROWSER = 'last_browser_lang';

/** Makes a language current and stored, and loads its page dictionary and picker list. */
export function setLanguage(language: string, explicit = false): void {
  const code = baseLang(language);
  if (!code) return;
  lang.value = code;
  lslang.value = code;
  storage.set(LS_LANG, code);
  if (explicit) storage.set(LS_EXPLICIT, code);
  void fetchDict(code);
  void fetchLangs(code);
  touchLangUpdated();
}

/**
 * The language at start, before anything is shown. A changed browser
 * language wins over everything (and drops a hand-picked one); then a
 * hand-picked language; then a non-English browser; then the last used.
 */
export function chooseStartLanguage(): string {
  const b = browserLang.value;
  const lastBrowser = storage.get(LS_LAST_BROWSER);
  const explicit = storage.get(LS_EXPLICIT);
  const stored = storage.get(LS_LANG);
  let chosen: string;
  if (lastBrowser && lastBrowser !== b) {
    chosen = b;
    storage.set(LS_LANG, b);
    storage.remove(LS_EXPLICIT);
  } else if (explicit) {
    chosen = explicit;
  } else if (b !== 'en') {
    chosen = b;
    storage.set(LS_LANG, b);
  } else if (stored) {
    chosen = stored;
  } else {
    chosen = b;
  }
  storage.set(LS_LAST_BROWSER, b);
  lang.value = baseLang(chosen) || 'en';
  lslang.value = baseLang(storage.get(LS_LANG)) || lang.value;
  return lang.value;
}

/** Chooses the start language and requests the picker list, page dictionary and English key map. */
export function startLanguage(): string {
  const code = chooseStartLanguage();
  void fetchLangs(code);
  void fetchDict(code);
  void fetchEnKeys(path.value);
  return code;
}

/** The part of the session record that holds the user's language. */
export interface LanguageRecord {
  UL?: string;
  ul?: string;
  [field: string]: unknown;
}

/**
 * Language once the session record has loaded: a hand-picked language
 * overwrites the profile's; otherwise the client's current language wins and
 * is written to the profile through `setUserLanguage` (the session store's
 * operation, which also tells the platform).
 */
export function applyRecordLanguage(
  record: LanguageRecord,
  setUserLanguage: (language: string) => void,
): void {
  const explicit = storage.get(LS_EXPLICIT);
  const current = lang.value || storage.get(LS_LANG) || browserLang.value;
  if (explicit) {
    record.UL = explicit;
    record.ul = explicit;
    setLanguage(explicit, true);
    return;
  }
  const profile = record.UL || record.ul;
  if (current && current !== profile) {
    record.UL = current;
    record.ul = current;
    setUserLanguage(current);
    return;
  }
  setLanguage(current || record.UL || record.ul || 'en');
}

/** Keeps the page name in step with the route, loading the new page's dictionary and key map. */
export function trackPageName(router: Router): void {
  router.afterEach((to) => {
    const page = pageName(to.path);
    if (page === path.value) return;
    path.value = page;
    if (baseLang(lang.value) === 'en') return;
    void fetchDict(lang.value);
    void fetchEnKeys(page);
  });
}
