// The drip editor's platform calls.

import { answerError, readAnswer } from '../../core/api';
import { loadSequence, outgoingRecord, stagesFromSchema, type ChannelRecord, type DripSequence, type StageOption } from './model';

const ACCEPT_JSON = { Accept: 'application/json' };

export type WriteOutcome = { ok: true; id: string } | { ok: false; message: string; network: boolean };

/** The stored sequences; throws when they cannot be read (the caller logs it). */
export async function readDrips(fetchFn: typeof fetch = globalThis.fetch): Promise<DripSequence[]> {
  const res = await fetchFn('/proc/campaigns?a=drip_r', { headers: ACCEPT_JSON, cache: 'no-store' });
  const answer = await readAnswer(res);
  if (!res.ok || !answer || answer.ok === false) throw new Error(answerError(answer, 'HTTP ' + res.status));
  return Array.isArray(answer.data) ? answer.data.map(loadSequence) : [];
}

/** Posts the sequence (multipart field `data`) without its enrolment counters. */
export async function writeDrip(seq: DripSequence, fetchFn: typeof fetch = globalThis.fetch): Promise<WriteOutcome> {
  const body = new FormData();
  body.append('data', JSON.stringify(outgoingRecord(seq)));
  let res: Response;
  try {
    res = await fetchFn('/proc/campaigns?a=drip_w', { method: 'POST', headers: ACCEPT_JSON, body });
  } catch (e) {
    return { ok: false, message: e instanceof Error ? e.message : String(e), network: true };
  }
  const answer = await readAnswer(res);
  if (res.ok && answer && answer.ok !== false) return { ok: true, id: typeof answer.id === 'string' ? answer.id : seq.id };
  return { ok: false, message: answerError(answer, '', ['err', 'error', 'msg']), network: false };
}

export async function deleteDrip(id: string, fetchFn: typeof fetch = globalThis.fetch): Promise<boolean> {
  try {
    const res = await fetchFn('/proc/campaigns?a=drip_d&id=' + encodeURIComponent(id), { headers: ACCEPT_JSON });
    const answer = await readAnswer(res);
    return res.ok && answer !== null && answer.ok !== false;
  } catch {
    return false;
  }
}

/** Campaign sender channels (`ch`, or a bare list); empty when they cannot be read. */
export async function readCampaignChannels(fetchFn: typeof fetch = globalThis.fetch): Promise<ChannelRecord[]> {
  try {
    const res = await fetchFn('/proc2/chan?a=ro', { headers: ACCEPT_JSON });
    const raw: unknown = JSON.parse(await res.text());
    const list = Array.isArray(raw) ? raw : raw && typeof raw === 'object' ? (raw as { ch?: unknown }).ch : null;
    return Array.isArray(list) ? list.filter((c): c is ChannelRecord => !!c && typeof c === 'object') : [];
  } catch (e) {
    console.log('Error loading drip details:', e);
    return [];
  }
}

/** Lifecycle stages and the campaign audience from the contact form answer. */
export async function readFormAndAudience(fetchFn: typeof fetch = globalThis.fetch): Promise<{ stages: StageOption[]; audience: unknown[] }> {
  try {
    const res = await fetchFn('/proc2/contacts?a=cfr&_t=' + Date.now(), { headers: ACCEPT_JSON, cache: 'no-store' });
    const answer = await readAnswer(res);
    return { stages: stagesFromSchema(answer?.input), audience: Array.isArray(answer?.data) ? answer.data : [] };
  } catch (e) {
    console.log('Error loading lifecycle stage options:', e);
    return { stages: stagesFromSchema(null), audience: [] };
  }
}

export type UploadOutcome = { ok: true; me: string } | { ok: false; message: string; network: boolean };

/** Stores a file for a message (multipart field `file`); the answer's `me` is its address. */
export async function uploadCampaignFile(file: Blob, name = 'file', fetchFn: typeof fetch = globalThis.fetch): Promise<UploadOutcome> {
  const body = new FormData();
  body.append('file', file, name);
  let res: Response;
  try {
    res = await fetchFn('/proc/campaigns?a=upload', { method: 'POST', headers: ACCEPT_JSON, body });
  } catch (e) {
    return { ok: false, message: e instanceof Error ? e.message : String(e), network: true };
  }
  const answer = await readAnswer(res);
  if (res.ok && answer && answer.ok !== false && typeof answer.me === 'string' && answer.me) return { ok: true, me: answer.me };
  return { ok: false, message: answerError(answer, '', ['err', 'error', 'msg']), network: false };
}
