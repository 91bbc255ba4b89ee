// Test fixtures for the local store and outbox: a fresh in-memory IndexedDB per
// test and a fake platform answering the reply endpoint.

import { IDBFactory } from 'fake-indexeddb';
import { vi } from 'vitest';

/** Gives the test its own empty IndexedDB (undo with `vi.unstubAllGlobals`). */
export function freshIndexedDb(): IDBFactory {
  const factory = new IDBFactory();
  vi.stubGlobal('indexedDB', factory);
  return factory;
}

/** One answer of the fake platform: a status and body, a network failure, or a held answer. */
export type PlatformReply = { status?: number; body?: unknown } | Error | Promise<{ status?: number; body?: unknown }>;

export interface SentRequest {
  url: string;
  method: string;
  /** "multipart", "form" (URL-encoded) or "none". */
  encoding: string;
  fields: Record<string, string>;
}

/**
 * A fetch that records each request (multipart or URL-encoded) and answers from `replies` in
 * turn; once they run out it accepts with a real id "real-<n>".
 */
export function fakePlatform(replies: PlatformReply[] = []) {
  const requests: SentRequest[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const fields: Record<string, string> = {};
    let encoding = 'none';
    if (init?.body instanceof FormData) {
      encoding = 'multipart';
      init.body.forEach((value, key) => (fields[key] = String(value)));
    } else if (typeof init?.body === 'string') {
      encoding = String(new Headers(init.headers).get('content-type')).startsWith('application/x-www-form-urlencoded') ? 'form' : 'other';
      new URLSearchParams(init.body).forEach((value, key) => (fields[key] = value));
    }
    requests.push({ url: String(input), method: init?.method ?? 'GET', encoding, fields });
    const reply = replies.length > 0 ? replies.shift()! : { body: { ok: true, id: `real-${requests.length}` } };
    if (reply instanceof Error) throw reply;
    const { status = 200, body = '' } = await reply;
    return new Response(typeof body === 'string' ? body : JSON.stringify(body), { status });
  });
  return { fetch: fetch as unknown as typeof globalThis.fetch, requests, bodies: () => requests.map((r) => r.fields.b) };
}

/** An answer the test releases when it chooses. */
export function heldReply(body: unknown = { ok: true }) {
  let release!: () => void;
  const reply = new Promise<{ body: unknown }>((resolve) => (release = () => resolve({ body })));
  return { reply, release };
}
