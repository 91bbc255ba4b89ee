// Unread counts of customer conversations and internal chat, from the
// conversation lists the platform sends.

export interface UnreadEntry {
  /** unread messages */
  ur?: unknown;
  /** last sender */
  s?: unknown;
  id?: unknown;
  /** group id */
  g?: unknown;
  /** time of the last message (same unit as the read marks) */
  d?: unknown;
}

export interface Me {
  id: string;
  email: string;
}

export const CUSTOMER_UNREAD_URL = '/proc2/chat?a=listchat&lf=100&l=100&p=1';
export const INTERNAL_UNREAD_URL = '/proc2/chat?a=listchat&lf=100&l=100&p=1&c=it';

export const readMarksKey = (userId: string) => `quillmere_read_ts_${userId}`;

/** The list of an answer (a bare list, or an object whose `result` is one); null for anything else. */
export function entriesOf(answer: unknown): UnreadEntry[] | null {
  const list = Array.isArray(answer)
    ? answer
    : answer && typeof answer === 'object' && Array.isArray((answer as { result?: unknown }).result)
      ? (answer as { result: unknown[] }).result
      : null;
  return list ? (list.filter((e) => e && typeof e === 'object') as UnreadEntry[]) : null;
}

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function customerUnread(entries: UnreadEntry[]): number {
  return entries.reduce((sum, e) => (isNumber(e.ur) && e.ur > 0 ? sum + e.ur : sum), 0);
}

function positive(v: unknown): number {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/**
 * Internal unread: skips entries with nothing unread, entries the user sent last
 * (by id, "s" for the system, or e-mail), and entries whose read mark (by `id`,
 * else `g`) reaches the last message; others add `ur`, or 1 when it is no number.
 */
export function internalUnread(entries: UnreadEntry[], me: Me, readMarks: Record<string, unknown>): number {
  let sum = 0;
  for (const e of entries) {
    if (isNumber(e.ur) && e.ur <= 0) continue;
    const sender = e.s;
    if (sender === 's' || (me.id && sender === me.id) || (me.email && sender === me.email)) continue;
    const byId = e.id !== undefined && e.id !== null ? readMarks[String(e.id)] : undefined;
    const mark = positive(byId !== undefined ? byId : e.g !== undefined && e.g !== null ? readMarks[String(e.g)] : undefined);
    const last = positive(e.d);
    if (mark > 0 && last > 0 && mark >= last) continue;
    sum += isNumber(e.ur) ? e.ur : 1;
  }
  return sum;
}

export function loadReadMarks(userId: string): Record<string, unknown> {
  if (!userId) return {};
  try {
    const raw = globalThis.localStorage?.getItem(readMarksKey(userId));
    const parsed: unknown = raw ? JSON.parse(raw) : null;
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

