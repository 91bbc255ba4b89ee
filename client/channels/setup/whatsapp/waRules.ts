// WhatsApp set-up rules as plain functions: usernames, the manual
// connection's defaults and request, the Embedded Signup finish call, and the
// messages Meta's pop-up posts back.

import { DEFAULT_APP_REPLY } from '../connectors/connections';

/** Deployment settings of the WhatsApp set-up. */
export const WA_SETTINGS = {
  /** The Meta app used until the platform names its own. */
  defaultAppId: '1077207914291145',
  /** The platform's shared WhatsApp Business Account. */
  sharedWabaId: '100000000000001',
  sdkVersion: 'v20.0',
  sdkSource: 'https://connect.facebook.net/en_US/sdk.js',
  /** How long the SDK may take to call back after its script was added. */
  sdkTimeoutMs: 10_000,
} as const;

/** The web origins Meta's Embedded Signup pop-up posts from. */
export const META_ORIGINS = ['https://www.facebook.com', 'https://web.facebook.com'] as const;

export type UsernameStatus = 'idle' | 'format' | 'checking' | 'available' | 'fb_page_linked' | 'rate_limited' | 'taken';

/** The typed username without one leading "@", trimmed and lower-cased. */
export const cleanUsername = (raw: string) => String(raw ?? '').replace(/^@/, '').trim().toLowerCase();

const USERNAME = /^[a-z0-9_][a-z0-9._]{1,33}[a-z0-9_]$/;
const SHORT_USERNAME = /^[a-z0-9_]{3}$/;

/** Why a cleaned username cannot be checked, as a status and message; null when it can. */
export function usernameProblem(name: string): { status: UsernameStatus; message: string } | null {
  if (!name) return { status: 'idle', message: '' };
  if (name.length < 3) return { status: 'format', message: 'Username must be at least 3 characters.' };
  if (name.length > 35) return { status: 'format', message: 'Username cannot exceed 35 characters.' };
  if (!USERNAME.test(name) && !SHORT_USERNAME.test(name)) {
    return { status: 'format', message: 'Use lowercase letters, numbers, underscores, or periods. Cannot start or end with a period.' };
  }
  return null;
}

export interface UsernameVerdict {
  status: UsernameStatus;
  /** Translated text, or a platform text shown as it is (`raw`). */
  message: string;
  raw: boolean;
  metaStatus?: string;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');

/** What an availability answer means for `name`; null answers (HTML, nothing) count as "not available". */
export function availabilityVerdict(name: string, answer: Record<string, unknown> | null): UsernameVerdict {
  const err = str(answer?.err);
  if (answer?.available === true) return { status: 'available', message: `@${name} is available!`, raw: true, metaStatus: str(answer.status) || 'reserved' };
  const reason = str(answer?.reason);
  if (reason === 'fb_page_linked') return err ? { status: 'fb_page_linked', message: err, raw: true } : { status: 'fb_page_linked', message: 'Associated with an unlinked Facebook Page.', raw: false };
  if (reason === 'rate_limited') return err ? { status: 'rate_limited', message: err, raw: true } : { status: 'rate_limited', message: 'Meta rate limit reached.', raw: false };
  if (reason === 'format') return err ? { status: 'format', message: err, raw: true } : { status: 'format', message: 'Format invalid.', raw: false };
  return err ? { status: 'taken', message: err, raw: true } : { status: 'taken', message: `@${name} is not available.`, raw: true };
}

/** The status a refused assignment leaves, from the platform's error text. */
export function refusedAssignStatus(err: string): UsernameStatus {
  if (err.includes('Facebook Page')) return 'fb_page_linked';
  if (err.includes('Rate Limit') || err.includes('too many times')) return 'rate_limited';
  return 'taken';
}

const digits = (v: unknown) => String(v ?? '').replace(/\D/g, '');
/** A number's comparison key: its digits, a 10-digit number with "1" in front. */
const numberKey = (v: unknown) => {
  const d = digits(v);
  return d.length === 10 ? '1' + d : d;
};

/** The manual connection's auto-reply: the entered one, else that of a channel on the same number, else the default. */
export function manualAutoReply(entered: string, phone: string, channels: readonly Record<string, unknown>[]): string {
  if (entered.trim()) return entered;
  const key = numberKey(phone);
  if (key) {
    for (const c of channels) {
      const address = str(c.oc) || str(c.ph) || str(c.n);
      if (numberKey(address) === key && str(c.fr).trim()) return str(c.fr);
    }
  }
  return DEFAULT_APP_REPLY;
}

/** The manual connection's channel name: the entered one, else "WhatsApp (last four digits)". */
export function manualName(entered: string, phone: string): string {
  if (entered.trim()) return entered.trim();
  const d = digits(phone);
  return d ? `WhatsApp (${d.slice(-4)})` : 'WhatsApp';
}

export interface ManualForm {
  phone: string;
  username: string;
  phoneNumberId: string;
  wabaId: string;
  token: string;
  name: string;
}

export function manualAddress(form: ManualForm, inbox: string, fr: string, org: string): string {
  const enc = encodeURIComponent;
  const fields: [string, string][] = [
    ['phone', form.phone.trim()],
    ['token', form.token.trim()],
    ['phone_number_id', form.phoneNumberId.trim()],
    ['waba_id', form.wabaId.trim()],
    ['username', form.username.trim()],
    ['g', inbox],
    ['n', manualName(form.name, form.phone)],
    ['fr', fr],
  ];
  let url = '/proc/chan?a=waadd&' + fields.map(([k, v]) => `${k}=${enc(v)}`).join('&');
  if (org) url += `&s=${enc(org)}`;
  return url;
}

export interface SignupSession {
  phone_number_id: string;
  waba_id: string;
}

export function finishBody(code: string, session: SignupSession, inbox: string, fr: string, org: string) {
  return { a: 'wa_embedded_finish', code, waba_id: session.waba_id, phone_number_id: session.phone_number_id, g: inbox, fr, s: org };
}

const asText = (v: unknown) => (v === undefined || v === null ? '' : String(v));

/**
 * The ids a message from Meta's pop-up carries, or null for anything else:
 * other origins, text that is not JSON, other events, no ids.
 */
export function signupSessionFrom(origin: string, data: unknown): SignupSession | null {
  if (!(META_ORIGINS as readonly string[]).includes(origin)) return null;
  let value: unknown = data;
  if (typeof data === 'string') {
    try {
      value = JSON.parse(data);
    } catch {
      return null;
    }
  }
  if (!value || typeof value !== 'object') return null;
  const msg = value as Record<string, unknown>;
  if (msg.type !== 'WA_EMBEDDED_SIGNUP' && msg.event !== 'FINISH') return null;
  const payload = (msg.data && typeof msg.data === 'object' ? msg.data : msg) as Record<string, unknown>;
  if (payload.phone_number_id === undefined && payload.waba_id === undefined) return null;
  return { phone_number_id: asText(payload.phone_number_id), waba_id: asText(payload.waba_id) };
}

/** The first SMS number that has no WhatsApp channel yet, with its channel. */
export function firstNumberWithoutWa(channels: readonly Record<string, unknown>[]): Record<string, unknown> | null {
  return channels.find((c) => c._isSms === true && c._canAddWa === true && c._hasWa !== true) ?? null;
}
