// The token connections of the connector dialogs: what each one checks, which
// fields it sends and how, and what the user is told. One table, one sender.

import { readAnswer, type PlatformAnswer } from '../../../core/api/answer';

export const DEFAULT_APP_REPLY = "Hi, thanks for contacting us! We'll review your message and reply soon.";
export const DEFAULT_WORKPLACE_REPLY = "Hi! Thanks for reaching out. We'll get back to you shortly.";
export const DEFAULT_GOOGLE_CHAT_REPLY = 'Hi! Thanks for reaching out to us on Google. How can we help you today?';
export const DEFAULT_GOOGLE_REVIEWS_REPLY = 'Thank you so much for taking the time to share your feedback!';

/** Deployment settings of the connectors. */
export const CONNECTOR_SETTINGS = {
  /** The verification token WeChat is set up with unless the user gives another. */
  wechatVerificationToken: 'quillmere_wechat_verify',
} as const;

export type FormValues = Record<string, string | boolean>;

type Presence = 'always' | 'ifset';
type FieldRule = [name: string, from: (f: FormValues, inbox: string) => string, presence: Presence];

export interface Connection {
  action: string;
  method: 'post' | 'get';
  fields: FieldRule[];
  /** The first missing requirement's message, or null. */
  check: (f: FormValues, inbox: string) => string | null;
  success: string;
  failTitle: string;
  failText: string;
  failDefault: string;
  /** Said when the request could not reach the platform. */
  networkText: string;
  networkTitle?: string;
}

const s = (f: FormValues, k: string) => {
  const v = f[k];
  return typeof v === 'string' ? v.trim() : '';
};
const field = (name: string, key = name, presence: Presence = 'ifset'): FieldRule => [name, (f) => s(f, key), presence];
const inboxField = (presence: Presence = 'always'): FieldRule => ['g', (_f, inbox) => inbox, presence];
const sharedField: FieldRule = ['shared', (f) => (f.shared === false ? 'false' : 'true'), 'always'];
// The auto-reply is sent as typed (a first response may end with a space the user meant).
const frField: FieldRule = ['fr', (f) => (typeof f.fr === 'string' && f.fr.trim() ? f.fr : ''), 'ifset'];

const needInbox = (inbox: string) => (inbox ? null : 'Please select a Team Inbox');

export const CONNECTIONS: Record<string, Connection> = {
  tgadd: {
    action: 'tgadd',
    method: 'post',
    fields: [field('token', 'token', 'always'), inboxField(), field('n'), frField],
    check: (f, g) => (s(f, 'token') ? needInbox(g) : 'Please enter your Telegram Bot Token from @BotFather'),
    success: 'Telegram Bot connected successfully!',
    failTitle: 'Telegram Bot Error',
    failText: 'Error connecting Telegram Bot: ',
    failDefault: 'Please check your bot token.',
    networkText: 'Error connecting Telegram Bot. Please try again.',
  },
  tgbadd: {
    action: 'tgbadd',
    method: 'post',
    fields: [field('token', 'token', 'always'), inboxField(), field('n'), frField],
    check: (f, g) => (s(f, 'token') ? needInbox(g) : 'Please enter your Telegram Bot Token'),
    success: 'Telegram Business connected successfully!',
    failTitle: 'Telegram Business Error',
    failText: 'Error connecting Telegram Business: ',
    failDefault: 'Please check your bot token and Business Mode settings.',
    networkText: 'Error connecting Telegram Business. Please try again.',
  },
  slackadd: {
    action: 'slackadd',
    method: 'post',
    fields: [field('token'), field('channel_id'), field('workspace'), field('n'), sharedField, inboxField(), frField],
    check: (f, g) => (s(f, 'token') || s(f, 'channel_id') ? needInbox(g) : 'Please enter your Slack Bot Token or Channel ID'),
    success: 'Slack Connect channel connected!',
    failTitle: 'Slack Connection Error',
    failText: 'Error connecting Slack: ',
    failDefault: 'Please check credentials.',
    networkText: 'Error connecting Slack. Please try again.',
  },
  teamsadd: {
    action: 'teamsadd',
    method: 'post',
    fields: [field('token'), field('tenant_id'), field('channel_id'), field('n'), sharedField, inboxField(), frField],
    check: (f, g) => (s(f, 'token') || s(f, 'tenant_id') ? needInbox(g) : 'Please enter your Teams Bot Token or Microsoft 365 Tenant ID'),
    success: 'Microsoft Teams channel connected!',
    failTitle: 'Microsoft Teams Connection Error',
    failText: 'Error connecting Microsoft Teams: ',
    failDefault: 'Please check settings.',
    networkText: 'Error connecting Microsoft Teams. Please try again.',
  },
  gbpadd: {
    action: 'gbpadd',
    method: 'get',
    fields: [field('agent_id', 'agent_id', 'always'), field('token', 'token', 'always'), field('n', 'n', 'always'), inboxField(), ['fr', (f) => (typeof f.fr === 'string' ? f.fr : ''), 'always']],
    check: (f, g) => (s(f, 'agent_id') ? needInbox(g) : 'Please enter your Google Agent ID / Brand ID'),
    success: 'Google Business Chat connected!',
    failTitle: 'Google Business Chat Error',
    failText: 'Error connecting Google Business Chat: ',
    failDefault: 'Please check settings.',
    networkText: 'Error connecting Google Business Chat. Please try again.',
  },
  gbradd: {
    action: 'gbradd',
    method: 'get',
    fields: [field('location_id', 'location_id', 'always'), field('token', 'token', 'always'), field('n', 'n', 'always'), inboxField(), ['fr', (f) => (typeof f.fr === 'string' ? f.fr : ''), 'always']],
    check: (f, g) => (s(f, 'location_id') ? needInbox(g) : 'Please enter your Google Location ID / Place ID'),
    success: 'Google Business Reviews connected!',
    failTitle: 'Google Reviews Error',
    failText: 'Error connecting Google Reviews: ',
    failDefault: 'Please check settings.',
    networkText: 'Error connecting Google Reviews. Please try again.',
  },
  lineadd: {
    action: 'lineadd',
    method: 'post',
    fields: [field('token', 'token', 'always'), field('secret'), inboxField(), field('n'), frField],
    check: (f, g) => (s(f, 'token') ? needInbox(g) : 'Please enter your LINE Channel Access Token'),
    success: 'LINE channel connected!',
    failTitle: 'LINE Connection Error',
    failText: 'Error connecting LINE Channel: ',
    failDefault: 'Please check token.',
    networkText: 'Error connecting LINE Channel. Please try again.',
  },
  wechatadd: {
    action: 'wechatadd',
    method: 'post',
    fields: [field('appid', 'appid', 'always'), field('appsecret'), field('token'), inboxField(), field('n'), frField],
    check: (f, g) => (s(f, 'appid') ? needInbox(g) : 'Please enter your WeChat AppID'),
    success: 'WeChat channel connected!',
    failTitle: 'WeChat Connection Error',
    failText: 'Error connecting WeChat: ',
    failDefault: 'Please check details.',
    networkText: 'Error connecting WeChat. Please try again.',
  },
  viberadd: {
    action: 'viberadd',
    method: 'post',
    fields: [field('token', 'token', 'always'), field('n'), inboxField(), frField],
    check: (f, g) => (s(f, 'token') ? needInbox(g) : 'Please enter your Viber Bot Auth Token'),
    success: 'Viber Bot connected!',
    failTitle: 'Viber Connection Error',
    failText: 'Error connecting Viber: ',
    failDefault: 'Please check token.',
    networkText: 'Error connecting Viber. Please try again.',
  },
  tiktokadd: {
    action: 'tiktokadd',
    method: 'post',
    fields: [field('token'), field('username'), field('n'), inboxField('ifset')],
    check: (f) => (s(f, 'username') || s(f, 'token') ? null : 'Please enter your TikTok username or token'),
    success: 'TikTok channel connected!',
    failTitle: 'TikTok Connection Error',
    failText: 'Error connecting TikTok: ',
    failDefault: 'Please check details.',
    networkText: 'Error connecting TikTok. Please try again.',
  },
  liadd: {
    action: 'liadd',
    method: 'post',
    fields: [field('token', 'token', 'always'), field('company'), field('n'), inboxField('ifset')],
    check: (f) => (s(f, 'token') ? null : 'Please enter your LinkedIn Access Token'),
    success: 'LinkedIn connected!',
    failTitle: 'LinkedIn Connection Error',
    failText: 'Error connecting LinkedIn: ',
    failDefault: 'Please check token.',
    networkText: 'Error connecting LinkedIn. Please try again.',
  },
};

/** The connection's fields as [name, value] pairs, "if set" ones left out when empty. */
export function connectionFields(c: Connection, f: FormValues, inbox: string): [string, string][] {
  const out: [string, string][] = [];
  for (const [name, from, presence] of c.fields) {
    const value = from(f, inbox);
    if (presence === 'always' || value !== '') out.push([name, value]);
  }
  return out;
}

/**
 * The request of a connection. POSTs go to "/proc/chan" with the action both
 * in the multipart body, where the platform reads it, and in the address.
 */
export function connectionRequest(c: Connection, f: FormValues, inbox: string): { url: string; init: RequestInit } {
  const pairs = connectionFields(c, f, inbox);
  if (c.method === 'get') {
    const query = pairs.map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');
    return { url: `/proc/chan?a=${c.action}&${query}`, init: { headers: { Accept: 'application/json' } } };
  }
  const body = new FormData();
  body.append('a', c.action);
  for (const [k, v] of pairs) body.append(k, v);
  return { url: `/proc/chan?a=${c.action}`, init: { method: 'POST', body, headers: { Accept: 'application/json' } } };
}

export interface ConnectEnv {
  fetch: typeof fetch;
  t: (text: string) => string;
  /** Warnings (checks) and successes, already translated. */
  notify: (kind: 'positive' | 'warning', message: string) => void;
  /** The failure dialog; title and text already translated. */
  alert: (title: string, message: string) => void;
}

const errOf = (a: PlatformAnswer | null) => {
  for (const k of ['err', 'error', 'msg'] as const) if (typeof a?.[k] === 'string' && a[k]) return a[k] as string;
  return '';
};

/** Sends a connection after its checks; true when the platform made the channel. */
export async function sendConnection(env: ConnectEnv, c: Connection, f: FormValues, inbox: string): Promise<boolean> {
  const problem = c.check(f, inbox);
  if (problem) {
    env.notify('warning', env.t(problem));
    return false;
  }
  const { url, init } = connectionRequest(c, f, inbox);
  let answer: PlatformAnswer | null;
  try {
    answer = await readAnswer(await env.fetch(url, init));
  } catch {
    env.alert(env.t(c.networkTitle ?? c.failTitle), env.t(c.networkText));
    return false;
  }
  if (answer?.ok === true) {
    env.notify('positive', env.t(c.success));
    return true;
  }
  env.alert(env.t(c.failTitle), env.t(c.failText) + (errOf(answer) || env.t(c.failDefault)));
  return false;
}

/** Checked Meta accounts, joined for the connect call. */
export function metaSelection(checked: Record<string, boolean>, available: readonly { oc?: unknown }[]): string[] {
  return available.map((a) => String(a.oc ?? '')).filter((id) => id && checked[id] === true);
}

export const metaConnectAddress = (ids: string[]) => '/proc/chan?a=fbcm&i=' + ids.map(encodeURIComponent).join(',');

/** Connects the checked Meta accounts. */
export async function connectMeta(env: ConnectEnv, ids: string[]): Promise<boolean> {
  if (!ids.length) {
    env.notify('warning', env.t('Please select at least one page or account to add'));
    return false;
  }
  let answer: PlatformAnswer | null;
  try {
    answer = await readAnswer(await env.fetch(metaConnectAddress(ids), { headers: { Accept: 'application/json' } }));
  } catch {
    env.alert(env.t('Meta Connection Error'), env.t('Error connecting Meta channels. Please try again.'));
    return false;
  }
  if (answer?.ok === true) {
    env.notify('positive', env.t('Channel(s) connected successfully!'));
    return true;
  }
  env.alert(env.t('Meta Connection Failed'), env.t('Error: Meta was unable to connect your account at this time.'));
  return false;
}

/** Telegram's token shape (display only: submission does not depend on it). */
export const looksLikeTelegramToken = (token: string) => /^[0-9]{8,11}:[a-zA-Z0-9_-]{35}$/.test(token.trim());

/** Whole-window sign-in addresses. */
export function metaAuthAddress(liveOrigin: string, here: { origin: string; pathname: string }): string {
  return liveOrigin + '/api/fbauth?final=' + encodeURIComponent(here.origin + here.pathname + '?t=fbadd#/channels');
}
export const tiktokAuthAddress = (inbox: string) => '/api/tiktok?a=login&g=' + encodeURIComponent(inbox);
export const LINKEDIN_AUTH = '/api/linkedin?a=login';
export const TWITTER_AUTH = '/api/twitter?a=login';
