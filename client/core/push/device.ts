// This device as the platform's push throttling sees it: a stable device id,
// its presence (active, idle or away) and the heartbeat it sends while active.

import type { DevicePresence } from '../alerts/preferences';

/** Kept across forced client updates, so the platform keeps counting one device. */
export const DEVICE_ID_KEY = 'quillmere_push_device_id';
export const UNKNOWN_DEVICE = 'dev_unknown';

/** Idle without any interaction for this long (focused window). */
export const IDLE_MS = 120_000;
/** Idle for this long when the window does not have the focus. */
export const IDLE_UNFOCUSED_MS = 60_000;
export const PRESENCE_EVERY_MS = 5000;
export const FIRST_HEARTBEAT_MS = 3000;
export const HEARTBEAT_EVERY_MS = 45_000;

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

function randomBase36(length: number, random: () => number): string {
  let out = '';
  while (out.length < length) out += Math.floor(random() * 36).toString(36);
  return out;
}

/** "dev_" + 8 random base-36 characters + the time in milliseconds in base 36. */
export function newDeviceId(now: number, random: () => number = Math.random): string {
  return 'dev_' + randomBase36(8, random) + now.toString(36);
}

/** The stored device id, created on first use; "dev_unknown" when storage cannot be used. */
export function deviceId(storage: () => StorageLike | undefined, now: () => number = Date.now): string {
  try {
    const store = storage();
    if (!store) return UNKNOWN_DEVICE;
    const known = store.getItem(DEVICE_ID_KEY);
    if (known) return known;
    const made = newDeviceId(now());
    store.setItem(DEVICE_ID_KEY, made);
    return made;
  } catch {
    return UNKNOWN_DEVICE;
  }
}

export interface PresenceInput {
  hidden: boolean;
  focused: boolean;
  /** milliseconds since the last interaction */
  idleMs: number;
}

export function devicePresence({ hidden, focused, idleMs }: PresenceInput): DevicePresence {
  if (hidden) return 'AWAY';
  if (idleMs > IDLE_MS || (idleMs > IDLE_UNFOCUSED_MS && !focused)) return 'IDLE_DESKTOP';
  return 'ACTIVE_DESKTOP';
}

export interface ActiveHeartbeat {
  a: 'ping_active';
  deviceId: string;
  status: 'active';
  platform: 'desktop';
  activeChatId: string | null;
  timestamp: number;
}

export function heartbeatFrame(id: string, activeChatId: string | null, now: number): ActiveHeartbeat {
  return { a: 'ping_active', deviceId: id, status: 'active', platform: 'desktop', activeChatId, timestamp: now };
}
