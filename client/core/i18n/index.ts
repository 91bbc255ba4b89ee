// Language and translation: the interface language, the per-page
// dictionaries, the lookup `w`, bulk translation of missing texts, number
// formatting and relative time.

export { md5Utf16 } from './md5';
export {
  lang,
  lslang,
  browserLang,
  langs,
  langUpdated,
  dict,
  path,
  baseLang,
  browserLanguage,
  pageName,
  type LangOption,
} from './state';
export {
  fetchDict,
  fetchEnKeys,
  fetchLangs,
  enKeys,
  runBulk,
  BULK_DELAY_MS,
  BULK_BATCH_SIZE,
} from './dictionaries';
export { w, wSelect, keyOf } from './translate';
export {
  setLanguage,
  chooseStartLanguage,
  startLanguage,
  applyRecordLanguage,
  trackPageName,
  type LanguageRecord,
} from './language';
export { n, intlData, type IntlEntry } from './format';
export { timeago, ageUnit, timestampMillis } from './timeago';
export { i18nPlugin, installLanguage, md5Facility } from './plugin';
