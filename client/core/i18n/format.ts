// Number formatting and per-language number-format data.

import { readAnswer } from '../api/answer';
import { baseLang, lang } from './state';

export interface IntlEntry {
  /** English name of the language. */
  n: string;
  /** Native name. */
  natN: string;
  /** Currency name and sign, and the side the sign goes on ("left"/"right"). */
  curN: string;
  curS: string;
  a: string;
}

const ENGLISH: IntlEntry = { n: 'English', natN: 'English', curN: 'Dollar', curS: '$', a: 'left' };

let table: Record<string, Partial<IntlEntry>> = { en: ENGLISH };
let loading: Promise<void> | null = null;
let loaded = false;

async function loadTable(): Promise<void> {
  try {
    const res = await fetch('/js/translate/_intl.min.json');
    const data = res.ok ? await readAnswer(res) : null;
    if (data && typeof data.en === 'object' && data.en !== null) {
      table = data as Record<string, Partial<IntlEntry>>;
      loaded = true;
      return;
    }
  } catch {
    /* fall through: try again on a later call */
  }
  loading = null;
}

/** A language's number-format value for a key, else the English one. Loads the table when the language is unknown. */
export async function intlData(key: keyof IntlEntry | string, language: string = lang.value): Promise<unknown> {
  const code = baseLang(language) || 'en';
  if (!(code in table) && !loaded) {
    loading ??= loadTable();
    await loading;
  }
  const own = table[code] as Record<string, unknown> | undefined;
  const en = (table.en ?? ENGLISH) as Record<string, unknown>;
  return own?.[key] ?? en[key];
}

/** Formats a number in the language's format; with `currency`, as US dollars. */
export function n(value: unknown, language?: string, currency = false): string {
  const num = typeof value === 'number' ? value : Number(value);
  const code = baseLang(language || lang.value) || 'en';
  const options: Intl.NumberFormatOptions | undefined = currency ? { style: 'currency', currency: 'USD' } : undefined;
  try {
    return new Intl.NumberFormat(code, options).format(num);
  } catch {
    return new Intl.NumberFormat('en', options).format(num);
  }
}
