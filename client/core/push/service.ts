// The page's push service: registers the service worker, subscribes this
// browser to the platform's web pushes (and takes the subscription back),
// tests and repairs it, reports this device's presence and active heartbeats,
// and acts on the worker's messages.

import { reactive } from 'vue';
import type { Router } from 'vue-router';
import type { DevicePresence } from '../alerts/preferences';
import { readAnswer, type PlatformAnswer } from '../api/answer';
import { deviceId, devicePresence, heartbeatFrame, FIRST_HEARTBEAT_MS, HEARTBEAT_EVERY_MS, PRESENCE_EVERY_MS } from './device';
import { runDiagnostics as runChecks, randomNonce, DIAG_CHANNEL, DIAG_PING_RECEIVED, type DiagEnv, type DiagProgress, type DiagReport } from './diagnostics';
import { base64UrlToBytes, subscriptionRecord } from './keys';

export const NAVIGATE = 'quillmere:navigate';
export const SUPPRESSED = 'quillmere:suppress_push_active_chat';
export const SET_ACTIVE_CHAT = 'quillmere:set_active_chat';
export const SUPPRESSED_SOUND = '/notify.mp3';
export const SUPPRESSED_VOLUME = 0.4;

export const NOT_SUPPORTED = 'Push notifications are not supported by this browser.';
export const NOT_GRANTED = 'Notification permission was not granted.';
export const NO_VAPID_KEY = 'Failed to retrieve VAPID public key from server.';
export const BACKEND_FAILED = 'Backend failed to register push subscription.';
export const PUSH_SERVICE_FAILED =
  'Registration failed - push service error. If you are using Brave or a privacy browser, please enable "Use Google services for push messaging" in brave://settings/privacy and reload the page.';
export const REPAIRED = 'Push subscription successfully repaired.';

const INTERACTIONS = ['focus', 'mousemove', 'keydown', 'touchstart'] as const;

export type PermissionWord = 'default' | 'granted' | 'denied' | 'unsupported';

export interface PushState {
  isSupported: boolean;
  isSubscribed: boolean;
  permissionState: PermissionWord;
  activeDevicesCount: number;
  loading: boolean;
  error: string | null;
  devicePresence: DevicePresence;
  activeChatId: string | null;
}

interface NotificationFacility {
  permission: string;
  requestPermission(): Promise<string>;
}

/** The browser facilities the service uses; tests give fakes. */
export interface PushEnv {
  serviceWorker(): ServiceWorkerContainer | undefined;
  hasPushManager(): boolean;
  notifications(): NotificationFacility | undefined;
  storage(): Pick<Storage, 'getItem' | 'setItem'> | undefined;
  fetch(input: string, init?: RequestInit): Promise<Response>;
  userAgent(): string;
  /** the worker's script address ("/sw.js", with the live origin when served from the bundle) */
  workerUrl(): string;
  origin(): string;
  /** sends a frame over the realtime socket; false when it is not open */
  sendFrame(frame: Record<string, unknown>): boolean;
  playSound(address: string, volume: number): void;
  router(): Pick<Router, 'push'> | undefined;
  /** calls back when the notification permission changes (a prompt answered elsewhere in the page) */
  watchPermission(onChange: () => void): void;
  /** a full page load */
  assign(href: string): void;
  currentHref(): string;
  broadcastChannel(name: string): BroadcastChannel | undefined;
  now(): number;
}

export interface StaffPushService {
  readonly state: PushState;
  init(): Promise<void>;
  subscribe(): Promise<true>;
  unsubscribe(): Promise<void>;
  sendTest(): Promise<PlatformAnswer | null>;
  runDiagnostics(onProgress?: DiagProgress): Promise<DiagReport>;
  repairSubscription(): Promise<{ ok: true; message: string }>;
  getDeviceId(): string;
  onPresenceChange(callback: (presence: DevicePresence) => void): void;
  setActiveChatId(id: string | null): void;
  sendActiveHeartbeat(): void;
  updatePresenceStatus(): DevicePresence;
  handleSwNavigation(message: { targetUrl?: unknown; data?: unknown }): void;
  /** Stops timers and listeners (tests; a page keeps its service for its whole life). */
  dispose(): void;
}

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

function asPermission(value: string | undefined): PermissionWord {
  return value === 'granted' || value === 'denied' || value === 'default' ? value : 'default';
}

/** The client route of a notification's target, or null when it is not on this page's origin. */
export function routeOfTarget(targetUrl: string, pageHref: string): string | null {
  let url: URL;
  try {
    url = new URL(targetUrl, pageHref);
  } catch {
    return null;
  }
  if (url.origin !== new URL(pageHref).origin) return null;
  if (url.hash.startsWith('#/')) return url.hash.slice(1);
  const id = url.searchParams.get('id');
  if (url.pathname === '/chat' && id) return '/chat/' + encodeURIComponent(id);
  return url.pathname === '/' || url.pathname === '/index.html' ? '/chat' : url.pathname + url.search;
}

async function postJson(env: PushEnv, path: string, body?: unknown): Promise<PlatformAnswer | null> {
  const init: RequestInit = { method: 'POST', credentials: 'include' };
  if (body !== undefined) {
    init.headers = { 'Content-Type': 'application/json' };
    init.body = JSON.stringify(body);
  }
  return readAnswer(await env.fetch(path, init));
}

export function createStaffPushService(env: PushEnv): StaffPushService {
  const state = reactive<PushState>({
    isSupported: false,
    isSubscribed: false,
    permissionState: 'default',
    activeDevicesCount: 0,
    loading: false,
    error: null,
    devicePresence: 'ACTIVE_DESKTOP',
    activeChatId: null,
  });

  let registration: ServiceWorkerRegistration | null = null;
  let lastInteraction = env.now();
  let presenceCallback: ((presence: DevicePresence) => void) | null = null;
  let listening = false;

  function supported(): boolean {
    return Boolean(env.serviceWorker()) && env.hasPushManager() && Boolean(env.notifications());
  }

  function readPermission(): PermissionWord {
    const n = env.notifications();
    return n ? asPermission(n.permission) : 'unsupported';
  }

  async function register(): Promise<ServiceWorkerRegistration> {
    const container = env.serviceWorker();
    if (!container) throw new Error(NOT_SUPPORTED);
    await container.register(env.workerUrl(), { scope: '/' });
    registration = await container.ready;
    return registration;
  }

  function onWorkerMessage(event: MessageEvent): void {
    const message = event.data as { type?: unknown; targetUrl?: unknown; data?: unknown } | null;
    if (!message || typeof message !== 'object') return;
    if (message.type === NAVIGATE) handleSwNavigation(message);
    else if (message.type === SUPPRESSED) env.playSound(SUPPRESSED_SOUND, SUPPRESSED_VOLUME);
  }

  async function init(): Promise<void> {
    state.isSupported = supported();
    state.permissionState = readPermission();
    if (!state.isSupported) return;
    const container = env.serviceWorker() as ServiceWorkerContainer;
    if (!listening) {
      listening = true;
      container.addEventListener('message', onWorkerMessage as EventListener);
      env.watchPermission(() => (state.permissionState = readPermission()));
    }
    try {
      const reg = await register();
      state.isSubscribed = Boolean(await reg.pushManager.getSubscription());
    } catch (e) {
      console.error('[StaffPushService] Service worker initialization error:', e);
    }
  }

  async function fetchVapidKey(): Promise<PlatformAnswer | null> {
    return readAnswer(await env.fetch('/proc/push?a=vapid_pub', { credentials: 'include' }));
  }

  async function subscribeOn(reg: ServiceWorkerRegistration, key: Uint8Array<ArrayBuffer>): Promise<PushSubscription> {
    return reg.pushManager.subscribe({ userVisibleOnly: true, applicationServerKey: key });
  }

  async function subscribe(): Promise<true> {
    if (!supported()) {
      state.error = NOT_SUPPORTED;
      throw new Error(NOT_SUPPORTED);
    }
    state.loading = true;
    state.error = null;
    try {
      const permission = await env.notifications()!.requestPermission();
      state.permissionState = asPermission(permission);
      if (permission !== 'granted') throw new Error(NOT_GRANTED);

      let reg = registration ?? (await register());
      const answer = await fetchVapidKey();
      const publicKey = answer?.ok && typeof answer.publicKey === 'string' ? answer.publicKey : '';
      if (!publicKey) throw new Error(NO_VAPID_KEY);

      try {
        const existing = await reg.pushManager.getSubscription();
        if (existing) await existing.unsubscribe();
      } catch (e) {
        console.error('[StaffPushService] Existing subscription cleanup error:', e);
      }

      const key = base64UrlToBytes(publicKey);
      let sub: PushSubscription;
      try {
        sub = await subscribeOn(reg, key);
      } catch (first) {
        if (!messageOf(first).toLowerCase().includes('push service error')) throw first;
        console.warn('[StaffPushService] Push service error encountered. Attempting clean service worker re-registration...');
        try {
          await unregisterAll();
          reg = await register();
          sub = await subscribeOn(reg, key);
        } catch {
          throw new Error(PUSH_SERVICE_FAILED);
        }
      }

      const saved = await postJson(env, '/proc/push?a=sub', subscriptionRecord(sub, env.userAgent()));
      if (!saved?.ok) {
        const reason = typeof saved?.error === 'string' && saved.error ? saved.error : BACKEND_FAILED;
        throw new Error(reason);
      }
      state.isSubscribed = true;
      state.activeDevicesCount = typeof saved.device_count === 'number' ? saved.device_count : 1;
      return true;
    } catch (e) {
      state.error = messageOf(e);
      throw e instanceof Error ? e : new Error(messageOf(e));
    } finally {
      state.loading = false;
    }
  }

  async function unregisterAll(): Promise<void> {
    const container = env.serviceWorker();
    if (!container) return;
    const regs = await container.getRegistrations();
    await Promise.all(regs.map((r) => r.unregister()));
    registration = null;
  }

  async function unsubscribe(): Promise<void> {
    if (!registration) return;
    try {
      const sub = await registration.pushManager.getSubscription();
      if (sub) {
        const endpoint = sub.endpoint;
        await sub.unsubscribe();
        await postJson(env, '/proc/push?a=unsub', { endpoint });
      }
      state.isSubscribed = false;
    } catch (e) {
      state.error = messageOf(e);
    }
  }

  function sendTest(): Promise<PlatformAnswer | null> {
    return postJson(env, '/proc/push?a=test');
  }

  async function repairSubscription(): Promise<{ ok: true; message: string }> {
    const reg = registration ?? (await env.serviceWorker()?.getRegistration('/')) ?? null;
    try {
      const sub = await reg?.pushManager.getSubscription();
      if (sub) await sub.unsubscribe();
    } catch (e) {
      console.error('[StaffPushService] Existing subscription cleanup error:', e);
    }
    await unregisterAll();
    await register();
    await subscribe();
    return { ok: true, message: REPAIRED };
  }

  function diagEnv(): DiagEnv {
    return {
      capabilities: () => ({
        serviceWorker: Boolean(env.serviceWorker()),
        pushManager: env.hasPushManager(),
        notifications: Boolean(env.notifications()),
      }),
      permission: readPermission,
      async registration() {
        const regs = (await env.serviceWorker()?.getRegistrations()) ?? [];
        const origin = env.origin();
        return regs.find((r) => r.scope.includes(origin) || r.scope === '/') ?? registration;
      },
      vapidKey: async () => (await fetchVapidKey()) ?? {},
      sendDiagPing: async (endpoint, nonce) => (await postJson(env, '/proc/push?a=diag_test', { endpoint, nonce })) ?? {},
      listenForPings(onNonce) {
        const onMessage = (event: MessageEvent) => {
          const m = event.data as { type?: unknown; nonce?: unknown } | null;
          if (m && m.type === DIAG_PING_RECEIVED) onNonce(m.nonce);
        };
        const channel = env.broadcastChannel(DIAG_CHANNEL);
        channel?.addEventListener('message', onMessage);
        const container = env.serviceWorker();
        container?.addEventListener('message', onMessage as EventListener);
        return () => {
          channel?.close();
          container?.removeEventListener('message', onMessage as EventListener);
        };
      },
      now: env.now,
      nonce: () => randomNonce(),
      wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    };
  }

  // ---- presence and heartbeats ---------------------------------------------

  function updatePresenceStatus(): DevicePresence {
    const doc = globalThis.document;
    const presence = devicePresence({
      hidden: doc?.visibilityState === 'hidden',
      focused: doc?.hasFocus?.() ?? true,
      idleMs: env.now() - lastInteraction,
    });
    if (presence !== state.devicePresence) {
      state.devicePresence = presence;
      try {
        presenceCallback?.(presence);
      } catch (e) {
        console.error('[StaffPushService] presence callback error:', e);
      }
    }
    return presence;
  }

  function sendActiveHeartbeat(): void {
    const frame = heartbeatFrame(getDeviceId(), state.activeChatId, env.now());
    if (env.sendFrame({ ...frame })) return;
    // Without the socket the heartbeat goes by HTTP; a lost one is replaced 45 s later.
    postJson(env, '/proc/push?a=ping_active', frame).catch(() => undefined);
  }

  function getDeviceId(): string {
    return deviceId(env.storage, env.now);
  }

  function setActiveChatId(id: string | null): void {
    state.activeChatId = id === undefined || id === null || id === '' ? null : String(id);
    try {
      env.serviceWorker()?.controller?.postMessage({ type: SET_ACTIVE_CHAT, chatId: state.activeChatId });
    } catch {
      // no controlling worker: suppression then relies on the page's address
    }
    if (state.devicePresence === 'ACTIVE_DESKTOP') sendActiveHeartbeat();
  }

  function handleSwNavigation(message: { targetUrl?: unknown; data?: unknown }): void {
    const target = typeof message?.targetUrl === 'string' && message.targetUrl ? message.targetUrl : '/chat';
    const here = env.currentHref();
    const route = routeOfTarget(target, here);
    let href: string;
    try {
      href = new URL(target, here).href;
    } catch {
      return;
    }
    const router = env.router();
    if (route === null || !router) {
      env.assign(href);
      return;
    }
    Promise.resolve(router.push(route)).catch(() => env.assign(href));
  }

  const onInteraction = () => {
    lastInteraction = env.now();
    updatePresenceStatus();
  };
  const onPresenceHint = () => void updatePresenceStatus();
  const win = globalThis.window as Window | undefined;
  const doc = globalThis.document as Document | undefined;
  for (const ev of INTERACTIONS) win?.addEventListener(ev, onInteraction);
  win?.addEventListener('scroll', onInteraction, { passive: true });
  win?.addEventListener('blur', onPresenceHint);
  doc?.addEventListener('visibilitychange', onPresenceHint);
  const presenceTimer = setInterval(onPresenceHint, PRESENCE_EVERY_MS);
  let heartbeatTimer: ReturnType<typeof setInterval> | undefined;
  const beat = () => {
    if (updatePresenceStatus() === 'ACTIVE_DESKTOP') sendActiveHeartbeat();
  };
  const firstBeat = setTimeout(() => {
    beat();
    heartbeatTimer = setInterval(beat, HEARTBEAT_EVERY_MS);
  }, FIRST_HEARTBEAT_MS);

  function dispose(): void {
    for (const ev of INTERACTIONS) win?.removeEventListener(ev, onInteraction);
    win?.removeEventListener('scroll', onInteraction);
    win?.removeEventListener('blur', onPresenceHint);
    doc?.removeEventListener('visibilitychange', onPresenceHint);
    clearInterval(presenceTimer);
    clearTimeout(firstBeat);
    clearInterval(heartbeatTimer);
    if (listening) env.serviceWorker()?.removeEventListener('message', onWorkerMessage as EventListener);
    listening = false;
  }

  const service: StaffPushService = {
    state,
    init,
    subscribe,
    unsubscribe,
    sendTest,
    runDiagnostics: (onProgress) => runChecks(diagEnv(), onProgress),
    repairSubscription,
    getDeviceId,
    onPresenceChange(callback) {
      presenceCallback = callback;
    },
    setActiveChatId,
    sendActiveHeartbeat,
    updatePresenceStatus,
    handleSwNavigation,
    dispose,
  };
  void init();
  return service;
}
