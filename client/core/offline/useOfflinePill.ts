// The offline pill's state: the browser's online and offline reports, the
// back-online flash, and the ways back (the "Reconnect" button and the
// browser's "online" report). In the embedded bundle the way back leads to
// the live client as soon as the platform confirms the session; elsewhere
// it is a fresh attempt of the socket.

import { computed, ref, watch, type ComputedRef } from 'vue';
import { SESSION_CHECK_TIMEOUT_MS, withDeadline } from '../api/deadline';
import { readAnswer } from '../api/answer';
import { API_BASE_URL } from '../api/config';
import { OFFLINE_CACHE_HEADER } from '../api/offlineCache';
import { isEmbeddedBundle } from '../api/resolve';
import { useGlobalStore } from '../stores/global';
import { handover } from './handover';
import { hostBridge, leaveBundle, navigateLive, pageGate } from './hostHandover';
import { FLASH_MS, flashStarts, pillView, type PillView, type SocketMarks } from './pill';

export interface OfflinePillEnv {
  /** the socket's marks, read reactively */
  marks(): SocketMarks;
  /** back to the first retry delay and connect now */
  retrySocket(): void;
  /** the page is the desktop program's embedded bundle */
  embedded: boolean;
  /** whether the platform answers and confirms the session */
  sessionLive(): Promise<boolean>;
  /** leaves the embedded bundle for the live client */
  goLive(): void | Promise<void>;
  /** the browser's current report (navigator.onLine) */
  online(): boolean;
  /** where "online" and "offline" are reported (the window) */
  events: EventTarget;
}

export interface OfflinePill {
  view: ComputedRef<PillView | null>;
  /** the "Reconnect" button */
  reconnect(): Promise<void>;
  stop(): void;
}

/**
 * Asks the platform itself whether the session lives. The request asks for
 * no stored answer, so neither the HTTP cache nor the offline response cache
 * can answer for a platform that is still unreachable; an answer marked as
 * coming from the offline cache is refused all the same.
 */
export async function platformSessionLive(timeoutMs = SESSION_CHECK_TIMEOUT_MS): Promise<boolean> {
  // No answer in time is no answer: the check ends (as a failure) so the pill can be asked again.
  return withDeadline(timeoutMs, async (signal) => {
    const res = await fetch(API_BASE_URL + '/amiloggedin', { cache: 'no-store', headers: { Accept: 'application/json' }, signal });
    if (!res.ok || res.headers.has(OFFLINE_CACHE_HEADER)) return false;
    return (await readAnswer(res))?.ok === true;
  });
}

/**
 * The window leaves the embedded bundle for the live client's chat page,
 * after what waits in the bundle was sent or handed over.
 */
export function goLive(): Promise<void> {
  return leaveBundle({ host: hostBridge(), handover, gate: pageGate, navigate: navigateLive });
}

export function createOfflinePill(env: OfflinePillEnv): OfflinePill {
  const browserOffline = ref(!env.online());
  const flashing = ref(false);
  const checking = ref(false);
  let flashTimer: ReturnType<typeof setTimeout> | undefined;

  function flash(): void {
    clearTimeout(flashTimer);
    flashing.value = true;
    flashTimer = setTimeout(() => {
      flashTimer = undefined;
      flashing.value = false;
    }, FLASH_MS);
  }

  // Synchronous, so that a socket opening while the offline mark is set is
  // seen before the same open clears the mark.
  const stopWatch = watch(
    env.marks,
    (next, prev) => {
      if (flashStarts(prev, next)) flash();
    },
    { flush: 'sync' },
  );

  /** The embedded bundle's check; a failure counts as "not yet". */
  async function sessionConfirmed(): Promise<boolean> {
    checking.value = true;
    try {
      return await env.sessionLive();
    } catch {
      return false;
    } finally {
      checking.value = false;
    }
  }

  /** The pill stays busy while the outbox is sent before the move. */
  async function leave(): Promise<void> {
    checking.value = true;
    try {
      await env.goLive();
    } catch (err) {
      console.error('[Offline] leaving the bundle failed:', err);
    } finally {
      checking.value = false;
    }
  }

  async function reconnect(): Promise<void> {
    if (checking.value) return;
    if (env.embedded && (await sessionConfirmed())) {
      await leave();
      return;
    }
    env.retrySocket();
  }

  function onOnline(): void {
    browserOffline.value = false;
    flash();
    if (env.embedded) {
      if (!checking.value) void sessionConfirmed().then((ok) => (ok ? leave() : undefined));
      return;
    }
    // The root's own "online" handler may have started a connection in the
    // same event; a second attempt would only discard the first.
    setTimeout(() => {
      const m = env.marks();
      if (!m.connected && !m.wsConnecting) env.retrySocket();
    }, 0);
  }

  function onOffline(): void {
    browserOffline.value = true;
  }

  env.events.addEventListener('online', onOnline);
  env.events.addEventListener('offline', onOffline);

  const view = computed(() =>
    pillView({ ...env.marks(), browserOffline: browserOffline.value, flashing: flashing.value, checking: checking.value }),
  );

  return {
    view,
    reconnect,
    stop() {
      stopWatch();
      clearTimeout(flashTimer);
      env.events.removeEventListener('online', onOnline);
      env.events.removeEventListener('offline', onOffline);
    },
  };
}

/** The pill wired to the global store, the page and the platform. */
export function useOfflinePill(global = useGlobalStore()): OfflinePill {
  return createOfflinePill({
    marks: () => ({ connected: global.connected, wsConnecting: global.wsConnecting, wsOffline: global.wsOffline }),
    retrySocket: () => global.retryWs(),
    embedded: isEmbeddedBundle(),
    sessionLive: platformSessionLive,
    goLive,
    online: () => navigator.onLine !== false,
    events: window,
  });
}
