// The batch merge: many {primary, secondary} pairs in one request. The
// journal is told about the merges and the organisation's other sessions
// are told to read their lists again.

import { answerError, readAnswer } from '../../core/api';

export const BATCH_MERGE_PATH = '/proc2/contacts?a=batchmerge';

export interface MergePair {
  p: string;
  s: string;
}

export type BatchMergeResult = { ok: true; results: unknown[] } | { ok: false; error: string };

/** Sends the pairs; an HTTP error, an unreadable answer, `ok` false or an `error` fail it. */
export async function sendBatchMerge(pairs: readonly MergePair[]): Promise<BatchMergeResult> {
  const form = new FormData();
  form.append('json', JSON.stringify({ merges: pairs.map((m) => ({ p: m.p, s: m.s })) }));
  let res: Response;
  try {
    res = await fetch(BATCH_MERGE_PATH, { method: 'POST', body: form, headers: { Accept: 'application/json' } });
  } catch {
    return { ok: false, error: 'Network error' };
  }
  const a = await readAnswer(res);
  if (!res.ok) return { ok: false, error: answerError(a, `HTTP ${res.status}`, ['error', 'err', 'msg']) };
  if (!a) return { ok: false, error: 'Unreadable answer' };
  if (a.ok === false || (typeof a.error === 'string' && a.error)) return { ok: false, error: answerError(a, 'Refused', ['error', 'err', 'msg']) };
  return { ok: true, results: Array.isArray(a.results) ? a.results : [] };
}

/** Records the merges in the journal; a failure is only logged. */
export async function postJournalBatchMerge(pairs: readonly MergePair[]): Promise<void> {
  try {
    const res = await fetch('/proc/notes', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ action: 'batchmerge', merges: pairs.map((m) => ({ primary: m.p, secondary: m.s })) }),
    });
    if (!res.ok) console.log('[Contacts] journal batch merge failed:', res.status);
  } catch (e) {
    console.log('[Contacts] journal batch merge failed:', e);
  }
}
