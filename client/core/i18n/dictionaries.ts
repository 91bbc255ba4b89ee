// Dictionary files, the English key map and bulk translation of missing texts.

import { readAnswer } from '../api/answer';
import { baseLang, browserLang, dict, lang, langs, path, touchLangUpdated } from './state';

/** English text → dictionary key, from the platform's precomputed files and every computed key. */
export const enKeys = new Map<string, string>();

/** Page-and-language pairs ("chat_de") already requested in this page life. */
const requestedDicts = new Set<string>();

function stringEntries(v: unknown): Record<string, string> | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const out: Record<string, string> = {};
  for (const [k, s] of Object.entries(v)) if (typeof s === 'string') out[k] = s;
  return out;
}

async function getJson(url: string): Promise<unknown> {
  const res = await fetch(url);
  if (!res.ok) throw new Error('HTTP ' + res.status);
  const answer = await readAnswer(res);
  if (!answer) throw new Error('not a JSON object');
  return answer;
}

function mergeIntoDict(code: string, entries: Record<string, string>): void {
  dict[code] = { ...dict[code], ...entries };
}

async function loadDict(code: string, page: string): Promise<void> {
  try {
    const entries = stringEntries(await getJson('/js/translate/' + page + '_' + code + '.json'));
    if (!entries) throw new Error('not a dictionary');
    mergeIntoDict(code, entries);
    touchLangUpdated();
  } catch {
    // The interface stays in English for this page; never asked again in this page life.
    if (!dict[code]) dict[code] = {};
  }
}

/** Requests the current page's dictionary for a language, at most once per page life. */
export function fetchDict(language: string = lang.value): Promise<void> {
  const code = baseLang(language);
  const page = path.value;
  if (!code || code === 'en' || requestedDicts.has(page + '_' + code)) return Promise.resolve();
  requestedDicts.add(page + '_' + code);
  return loadDict(code, page);
}

/** Merges a page's precomputed English key map; failures are ignored. */
export async function fetchEnKeys(page: string = path.value): Promise<void> {
  try {
    const entries = stringEntries(await getJson('/js/translate/' + page + '_enMd5.json'));
    for (const [text, key] of Object.entries(entries ?? {})) enKeys.set(text, key);
  } catch {
    /* keys are computed locally instead */
  }
}

/** Loads the language picker's options in the given language; failures are ignored. */
export async function fetchLangs(language: string = lang.value): Promise<void> {
  try {
    const answer = (await getJson('/js/langs/' + baseLang(language) + '.json')) as { langs?: unknown };
    const names = stringEntries(answer.langs);
    if (!names) return;
    const browser = browserLang.value;
    langs.value = Object.entries(names).map(([value, label]) => ({
      value,
      label: value === browser && browser !== lang.value ? label + '  <----  ' + browser : label,
    }));
  } catch {
    /* the picker keeps its previous list */
  }
}

// ---- Bulk translation --------------------------------------------------------

export const BULK_DELAY_MS = 200;
export const BULK_BATCH_SIZE = 40;

/** language → (English text → key) of texts seen without a translation. */
const pending = new Map<string, Map<string, string>>();
/**
 * Texts the platform already answered for without giving a translation. They
 * are not asked again in this page life: each answer re-renders the views,
 * which would otherwise ask for them again every 200 ms.
 */
const answered = new Map<string, Set<string>>();

let timer: ReturnType<typeof setTimeout> | undefined;
let running = false;
let runAgain = false;

function setOf<T>(map: Map<string, T>, code: string, make: () => T): T {
  let v = map.get(code);
  if (!v) map.set(code, (v = make()));
  return v;
}

/** Notes a text with no translation yet and schedules a bulk pass. */
export function queueMissing(code: string, text: string, key: string): void {
  if (answered.get(code)?.has(text)) return;
  setOf(pending, code, () => new Map()).set(text, key);
  scheduleBulk();
}

/** Debounced: the pass runs 200 ms after the last call. */
export function scheduleBulk(): void {
  if (timer !== undefined) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = undefined;
    void runBulk();
  }, BULK_DELAY_MS);
}

async function sendBatch(code: string, texts: string[]): Promise<boolean> {
  try {
    const res = await fetch('/api/translate?bulk', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ lang: code, p: path.value || 'chat', q: texts }),
    });
    if (!res.ok) return false;
    const answer = await readAnswer(res);
    if (answer?.ok !== true) return false;
    const resp = stringEntries(answer.resp);
    if (resp) mergeIntoDict(code, resp);
    return true;
  } catch {
    return false;
  }
}

/** One bulk pass: pending texts in batches of 40, one batch after another. Failed batches stay pending. */
export async function runBulk(): Promise<void> {
  if (running) {
    runAgain = true;
    return;
  }
  if (baseLang(lang.value) === 'en') return;
  running = true;
  let anyOk = false;
  try {
    for (const [code, texts] of pending) {
      if (code === 'en') continue;
      const known = dict[code] ?? {};
      for (const [text, key] of texts) if (known[key]) texts.delete(text);
      const list = [...texts.keys()];
      for (let i = 0; i < list.length; i += BULK_BATCH_SIZE) {
        const batch = list.slice(i, i + BULK_BATCH_SIZE);
        if (!(await sendBatch(code, batch))) continue;
        anyOk = true;
        const done = setOf(answered, code, () => new Set());
        for (const text of batch) {
          texts.delete(text);
          done.add(text);
        }
      }
    }
  } finally {
    running = false;
    if (anyOk) touchLangUpdated();
    if (runAgain) {
      runAgain = false;
      scheduleBulk();
    }
  }
}
