// The platform addresses of the internal chat. Every name, description and
// text put in an address is URL-encoded, so "R&D #1 50%" arrives whole.

const enc = encodeURIComponent;

export const listUrl = (page: number) => `/proc2/chat?a=listchat&lf=50&l=100&p=${page}&c=it`;
export const messagesUrl = (page: number, conv: string) => `/proc2/chat?a=rms&lf=50&l=100&p=${page}&h_id=${enc(conv)}`;
export const markReadUrl = (conv: string) => `/proc2/chat?a=markread&c=${enc(conv)}`;
export const TEAM_URL = '/proc2/process?a=r&aa=u';
export const PRESENCE_URL = '/proc/push?a=presence';

export const createTopicUrl = (name: string, desc: string, priv: boolean) =>
  `/proc/inboxes?a=s&i=add&n=${enc(name)}&desc=${enc(desc)}&private=${priv ? 1 : 0}`;
export const editTopicUrl = (id: string, name: string, desc: string) => `/proc/inboxes?a=s&i=${enc(id)}&n=${enc(name)}&desc=${enc(desc)}`;
export const deleteTopicUrl = (id: string, name: string) => `/proc/inboxes?a=d&i=${enc(id)}&n=${enc(name)}`;

export interface MembershipChange {
  topic: string;
  /** The whole member list; left out when only the name or description change. */
  members?: readonly string[];
  name: string;
  desc?: string;
  private?: boolean;
}

export function membershipUrl(m: MembershipChange): string {
  let url = `/proc2/chat?a=ugr&c=${enc(m.topic)}`;
  if (m.members) url += `&gr=${enc(m.members.join(','))}`;
  url += `&n=${enc(m.name)}`;
  if (m.desc !== undefined) url += `&desc=${enc(m.desc)}`;
  if (m.private !== undefined) url += `&private=${m.private ? 1 : 0}`;
  return url;
}

export const rejoinUrl = (topic: string, body: string) => `/proc2/chat?a=s&c=${enc(topic)}&b=${enc(body)}&channel=it`;

/** GET an answer as JSON; null when it is no JSON. Network failures throw. */
export async function getJson(url: string): Promise<unknown> {
  const res = await fetch(url, { headers: { Accept: 'application/json' } });
  try {
    return JSON.parse(await res.text()) as unknown;
  } catch {
    return null;
  }
}

/** The error text of an answer (`err`, `error` or `msg`), '' when none. */
export function answerErr(a: unknown): string {
  if (!a || typeof a !== 'object') return '';
  const o = a as Record<string, unknown>;
  for (const k of ['err', 'error', 'msg']) if (typeof o[k] === 'string' && o[k]) return o[k] as string;
  return '';
}

export const isOkAnswer = (a: unknown): boolean => !!a && typeof a === 'object' && (a as { ok?: unknown }).ok === true;
