// The designer's platform calls: the schema read and save, the contact count.

import { answerError, readAnswer, type PlatformAnswer } from '../../core/api';
import { schemaFromAnswer, type FieldSchema } from './schema';

const ACCEPT_JSON = { Accept: 'application/json' };

/** A write counts as taken only with an HTTP success and a JSON answer that is not `ok: false`. */
export function accepted(res: Response, answer: PlatformAnswer | null): boolean {
  return res.ok && answer !== null && answer.ok !== false;
}

/** The schema, or null when it could not be read (logged). */
export async function readSchema(fetchFn: typeof fetch = globalThis.fetch): Promise<FieldSchema | null> {
  try {
    const res = await fetchFn('/proc2/contacts?a=cfr&_t=' + Date.now(), { headers: ACCEPT_JSON, cache: 'no-store' });
    const answer = await readAnswer(res);
    if (res.ok && answer && answer.ok !== false) return schemaFromAnswer(answer);
    console.log('[CRM] reading the contact form failed:', res.status, answerError(answer));
  } catch (e) {
    console.log('[CRM] reading the contact form failed:', e);
  }
  return null;
}

export type SaveOutcome = { ok: true } | { ok: false; message: string };

/** Posts the whole schema in one multipart request (field `json`). */
export async function saveSchema(schema: FieldSchema, fetchFn: typeof fetch = globalThis.fetch): Promise<SaveOutcome> {
  const body = new FormData();
  body.append('json', JSON.stringify(schema));
  try {
    const res = await fetchFn('/proc2/contacts?a=cfs', { method: 'POST', headers: ACCEPT_JSON, body });
    const answer = await readAnswer(res);
    if (accepted(res, answer)) return { ok: true };
    return { ok: false, message: answerError(answer, res.ok ? '' : 'HTTP ' + res.status) };
  } catch (e) {
    return { ok: false, message: e instanceof Error ? e.message : String(e) };
  }
}

/** The organisation's number of contacts; null when it cannot be read. */
export async function readContactCount(fetchFn: typeof fetch = globalThis.fetch): Promise<number | null> {
  try {
    const res = await fetchFn('/proc2/contacts?a=count', { headers: ACCEPT_JSON });
    const answer = await readAnswer(res);
    const n = Number(answer?.count);
    return res.ok && answer && answer.ok !== false && Number.isFinite(n) ? n : null;
  } catch {
    return null;
  }
}
