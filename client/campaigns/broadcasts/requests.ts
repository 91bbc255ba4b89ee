// The broadcast editor's and list's platform calls. Each goes through the
// page's fetch (the request layer) and reports failures as texts the caller
// shows; none throws.

import { readAnswer, type PlatformAnswer } from '../../core/api';
import { recordsOf } from './record';
import { channelsOf, type SenderChannel } from './channels';

const ACCEPT = { Accept: 'application/json' };
const q = encodeURIComponent;

export type Outcome = { ok: true; answer: PlatformAnswer } | { ok: false; error: string; network: boolean };

const errText = (a: PlatformAnswer | null, order: string[]) => {
  for (const k of order) {
    const v = a?.[k];
    if (typeof v === 'string' && v.trim()) return v;
  }
  return '';
};

/** A call judged by the platform's answer: `ok` true succeeds; anything else fails with the answer's text. */
async function call(path: string, init: RequestInit = {}, order = ['err', 'error', 'msg']): Promise<Outcome> {
  let res: Response;
  try {
    res = await fetch(path, { ...init, headers: { ...ACCEPT, ...(init.headers as Record<string, string> | undefined) } });
  } catch {
    return { ok: false, error: '', network: true };
  }
  const answer = await readAnswer(res);
  if (res.ok && answer && answer.ok === true) return { ok: true, answer };
  return { ok: false, error: errText(answer, order), network: false };
}

export async function readBroadcasts(): Promise<Record<string, unknown>[]> {
  try {
    const res = await fetch('/proc/campaigns?a=r2', { headers: ACCEPT });
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    return recordsOf(JSON.parse(await res.text()));
  } catch (e) {
    console.log('Error fetching campaigns:', e);
    return [];
  }
}

/** The campaign channels; null when they cannot be read (the caller falls back to the shared store's). */
export async function readChannels(): Promise<SenderChannel[] | null> {
  try {
    const res = await fetch('/proc2/chan?a=ro', { headers: ACCEPT });
    if (!res.ok) return null;
    const body = JSON.parse(await res.text()) as unknown;
    if (body && typeof body === 'object' && !Array.isArray(body) && (body as PlatformAnswer).ok === false) return null;
    return channelsOf(body);
  } catch {
    return null;
  }
}

export function writeBroadcast(record: Record<string, unknown>): Promise<Outcome> {
  const body = new FormData();
  body.append('data', JSON.stringify(record));
  return call('/proc/campaigns?a=w', { method: 'POST', body });
}

/** The id of a created record, from `replace.id`. */
export function createdId(answer: PlatformAnswer): string {
  const r = answer.replace;
  const id = r && typeof r === 'object' ? (r as Record<string, unknown>).id : undefined;
  return typeof id === 'string' ? id : typeof id === 'number' ? String(id) : '';
}

export function deleteBroadcast(id: string): Promise<Outcome> {
  return call(`/proc/campaigns?a=d&i=${q(id)}`);
}

export function uploadFile(file: File): Promise<Outcome> {
  const body = new FormData();
  body.append('file', file);
  return call('/proc/campaigns?a=upload', { method: 'POST', body });
}

export async function fetchSummary(id: string): Promise<string> {
  const r = await call(`/proc/campaigns?a=ai_summary&id=${q(id)}`);
  return r.ok && typeof r.answer.summary === 'string' ? r.answer.summary : '';
}

export function readAbStats(id: string): Promise<Outcome> {
  return call(`/proc/campaigns?a=ab_stats&id=${q(id)}`);
}

export function rolloutWinner(id: string, winnerId: string): Promise<Outcome> {
  return call('/proc/campaigns?a=ab_winner_rollout', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ id, winner_variant_id: winnerId }),
  });
}

export function createShortLink(url: string, campaignId: string): Promise<Outcome> {
  return call('/proc/shortlink?a=create', {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8' },
    body: new URLSearchParams({ url, campaignId }).toString(),
  }, ['error', 'err', 'msg']);
}

export function readLinkStats(campaignId: string): Promise<Outcome> {
  return call(`/proc/shortlink?a=stats&campaign_id=${q(campaignId)}`, {}, ['error', 'err', 'msg']);
}

export async function readOrgProfile(): Promise<Record<string, unknown>> {
  try {
    const res = await fetch('/proc2/org-profile', { headers: ACCEPT });
    const a = await readAnswer(res);
    return res.ok && a ? a : {};
  } catch {
    return {};
  }
}

export function emailAi(payload: Record<string, unknown>): Promise<Outcome> {
  return call('/proc2/email-ai', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(payload) }, ['error', 'err']);
}

/** One summary request in flight per broadcast: a second ask for the same id shares the first. */
export function summaryFetcher(fetchOne: (id: string) => Promise<string> = fetchSummary) {
  const inFlight = new Map<string, Promise<string>>();
  return (id: string): Promise<string> => {
    const running = inFlight.get(id);
    if (running) return running;
    const p = fetchOne(id).finally(() => inFlight.delete(id));
    inFlight.set(id, p);
    return p;
  };
}
