// A browser for the page's push service: a worker container with one
// registration and a push manager, notifications, and a platform behind fetch.

import { vi } from 'vitest';
import type { PushEnv } from './service';

// A real P-256 point (65 bytes, base64url without padding), as the platform sends it.
export const PUBLIC_KEY = 'BEl62iUYgUivxIkv69yViEuiBIa-Ib9-SkvMeAtA3LFgDzkrxZJjSgSnfckjBJuBkr3qBUYIHBQFLXYp5Nksh8U';

interface FakeSub {
  endpoint: string;
  expirationTime: null;
  toJSON(): PushSubscriptionJSON;
  unsubscribe: ReturnType<typeof vi.fn>;
}

/** A browser with a worker container, a push manager, notifications and a platform behind fetch. */
export function fakeBrowser() {
  let current: FakeSub | null = null;
  let made = 0;
  const sub = (endpoint: string): FakeSub => {
    const s: FakeSub = {
      endpoint,
      expirationTime: null,
      toJSON: () => ({ endpoint, keys: { p256dh: 'p256-' + endpoint.slice(-1), auth: 'auth-' + endpoint.slice(-1) } }),
      unsubscribe: vi.fn(async () => {
        if (current === s) current = null;
        return true;
      }),
    };
    return s;
  };
  const pushManager = {
    getSubscription: vi.fn(async () => current),
    subscribe: vi.fn(async (_o: PushSubscriptionOptionsInit) => {
      current = sub('https://push.example.test/send/' + ++made);
      return current;
    }),
  };
  const registration = {
    scope: 'https://app.test/',
    active: { state: 'activated', scriptURL: 'https://app.test/sw.js' },
    pushManager,
    unregister: vi.fn(async () => true),
  };
  const container = Object.assign(new EventTarget(), {
    register: vi.fn(async (_url: string, _o: RegistrationOptions) => registration),
    get ready() {
      return Promise.resolve(registration);
    },
    getRegistrations: vi.fn(async () => [registration]),
    getRegistration: vi.fn(async () => registration),
    controller: { postMessage: vi.fn() },
  });
  const notifications = { permission: 'default', requestPermission: vi.fn(async () => 'granted') };
  const answers = new Map<string, unknown>([
    ['/proc/push?a=vapid_pub', { ok: true, publicKey: PUBLIC_KEY }],
    ['/proc/push?a=sub', { ok: true, device_count: 2 }],
  ]);
  const fetch = vi.fn(async (input: string, _init?: RequestInit) => new Response(JSON.stringify(answers.get(input) ?? { ok: true })));
  const router = { push: vi.fn(async (_to: string) => undefined) };
  let socketOpen = true;
  const env: PushEnv = {
    serviceWorker: () => container as unknown as ServiceWorkerContainer,
    hasPushManager: () => true,
    notifications: () => notifications,
    storage: () => localStorage,
    fetch,
    userAgent: () => 'TestAgent/1.0',
    workerUrl: () => '/sw.js',
    origin: () => 'https://app.test',
    sendFrame: vi.fn(() => socketOpen),
    playSound: vi.fn(),
    router: () => router,
    watchPermission: vi.fn(),
    assign: vi.fn(),
    currentHref: () => 'https://app.test/#/crm',
    broadcastChannel: () => undefined,
    now: () => Date.now(),
  };
  return {
    env,
    container,
    registration,
    pushManager,
    notifications,
    answers,
    fetch,
    router,
    existing: (endpoint: string) => (current = sub(endpoint)),
    setSocketOpen: (open: boolean) => (socketOpen = open),
    posted: (path: string) => fetch.mock.calls.filter(([p]) => p === path).map(([, init]) => (init?.body ? JSON.parse(String(init.body)) : undefined)),
  };
}

export type FakeBrowser = ReturnType<typeof fakeBrowser>;
