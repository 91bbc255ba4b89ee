// What the root component does while it is set up and once it is mounted.

import { watch } from 'vue';
import { Dialog, Notify, Platform, Screen } from 'quasar';
import type { Router } from 'vue-router';
import { isMobileHost } from '../api/resolve';
import { w } from '../i18n';
import { useGlobalStore } from '../stores/global';
import { sessionLabel } from './session-label';
import { trackSafeArea } from './safe-area';
import { startVersionCheck } from './version-check';
import { startRealtime } from '../socket/start';
import { startHostHandover } from '../offline/hostHandover';
import { usePushNotificationStore } from '../alerts/pushNotification';
import { useStaffPushService } from '../push';

/** Cache of the page shell kept by an earlier client; nothing reads it any more. */
const OLD_SHELL_CACHE = 'quillmere-shell-v1';
const WIDE_SCREEN_PX = 999;

export function registerNotifyTypes(): void {
  Notify.registerType('positive', {
    icon: 'check_circle',
    color: 'positive',
    textColor: 'white',
    classes: 'quillmere-notify-positive',
  });
  Notify.registerType('negative', {
    icon: 'error_outline',
    color: 'negative',
    textColor: 'white',
    classes: 'quillmere-notify-negative',
  });
}

/** The browser's blocking alert becomes a dialog with one OK button. */
export function replaceAlert(): void {
  window.alert = (text?: unknown) => {
    Dialog.create({ title: w('Notice'), message: String(text ?? ''), ok: w('OK') });
  };
}

/** Step run while the root component is set up. */
export function setupRoot(): void {
  const global = useGlobalStore();
  startHostHandover();
  startVersionCheck({
    browserLike: !isMobileHost(),
    sendPresence: () => global.sendWS({ a: 'presence', uids: [] }),
    reload: () => window.location.reload(),
  });
  registerNotifyTypes();
  if (typeof caches !== 'undefined') void caches.delete(OLD_SHELL_CACHE).catch(() => false);
  replaceAlert();
  watch(
    () => Screen.width > WIDE_SCREEN_PX,
    (wide) => {
      global.wideScreen = wide;
    },
    { immediate: true },
  );
}

/** Asks once per page life for permission to show desktop notifications. */
function askNotificationPermission(): void {
  if (typeof Notification === 'undefined' || Notification.permission !== 'default') return;
  try {
    void Notification.requestPermission().catch(() => undefined);
  } catch {
    /* older engines: callback form only, not worth supporting */
  }
}

const FIRST_GESTURES = ['click', 'keydown', 'touchstart'] as const;

/** Browsers play sound only after a user gesture: the first one unlocks notification audio. */
function unlockAudioOnFirstGesture(unlock: () => void): () => void {
  const remove = () => FIRST_GESTURES.forEach((ev) => window.removeEventListener(ev, onGesture, true));
  const onGesture = () => {
    remove();
    unlock();
  };
  FIRST_GESTURES.forEach((ev) => window.addEventListener(ev, onGesture, true));
  return remove;
}

/** The conversation open in the page (the chat page's selection), for the push service and through it the service worker. */
function followOpenConversation(global: ReturnType<typeof useGlobalStore>, setActiveChatId: (id: string | null) => void): () => void {
  const openId = () => global.chatInView || null;
  if (openId() !== null) setActiveChatId(openId());
  return watch(openId, (id) => setActiveChatId(id));
}

/**
 * Runs `steps` once the first page is on screen: the router has resolved the
 * start address and the page has had a task's turn to draw. A timer rather
 * than an animation frame, since the window may start hidden in the tray.
 */
function afterFirstPage(router: Router, steps: () => () => void): () => void {
  let cancelled = false;
  let undo: (() => void) | null = null;
  void router
    .isReady()
    .catch(() => undefined)
    .then(() =>
      setTimeout(() => {
        if (!cancelled) undo = steps();
      }, 0),
    );
  return () => {
    cancelled = true;
    undo?.();
  };
}

/** Steps run when the root component is mounted; returns the clean-up for unmounting. */
export function mountRoot(router: Router): () => void {
  const global = useGlobalStore();
  (window as unknown as { __QUILLMERE_ROUTER__?: Router }).__QUILLMERE_ROUTER__ = router;

  // What the first page needs, and the session record's request, start at once.
  void global.fetchGvars();
  global.setInstance();
  global.startInactivityTracker();
  const stopRealtime = startRealtime(global);
  global.dS = sessionLabel();

  // The rest waits for the first page to be drawn.
  const stopLater = afterFirstPage(router, () => {
    const stopSafeArea = trackSafeArea(isMobileHost() && Platform.is.android === true);
    const push = useStaffPushService();
    void push.init();
    const alerts = usePushNotificationStore();
    push.onPresenceChange((presence) => alerts.setDevicePresence(presence));
    alerts.setDevicePresence(push.state.devicePresence);
    const stopFollowing = followOpenConversation(global, push.setActiveChatId);
    askNotificationPermission();
    const stopAudioUnlock = unlockAudioOnFirstGesture(() => global.unlockNotificationAudio());
    return () => {
      stopSafeArea();
      stopAudioUnlock();
      stopFollowing();
    };
  });

  return () => {
    stopRealtime();
    stopLater();
  };
}
