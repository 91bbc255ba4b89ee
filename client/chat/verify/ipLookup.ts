// Resolving a visitor's IP address: the platform's source, then its second
// source, and only on a plain-HTTP page a configured public service. Every
// request bypasses the HTTP cache. Answers are read field by field; a field of
// the wrong type reads as missing.

import { readAnswer } from '../../core/api';
import { isRecord, str } from './verifyRules';

export interface IpInfo {
  status: string;
  message: string;
  query: string;
  city: string;
  regionName: string;
  region: string;
  country: string;
  countryCode: string;
  zip: string;
  lat: number | null;
  lon: number | null;
  timezone: string;
  isp: string;
  org: string;
  as: string;
  /** The answer as it came, for "Raw Response Payload". */
  raw: Record<string, unknown>;
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function readIp(answer: Record<string, unknown>): IpInfo {
  return {
    status: str(answer.status),
    message: str(answer.message),
    query: str(answer.query),
    city: str(answer.city),
    regionName: str(answer.regionName),
    region: str(answer.region),
    country: str(answer.country),
    countryCode: str(answer.countryCode),
    zip: str(answer.zip),
    lat: num(answer.lat),
    lon: num(answer.lon),
    timezone: str(answer.timezone),
    isp: str(answer.isp),
    org: str(answer.org),
    as: str(answer.as),
    raw: answer,
  };
}

/** How strictly an answer is taken: the panel also takes one with `query` or `city`; the IP view wants "success". */
export type Strictness = 'panel' | 'view';

export type IpOutcome = { kind: 'found'; info: IpInfo } | { kind: 'failed'; message: string } | { kind: 'none' };

export function judgeIpAnswer(answer: unknown, strictness: Strictness): IpOutcome {
  if (!isRecord(answer)) return { kind: 'none' };
  const info = readIp(answer);
  if (info.status === 'success' || (strictness === 'panel' && info.status !== 'fail' && (info.query || info.city))) return { kind: 'found', info };
  if (info.status === 'fail') return { kind: 'failed', message: info.message };
  return { kind: 'none' };
}

/** The public service's address for an IP, when one is configured ('{ip}' stands for the address). */
export function publicServiceUrl(ip: string, template: string, pageProtocol: string, devBuild: boolean): string {
  if (!template || devBuild || pageProtocol !== 'http:') return '';
  return template.replace('{ip}', encodeURIComponent(ip));
}

const PUBLIC_SERVICE: string = (import.meta.env.VITE_QUILLMERE_IP_SERVICE as string | undefined) ?? '';

/** The configured public service's page for an IP, for opening in the browser ('' when none is configured). */
export const ipServicePage = (ip: string): string => (PUBLIC_SERVICE ? PUBLIC_SERVICE.replace('{ip}', encodeURIComponent(ip)) : '');

async function getAnswer(path: string): Promise<unknown> {
  try {
    const res = await fetch(path, { cache: 'no-store', headers: { Accept: 'application/json' } });
    return res.ok ? await readAnswer(res) : null;
  } catch {
    return null;
  }
}

/**
 * Asks the sources in turn. A "fail" answer stops the search with its message
 * in the IP view; the panel goes on to the next source.
 */
export async function resolveIp(ip: string, strictness: Strictness): Promise<IpOutcome> {
  const paths = [`/proc2/contacts?a=ip&ip=${encodeURIComponent(ip)}`, `/proc/super?a=ip&ip=${encodeURIComponent(ip)}`];
  const extra = publicServiceUrl(ip, PUBLIC_SERVICE, globalThis.location?.protocol ?? '', import.meta.env.DEV);
  if (extra) paths.push(extra);
  let failure: IpOutcome = { kind: 'none' };
  for (const path of paths) {
    const outcome = judgeIpAnswer(await getAnswer(path), strictness);
    if (outcome.kind === 'found') return outcome;
    if (outcome.kind === 'failed') {
      if (strictness === 'view') return outcome;
      failure = outcome;
    }
  }
  return failure;
}
