// Test fixtures of the conversation list: a fake platform answering list
// requests by address, and a list environment recording what the page would
// send to the stores and the socket.

import { vi } from 'vitest';
import type { ConversationRow } from '../types';
import type { CachedChat } from '../store';
import type { ListEnv } from './useConversationList';

export type Answer = unknown | Error | Promise<unknown>;
/** A handler gets the full address and answers with a body, an Error (network failure) or a held promise. */
export type Route = (url: string) => Answer;

/** Answers by the longest matching address part; unknown addresses fail like a network error. */
export function fakePlatform(routes: Record<string, Route>) {
  const calls: string[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL): Promise<Response> => {
    const url = String(input);
    calls.push(url);
    const key = Object.keys(routes)
      .filter((k) => url.includes(k))
      .sort((a, b) => b.length - a.length)[0];
    if (key === undefined) throw new TypeError('Failed to fetch ' + url);
    const answer = await routes[key](url);
    if (answer instanceof Error) throw answer;
    return new Response(JSON.stringify(answer ?? null), { status: 200 });
  });
  return { fetch: fetch as unknown as typeof globalThis.fetch, calls, callsTo: (part: string) => calls.filter((u) => u.includes(part)) };
}

/** An answer the test releases when it chooses. */
export function held<T = unknown>() {
  let release!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (release = resolve));
  return { promise, release };
}

const hex = (n: number) => n.toString(16).padStart(24, '0');
export const idOf = hex;

/** `count` conversations with ids 1…count, newest first. */
export function makeRows(count: number, from = 1, over: Partial<ConversationRow> = {}): ConversationRow[] {
  return Array.from({ length: count }, (_, k) => ({
    id: hex(from + k),
    c: 'tw',
    n: `Customer ${from + k}`,
    tc: `1415555${String(from + k).padStart(4, '0')}`,
    b: `message ${from + k}`,
    d: 1_760_000_000 - (from + k),
    g: 'ib-main',
    gr: ['ib-main'],
    ...over,
  }));
}

/** A row as the local store gives it back. */
export const cachedRow = (row: ConversationRow): CachedChat => ({ ...row, id: String(row.id), orgId: 'org-1', updatedAt: 1 });

/** Pages of a list of rows the way the platform serves them (50 first, then 100). */
export function pagedList(all: () => ConversationRow[]): Route {
  return (url) => {
    const p = Number(/[?&]p=(\d+)/.exec(url)?.[1] ?? 1);
    const start = p === 1 ? 0 : 50 + (p - 2) * 100;
    return { ok: true, result: all().slice(start, start + (p === 1 ? 50 : 100)).map((r) => ({ ...r })) };
  };
}

export const GROUPS = {
  'ib-main': { t: 'i', n: 'Main', c: '#00c5cd', gr: ['u-me'] },
  'ib-sales': { t: 'i', n: 'Sales', c: '#f59e0b', gr: ['u-me'] },
  'u-me': { t: 'u', n: 'Me Myself' },
  'u-theo': { t: 'u', n: 'Theo Marchetti' },
};

export function fakeEnv(fetch: typeof globalThis.fetch, over: Partial<ListEnv> = {}) {
  const saved: { rows: ConversationRow[]; org: string }[] = [];
  const cached: CachedChat[] = [];
  const frames: Record<string, unknown>[] = [];
  const counts: number[] = [];
  const env: ListEnv = {
    fetch,
    storage: {
      saveCachedChats: vi.fn(async (rows: readonly ConversationRow[], org: string) => {
        saved.push({ rows: rows.slice(), org });
        return true;
      }),
      getCachedChats: vi.fn(async () => cached.map((r) => ({ ...r }))),
      saveCachedMessages: vi.fn(async () => true),
      getCachedMessages: vi.fn(async () => []),
    },
    orgId: () => 'org-1',
    userId: () => 'u-me',
    instance: () => 'instance-0000000001',
    groups: () => GROUPS,
    iga: () => [],
    aiMode: () => false,
    wideScreen: () => true,
    sendWS: (frame) => void frames.push(frame),
    setChatUnreadCount: (n) => void counts.push(n),
    notify: vi.fn(),
    openNewChat: vi.fn(),
    showInAddress: vi.fn(),
    ...over,
  };
  return { env, saved, cached, frames, counts };
}
