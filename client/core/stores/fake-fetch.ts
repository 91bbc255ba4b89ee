// Test helper: a fetch that answers by address prefix and records every call.

import { vi } from 'vitest';

export type FakeAnswer = unknown | Response | Error | (() => unknown | Response | Error);

export interface FakeCall {
  url: string;
  init: RequestInit;
}

/** JSON for objects and lists, the text itself for strings; an Error makes the request fail. */
function toResponse(a: unknown): Response {
  if (a instanceof Response) return a;
  if (typeof a === 'string') return new Response(a, { status: 200, headers: { 'Content-Type': 'text/html' } });
  return new Response(JSON.stringify(a), { status: 200, headers: { 'Content-Type': 'application/json' } });
}

/** Installs the fake on the global fetch; unknown addresses fail like a network error. */
export function fakeFetch(routes: Record<string, FakeAnswer>) {
  const calls: FakeCall[] = [];
  const fn = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    calls.push({ url, init });
    const key = Object.keys(routes)
      .filter((k) => url.includes(k))
      .sort((a, b) => b.length - a.length)[0];
    if (key === undefined) throw new TypeError('Failed to fetch ' + url);
    let a = routes[key];
    if (typeof a === 'function') a = (a as () => unknown)();
    if (a instanceof Error) throw a;
    return toResponse(a);
  });
  vi.stubGlobal('fetch', fn);
  const headersOf = (c: FakeCall) => new Headers(c.init.headers);
  return { fn, calls, headersOf, callsTo: (part: string) => calls.filter((c) => c.url.includes(part)) };
}

/** Lets queued promise callbacks (background loads) run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
}
