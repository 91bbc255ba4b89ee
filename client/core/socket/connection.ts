// The one realtime socket of a window: opening it, the marks the rest of the
// client reads (connected, connecting, offline), and reconnection. After a
// close the platform is asked whether the session still lives: if it does (or
// cannot be reached) the socket is retried after a delay that grows by two
// seconds each time (7, 9, 11 …) until an open resets it; a lost session
// sends the user to sign-in instead.

import type { Ref } from 'vue';

export const RETRY_START_S = 5;
export const RETRY_STEP_S = 2;
/** How long a loss may last before the offline mark rises. */
export const OFFLINE_AFTER_MS = 5000;

const OPEN = 1;
const CONNECTING = 0;

/** What the platform says of the session after a close. */
export type SessionCheck = 'live' | 'gone' | 'unreachable';

export interface ConnectionMarks {
  connected: Ref<boolean>;
  wsConnecting: Ref<boolean>;
  wsOffline: Ref<boolean>;
  /** seconds to wait before the next reconnection */
  retryDelay: Ref<number>;
}

export interface ConnectionOptions {
  marks: ConnectionMarks;
  /** the session record is loaded (nothing connects before) */
  loaded(): boolean;
  address(): string;
  /** frames sent, in order, as soon as a socket opens */
  openingFrames(): unknown[];
  onFrame(data: unknown): void;
  checkSession(): Promise<SessionCheck>;
  sessionGone(): void;
  /** the open socket, or null (published as a window handle) */
  publish(ws: WebSocket | null): void;
  createSocket?(url: string): WebSocket;
}

export interface Connection {
  CONNECT(): void;
  /** Back to the first delay, and connect now. */
  retryWs(): void;
  /** Sends a text when the socket is open; false when it was dropped. */
  send(text: string): boolean;
  isOpen(): boolean;
  /** The browser reports being offline: the socket counts as lost. */
  markOffline(): void;
  /** Session end: the socket closes for good, timers stop, marks fall. */
  end(): void;
}

export function createConnection(o: ConnectionOptions): Connection {
  const { connected, wsConnecting, wsOffline, retryDelay } = o.marks;
  const create = o.createSocket ?? ((url: string) => new WebSocket(url));
  let ws: WebSocket | null = null;
  let offlineTimer: ReturnType<typeof setTimeout> | undefined;
  let retryTimer: ReturnType<typeof setTimeout> | undefined;

  function startOfflineTimer(): void {
    if (offlineTimer !== undefined) return;
    offlineTimer = setTimeout(() => {
      offlineTimer = undefined;
      if (!connected.value && o.loaded()) wsOffline.value = true;
    }, OFFLINE_AFTER_MS);
  }

  function clearOfflineTimer(): void {
    clearTimeout(offlineTimer);
    offlineTimer = undefined;
    wsOffline.value = false;
  }

  function cancelRetry(): void {
    clearTimeout(retryTimer);
    retryTimer = undefined;
  }

  function lost(): void {
    connected.value = false;
    wsConnecting.value = false;
    o.publish(null);
    startOfflineTimer();
  }

  /** Detaches a socket we no longer want, so that its late events change nothing, and closes it. */
  function discard(sock: WebSocket | null): void {
    if (!sock) return;
    sock.onopen = sock.onclose = sock.onerror = sock.onmessage = null;
    if (sock.readyState === OPEN || sock.readyState === CONNECTING) {
      try {
        sock.close();
      } catch {
        /* already closing */
      }
    }
  }

  async function afterClose(sock: WebSocket): Promise<void> {
    let verdict: SessionCheck;
    try {
      verdict = await o.checkSession();
    } catch {
      verdict = 'unreachable';
    }
    // A newer connection or a session end took over while we asked.
    if (ws !== sock) return;
    if (verdict === 'gone') {
      o.sessionGone();
      return;
    }
    retryDelay.value += RETRY_STEP_S;
    cancelRetry();
    retryTimer = setTimeout(() => {
      retryTimer = undefined;
      CONNECT();
    }, retryDelay.value * 1000);
  }

  function CONNECT(): void {
    if (!o.loaded()) return;
    cancelRetry();
    if (ws && ws.readyState === OPEN) {
      connected.value = true;
      wsConnecting.value = false;
      clearOfflineTimer();
      return;
    }
    if (!connected.value) startOfflineTimer();
    wsConnecting.value = true;
    discard(ws);
    ws = null;
    let sock: WebSocket;
    try {
      sock = create(o.address());
    } catch (e) {
      console.error('[Socket] could not create the socket:', e);
      connected.value = false;
      wsConnecting.value = false;
      startOfflineTimer();
      return;
    }
    ws = sock;
    sock.onopen = () => {
      if (sock.readyState !== OPEN) {
        connected.value = false;
        startOfflineTimer();
        return;
      }
      connected.value = true;
      wsConnecting.value = false;
      clearOfflineTimer();
      retryDelay.value = RETRY_START_S;
      o.publish(sock);
      for (const frame of o.openingFrames()) sock.send(JSON.stringify(frame));
    };
    sock.onerror = () => lost();
    sock.onclose = () => {
      lost();
      void afterClose(sock);
    };
    sock.onmessage = (ev: MessageEvent) => o.onFrame(ev.data);
  }

  return {
    CONNECT,
    retryWs() {
      retryDelay.value = RETRY_START_S;
      CONNECT();
    },
    send(text) {
      if (!ws || ws.readyState !== OPEN) return false;
      try {
        ws.send(text);
        return true;
      } catch {
        return false;
      }
    },
    isOpen: () => !!ws && ws.readyState === OPEN,
    markOffline() {
      connected.value = false;
      startOfflineTimer();
    },
    end() {
      cancelRetry();
      clearOfflineTimer();
      discard(ws);
      ws = null;
      connected.value = false;
      wsConnecting.value = false;
      retryDelay.value = RETRY_START_S;
      o.publish(null);
    },
  };
}
