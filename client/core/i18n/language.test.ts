import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { jsonResponse, stubPlatform, type Call } from './testPlatform';

type I18n = typeof import('./index');
let i18n: I18n;
let calls: Call[];

beforeEach(async () => {
  localStorage.clear();
  vi.resetModules();
  i18n = await import('./index');
  calls = stubPlatform((url) => (url.startsWith('/js/langs/') ? jsonResponse({ langs: { en: 'English', de: 'Deutsch', fr: 'Français' } }) : jsonResponse({})));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function seed(stored: Record<string, string>) {
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
}
const stored = () => ({
  lslang: localStorage.getItem('lslang'),
  user_explicit_lang: localStorage.getItem('user_explicit_lang'),
  last_browser_lang: localStorage.getItem('last_browser_lang'),
});

describe('browser language', () => {
  // What navigator.language holds decides `browserLang` once, when the module loads.
  it.each([
    ['C', 'en'],
    ['POSIX', 'en'],
    ['', 'en'],
    ['c', 'en'],
    ['C.UTF-8', 'en'],
    [undefined, 'en'],
    ['en-US', 'en'],
    ['pt_BR', 'pt'],
    ['pt_BR.UTF-8', 'pt'],
    ['de-AT', 'de'],
    ['FIL', 'fil'],
  ])('reported %j counts as %j', async (reported, expected) => {
    vi.stubGlobal('navigator', { language: reported });
    vi.resetModules();
    const state = await import('./state');
    expect(state.browserLang.value).toBe(expected);
  });

  it('a start under a POSIX locale is in English and asks for no translation', async () => {
    // what an earlier start stored while it took "c" for a language
    seed({ last_browser_lang: 'c', lslang: 'c' });
    vi.stubGlobal('navigator', { language: 'C' });
    vi.resetModules();
    const fresh: I18n = await import('./index');
    calls = stubPlatform(() => jsonResponse({}));
    expect(fresh.startLanguage()).toBe('en');
    expect(stored()).toEqual({ lslang: 'en', user_explicit_lang: null, last_browser_lang: 'en' });
    expect(fresh.w('Open')).toBe('Open');
    await vi.waitFor(() => expect(calls.some((c) => c.url.startsWith('/js/langs/'))).toBe(true));
    // only the English list and key map; no page dictionary of a language "c"
    expect(calls.map((c) => c.url).sort()).toEqual(['/js/langs/en.json', '/js/translate/index_enMd5.json']);
  });
});

describe('language at start', () => {
  it.each([
    ['browser changed since last start: the browser wins and the hand-picked one is dropped', 'de',
      { last_browser_lang: 'en', user_explicit_lang: 'fr', lslang: 'fr' }, 'de',
      { lslang: 'de', user_explicit_lang: null, last_browser_lang: 'de' }],
    ['hand-picked language with an unchanged browser', 'en',
      { last_browser_lang: 'en', user_explicit_lang: 'fr', lslang: 'it' }, 'fr',
      { lslang: 'it', user_explicit_lang: 'fr', last_browser_lang: 'en' }],
    ['first start with a non-English browser', 'es', {}, 'es',
      { lslang: 'es', user_explicit_lang: null, last_browser_lang: 'es' }],
    ['English browser with a last-used language', 'en', { lslang: 'pt' }, 'pt',
      { lslang: 'pt', user_explicit_lang: null, last_browser_lang: 'en' }],
    ['English browser, nothing stored', 'en', {}, 'en',
      { lslang: null, user_explicit_lang: null, last_browser_lang: 'en' }],
  ])('%s', (_name, browser, before, expected, after) => {
    seed(before);
    i18n.browserLang.value = browser;
    expect(i18n.chooseStartLanguage()).toBe(expected);
    expect(i18n.lang.value).toBe(expected);
    expect(stored()).toEqual(after);
  });

  it('goes on when storage refuses', () => {
    const deny = () => {
      throw new DOMException('denied', 'SecurityError');
    };
    vi.stubGlobal('localStorage', { getItem: deny, setItem: deny, removeItem: deny });
    i18n.browserLang.value = 'de';
    expect(i18n.chooseStartLanguage()).toBe('de');
  });

  it('in English requests the language list and the key map, but no dictionary', async () => {
    i18n.browserLang.value = 'en';
    i18n.path.value = 'chat';
    i18n.startLanguage();
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    expect(calls.map((c) => c.url).sort()).toEqual(['/js/langs/en.json', '/js/translate/chat_enMd5.json']);
  });

  it('marks the browser language in the picker when it is not the current one', async () => {
    i18n.browserLang.value = 'de';
    i18n.lang.value = 'fr';
    await i18n.fetchLangs('fr');
    expect(calls[0].url).toBe('/js/langs/fr.json');
    expect(i18n.langs.value).toEqual([
      { value: 'en', label: 'English' },
      { value: 'de', label: 'Deutsch  <----  de' },
      { value: 'fr', label: 'Français' },
    ]);
  });
});

describe('language after the session record loads', () => {
  it.each([
    ['a hand-picked language overwrites the profile', { user_explicit_lang: 'fr' }, 'en', { UL: 'de' },
      'fr', { UL: 'fr', ul: 'fr' }, null],
    ['the client\'s language wins over a different profile and is sent', {}, 'it', { UL: 'de' },
      'it', { UL: 'it', ul: 'it' }, 'it'],
    ['the lower-case field counts when UL is missing', {}, 'de', { ul: 'de' },
      'de', { ul: 'de' }, null],
    ['same as the profile: kept', {}, 'es', { UL: 'es', ul: 'es' }, 'es', { UL: 'es', ul: 'es' }, null],
  ])('%s', (_name, before, current, record, expectedLang, expectedRecord, sent) => {
    seed(before);
    i18n.lang.value = current;
    const setUserLanguage = vi.fn((l: string) => {
      i18n.setLanguage(l);
    });
    const rec: Record<string, unknown> = { ...record };
    i18n.applyRecordLanguage(rec, setUserLanguage);
    expect(i18n.lang.value).toBe(expectedLang);
    expect(rec).toEqual(expectedRecord);
    if (sent) expect(setUserLanguage).toHaveBeenCalledWith(sent);
    else expect(setUserLanguage).not.toHaveBeenCalled();
  });

  it('a hand-picked choice is stored as explicit', () => {
    seed({ user_explicit_lang: 'fr' });
    i18n.applyRecordLanguage({ UL: 'en' }, vi.fn());
    expect(stored()).toMatchObject({ lslang: 'fr', user_explicit_lang: 'fr' });
  });
});

describe('setLanguage', () => {
  it('takes the base code, stores it and loads that language\'s dictionary and list', async () => {
    i18n.path.value = 'crm';
    const before = i18n.langUpdated.value;
    i18n.setLanguage('DE-at', true);
    expect(i18n.lang.value).toBe('de');
    expect(i18n.lslang.value).toBe('de');
    expect(stored()).toMatchObject({ lslang: 'de', user_explicit_lang: 'de' });
    expect(i18n.langUpdated.value).toBeGreaterThan(before);
    await vi.waitFor(() => expect(calls.map((c) => c.url).sort()).toEqual(['/js/langs/de.json', '/js/translate/crm_de.json']));
  });

  it('follows the route\'s page name and loads the new page\'s files', async () => {
    const hooks: Array<(to: { path: string }) => void> = [];
    i18n.trackPageName({ afterEach: (h: (to: { path: string }) => void) => hooks.push(h) } as never);
    i18n.lang.value = 'de';
    i18n.path.value = 'chat';
    hooks[0]({ path: '/crm' });
    expect(i18n.path.value).toBe('crm');
    hooks[0]({ path: '/crm' }); // same page: nothing new
    await vi.waitFor(() => expect(calls.map((c) => c.url).sort()).toEqual(['/js/translate/crm_de.json', '/js/translate/crm_enMd5.json']));
  });

  it.each([
    ['/chat', 'chat'],
    ['/index.html', 'index'],
    ['/', 'index'],
    ['', 'index'],
    ['//crm/editfields', 'crm'],
    ['/help.v2/x', 'help'],
  ])('page name of %j is %s', (p, expected) => {
    expect(i18n.pageName(p)).toBe(expected);
  });
});
