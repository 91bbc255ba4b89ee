// Test helper: a fake platform answering the language files and bulk translation.
import { vi } from 'vitest';

export interface Call {
  url: string;
  init?: RequestInit;
  body?: { lang: string; p: string; q: string[] };
}

export type Handler = (url: string, init?: RequestInit) => Response | Promise<Response>;

export const jsonResponse = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status });

/** Stubs the page's fetch; returns the list of calls it receives. */
export function stubPlatform(handler: Handler): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init?: RequestInit) => {
      const body = typeof init?.body === 'string' ? JSON.parse(init.body) : undefined;
      calls.push({ url, init, body });
      return handler(url, init);
    }),
  );
  return calls;
}

export const notFound: Handler = () => new Response('<html>Not found</html>', { status: 404 });
