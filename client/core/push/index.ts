// Web push for staff: the page's push service (one per page life, created by
// the root component), the opt-in banner, device presence and heartbeats.
// The service worker itself is "public/sw.js".

import { getActivePinia } from 'pinia';
import { API_BASE_URL } from '../api/config';
import { isEmbeddedBundle } from '../api/resolve';
import { usePushNotificationStore } from '../alerts/pushNotification';
import { createSoundPlayer } from '../alerts/sounds';
import { useGlobalStore } from '../stores/global';
import { createStaffPushService, type PushEnv, type StaffPushService } from './service';

export {
  createStaffPushService,
  routeOfTarget,
  type StaffPushService,
  type PushEnv,
  type PushState,
  type PermissionWord,
} from './service';
export { DEVICE_ID_KEY, deviceId, devicePresence, heartbeatFrame } from './device';
export { runDiagnostics, type DiagReport, type DiagTest, type DiagStatus } from './diagnostics';
export { base64UrlToBytes } from './keys';

/**
 * The worker's address. The embedded bundle is another origin than the
 * platform, and the worker has no request layer: it is told the live origin
 * for its own platform calls (notification replies and mark-read).
 */
export function workerUrl(embedded = isEmbeddedBundle(), liveOrigin = API_BASE_URL): string {
  return embedded ? '/sw.js?api=' + encodeURIComponent(liveOrigin) : '/sw.js';
}

function browserEnv(): PushEnv {
  const player = createSoundPlayer();
  return {
    serviceWorker: () => (typeof navigator !== 'undefined' && 'serviceWorker' in navigator ? navigator.serviceWorker : undefined),
    hasPushManager: () => typeof window !== 'undefined' && 'PushManager' in window,
    notifications: () => (typeof Notification === 'undefined' ? undefined : Notification),
    storage: () => globalThis.localStorage,
    // Late bound: the request layer replaces fetch after this module loads.
    fetch: (input, init) => window.fetch(input, init),
    userAgent: () => navigator.userAgent,
    workerUrl: () => workerUrl(),
    origin: () => window.location.origin,
    sendFrame(frame) {
      if (!getActivePinia()) return false;
      return useGlobalStore().sendWS(frame);
    },
    playSound(address, volume) {
      // The user's mute holds for this sound as for every other alert.
      if (getActivePinia() && usePushNotificationStore().isSoundMuted) return;
      void player.play(address, volume);
    },
    router: () => (window as unknown as { __QUILLMERE_ROUTER__?: PushEnv['router'] extends () => infer R ? R : never }).__QUILLMERE_ROUTER__,
    watchPermission(onChange) {
      navigator.permissions
        ?.query({ name: 'notifications' })
        .then((status) => status.addEventListener('change', onChange))
        .catch(() => undefined);
    },
    assign: (href) => window.location.assign(href),
    currentHref: () => window.location.href,
    broadcastChannel: (name) => (typeof BroadcastChannel === 'undefined' ? undefined : new BroadcastChannel(name)),
    now: () => Date.now(),
  };
}

let instance: StaffPushService | null = null;

/** The page's push service, created (and started) on first use. */
export function useStaffPushService(): StaffPushService {
  instance ??= createStaffPushService(browserEnv());
  return instance;
}
