// The offline pill's rules as plain functions: whether it shows, what it
// says, and which changes of the socket's marks start the back-online flash.

/** How long "Back online" stays up. */
export const FLASH_MS = 2500;

/** The socket's marks as the global store holds them. */
export interface SocketMarks {
  connected: boolean;
  wsConnecting: boolean;
  /** raised 5 s after the socket was lost while a session is loaded */
  wsOffline: boolean;
}

export interface PillInputs extends SocketMarks {
  /** the browser reported "offline" and has not reported "online" since */
  browserOffline: boolean;
  /** a back-online flash is running */
  flashing: boolean;
  /** a sign-in check for the way back to the live client is running */
  checking: boolean;
}

export interface PillView {
  mode: 'offline' | 'back-online';
  icon: 'wifi_off' | 'check_circle';
  /** English texts; the view translates them */
  title: string;
  subtitle: string;
  showReconnect: boolean;
  busy: boolean;
}

/**
 * What the pill shows, or null when it is hidden. An offline mark wins over
 * a running flash: "Back online" is never shown while the socket is still
 * marked lost (the browser may report "online" before the platform answers).
 */
export function pillView(s: PillInputs): PillView | null {
  if (s.wsOffline || s.browserOffline) {
    return {
      mode: 'offline',
      icon: 'wifi_off',
      title: "You're offline",
      subtitle: s.wsConnecting ? 'Reconnecting...' : 'Live updates paused',
      showReconnect: true,
      busy: s.wsConnecting || s.checking,
    };
  }
  if (s.flashing) {
    return { mode: 'back-online', icon: 'check_circle', title: 'Back online', subtitle: '', showReconnect: false, busy: false };
  }
  return null;
}

/**
 * Whether a change of the socket's marks starts the back-online flash: the
 * offline mark clears while connected, or the socket connects while the
 * offline mark is still set.
 */
export function flashStarts(prev: SocketMarks, next: SocketMarks): boolean {
  const clearedWhileConnected = prev.wsOffline && !next.wsOffline && next.connected;
  const connectedWhileMarked = !prev.connected && next.connected && next.wsOffline;
  return clearedWhileConnected || connectedWhileMarked;
}
