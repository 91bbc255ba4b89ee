// Runs the real "public/sw.js" against a fake worker scope, so tests can
// dispatch its events and see what it shows, stores, sends and tells pages.

import { vi } from 'vitest';
import SOURCE from '../../public/sw.js?raw';

export interface ShownNotification {
  title: string;
  options: NotificationOptions & { renotify?: boolean; actions?: unknown[] };
  tag: string;
  data: Record<string, unknown>;
  closed: boolean;
  close(): void;
}

export interface FakeWindow {
  url: string;
  focused: boolean;
  visibilityState: 'visible' | 'hidden';
  messages: unknown[];
  postMessage(m: unknown): void;
  focus: ReturnType<typeof vi.fn>;
}

export function fakeWindow(url: string, visible = true): FakeWindow {
  const w: FakeWindow = {
    url,
    focused: false,
    visibilityState: visible ? 'visible' : 'hidden',
    messages: [],
    postMessage: (m) => w.messages.push(m),
    focus: vi.fn(async () => w),
  };
  return w;
}

/** A cache store keyed by absolute address. */
class FakeCaches {
  stores = new Map<string, Map<string, Response>>();
  constructor(private origin: string) {}
  key(k: RequestInfo): string {
    return typeof k === 'string' ? new URL(k, this.origin).href : k.url;
  }
  async open(name: string) {
    if (!this.stores.has(name)) this.stores.set(name, new Map());
    const store = this.stores.get(name)!;
    return {
      put: async (k: RequestInfo, res: Response) => void store.set(this.key(k), res),
      match: async (k: RequestInfo) => store.get(this.key(k))?.clone(),
    };
  }
  async keys() {
    return [...this.stores.keys()];
  }
  async delete(name: string) {
    return this.stores.delete(name);
  }
}

type Handler = (event: Record<string, unknown>) => void;

export function loadWorker(scriptUrl = 'https://app.test/sw.js') {
  const origin = new URL(scriptUrl).origin;
  const handlers = new Map<string, Handler>();
  const shown: ShownNotification[] = [];
  const windows: FakeWindow[] = [];
  const broadcasts: { channel: string; message: unknown }[] = [];
  const caches = new FakeCaches(origin);
  const badge = { set: vi.fn(async (_n: number) => undefined), clear: vi.fn(async () => undefined) };
  const fetch = vi.fn(async (_input: RequestInfo, _init?: RequestInit): Promise<Response> => new Response('ok'));

  class Channel {
    constructor(private name: string) {}
    postMessage(message: unknown) {
      broadcasts.push({ channel: this.name, message });
    }
    close() {}
  }

  const scope = {
    location: new URL(scriptUrl),
    navigator: { setAppBadge: badge.set, clearAppBadge: badge.clear },
    registration: {
      showNotification: vi.fn(async (title: string, options: ShownNotification['options'] = {}) => {
        const tag = String(options.tag ?? '');
        // A notification with the tag of a shown one replaces it, as browsers do.
        for (const n of shown) if (tag && n.tag === tag) n.closed = true;
        const n: ShownNotification = {
          title,
          options,
          tag,
          data: (options.data ?? {}) as Record<string, unknown>,
          closed: false,
          close: () => (n.closed = true),
        };
        shown.push(n);
      }),
      getNotifications: async () => shown.filter((n) => !n.closed),
    },
    clients: {
      matchAll: vi.fn(async () => windows),
      claim: vi.fn(async () => undefined),
      openWindow: vi.fn(async (_url: string) => null),
    },
    caches,
    fetch,
    skipWaiting: vi.fn(),
    BroadcastChannel: Channel,
    addEventListener: (type: string, fn: Handler) => handlers.set(type, fn),
  };
  new Function('self', SOURCE)(scope);

  /** Dispatches an event and waits for everything the worker said it would wait for. */
  async function dispatch(type: string, fields: Record<string, unknown> = {}) {
    const pending: Promise<unknown>[] = [];
    let response: Promise<Response> | undefined;
    const event = {
      ...fields,
      waitUntil: (p: Promise<unknown>) => pending.push(p),
      respondWith: (r: Promise<Response> | Response) => (response = Promise.resolve(r)),
    };
    handlers.get(type)?.(event);
    await Promise.all(pending);
    return { response: response ? await response : undefined };
  }

  const push = (text?: string) => dispatch('push', { data: text === undefined ? null : { text: () => text } });
  const visible = () => shown.filter((n) => !n.closed);

  return { scope, dispatch, push, shown, visible, windows, broadcasts, caches, badge, fetch, origin };
}
