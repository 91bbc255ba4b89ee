// Template properties of the language layer and its start-up hook.

import type { App, Plugin } from 'vue';
import type { Router } from 'vue-router';
import { installErrorReporting } from '../api/errors';
import { n } from './format';
import { startLanguage, trackPageName } from './language';
import { md5Utf16 } from './md5';
import { browserLang, lang, langUpdated, langs, lslang, type LangOption } from './state';
import { timeago } from './timeago';
import { w, wSelect } from './translate';

/** The `$md5` facility. */
export const md5Facility = { md5: md5Utf16 };

declare module 'vue' {
  interface ComponentCustomProperties {
    $w: typeof w;
    $n: typeof n;
    $wSelect: typeof wSelect;
    $md5: typeof md5Facility;
    $timeago: typeof timeago;
    readonly $lang: string;
    readonly $langs: LangOption[];
    readonly $browserLang: string;
    readonly $lslang: string;
    readonly $langUpdated: number;
  }
}

/** Installs `$w`, `$n`, `$wSelect`, `$md5`, `$timeago` and the reactive `$lang`, `$langs`, … */
export const i18nPlugin: Plugin = {
  install(app: App) {
    const gp = app.config.globalProperties;
    gp.$w = w;
    gp.$n = n;
    gp.$wSelect = wSelect;
    gp.$md5 = md5Facility;
    gp.$timeago = timeago;
    const live: Record<string, () => unknown> = {
      $lang: () => lang.value,
      $langs: () => langs.value,
      $browserLang: () => browserLang.value,
      $lslang: () => lslang.value,
      $langUpdated: () => langUpdated.value,
    };
    for (const [name, get] of Object.entries(live)) {
      Object.defineProperty(gp, name, { get, enumerable: true, configurable: true });
    }
  },
};

/**
 * Start-up hook of the language layer: chooses the start language (and
 * requests its files), installs the template properties and the
 * application-wide error handler, and tracks the page name on route changes.
 */
export function installLanguage(app: App, router?: Router): string {
  const code = startLanguage();
  app.use(i18nPlugin);
  installErrorReporting(app);
  if (router) trackPageName(router);
  return code;
}
