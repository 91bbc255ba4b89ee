// Visible texts of this module go through the application's translation
// function, installed as the template property `$w`. Until one is installed
// (unit tests, early start-up) the English text is shown.

import { getCurrentInstance } from 'vue';

export type Translate = (text: string) => string;

export function useTranslate(): Translate {
  const w: unknown = getCurrentInstance()?.appContext.config.globalProperties.$w;
  return typeof w === 'function' ? (text) => String((w as Translate)(text)) : (text) => text;
}
