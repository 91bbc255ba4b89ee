// Unread counters, the flashing title, badges and the sound controls that the
// global store offers to every page. Call `useAlertCounters` inside the global
// store's setup and return its members from the store.

import { computed, onScopeDispose, ref } from 'vue';
import { FALLBACK_SOUND } from './catalogue';
import { loadSoundMuted, writeStorage, SOUND_MUTED_KEY } from './preferences';
import { usePushNotificationStore } from './pushNotification';
import { BadgeService, badgeCount, type BadgeServiceObject } from './badge';
import { createTitleAnimator } from './title';
import {
  CUSTOMER_UNREAD_URL,
  INTERNAL_UNREAD_URL,
  customerUnread,
  entriesOf,
  internalUnread,
  loadReadMarks,
  type Me,
} from './unread';
import type { AudioLike } from './sounds';

export interface AlertCounterOptions {
  /** the signed-in user's id and e-mail, from the global variables record */
  user(): Me;
  /** development mode: failures of the unread requests are logged */
  isDev?(): boolean;
  /** the translation function for the title texts */
  translate?(text: string): string;
  badge?: BadgeServiceObject;
  doc?: Pick<Document, 'title'>;
}

async function getEntries(url: string) {
  const res = await fetch(url, { headers: { Accept: 'application/json' } });
  if (!res.ok) throw new Error(`HTTP ${res.status} for ${url}`);
  const entries = entriesOf(await res.json());
  if (!entries) throw new Error(`no conversation list in the answer of ${url}`);
  return entries;
}

/** "/notify.mp3", or its copy under "/_mainapp" when the client is served from there. */
export function notifyAddress(pathname: string): string {
  return pathname.startsWith('/_mainapp') ? `/_mainapp${FALLBACK_SOUND}` : FALLBACK_SOUND;
}

export function useAlertCounters(options: AlertCounterOptions) {
  const unreadChatCount = ref(0);
  const unreadInternalCount = ref(0);
  const unreadCount = ref(0);

  const badge = options.badge ?? BadgeService;
  const title = createTitleAnimator(options.doc ?? document, options.translate);
  onScopeDispose(() => {
    if (title.running) title.stop();
  });

  function alertStore() {
    try {
      return usePushNotificationStore();
    } catch {
      return null;
    }
  }

  // Used only when the preferences store cannot be reached.
  const localMuted = ref(loadSoundMuted());
  const isSoundMuted = computed<boolean>({
    get: () => alertStore()?.isSoundMuted ?? localMuted.value,
    set: (muted) => setSoundMute(muted),
  });

  function setSoundMute(muted: boolean): void {
    localMuted.value = !!muted;
    const store = alertStore();
    if (store) store.setSoundMute(!!muted);
    else writeStorage(SOUND_MUTED_KEY, String(!!muted));
  }

  function toggleSoundMute(): boolean {
    const store = alertStore();
    if (store) localMuted.value = store.toggleSoundMute();
    else setSoundMute(!localMuted.value);
    return localMuted.value;
  }

  let notifyAudio: AudioLike | null = null;
  function notifyAudioObject(): AudioLike {
    if (!notifyAudio) notifyAudio = new Audio(notifyAddress(globalThis.location?.pathname ?? '/'));
    return notifyAudio;
  }

  /** Browsers allow sound only after a user gesture: call at the first click, key press or touch. */
  function unlockNotificationAudio(): void {
    try {
      notifyAudioObject().load();
    } catch {
      // retried on first play
    }
    alertStore()?.unlockNotificationAudio();
  }

  function playNotificationSound(category = 'customer', priority = 'normal'): void {
    const store = alertStore();
    if (store) {
      void store.playNotificationSound(category, priority);
      return;
    }
    if (localMuted.value) return;
    try {
      const audio = notifyAudioObject();
      audio.currentTime = 0;
      void Promise.resolve(audio.play()).catch(() => undefined);
    } catch {
      // no audio in this page: stay silent
    }
  }

  const isQuietHoursActive = () => alertStore()?.isQuietHoursActive() ?? false;
  const setSnooze = (choice: number | string) => alertStore()?.setSnooze(choice);
  const clearSnooze = () => alertStore()?.clearSnooze();

  /** Flashes "(N) New messages! - Quillmere"; N is the given count, else the total (at least 1). */
  function startTitleAnimation(count?: number): void {
    const n = count !== undefined && count !== null ? badgeCount(count) : unreadCount.value;
    title.start(Math.max(1, n));
  }

  function stopTitleAnimation(): void {
    title.stop();
  }

  function publishTotal(total: number): void {
    unreadCount.value = total;
    badge.update(total);
    if (total === 0) title.stop();
    else if (title.running) title.start(total);
  }

  function syncTotalUnread(): void {
    publishTotal(unreadChatCount.value + unreadInternalCount.value);
  }

  function setUnreadCount(count: number): void {
    publishTotal(badgeCount(count));
  }

  function setChatUnreadCount(count: number): void {
    unreadChatCount.value = badgeCount(count);
    syncTotalUnread();
  }

  function setInternalUnreadCount(count: number): void {
    unreadInternalCount.value = badgeCount(count);
    syncTotalUnread();
  }

  /** A page saw a new unread message: the total becomes `count` when positive, else one more. */
  function triggerNewUnreadMessage(count?: number): void {
    const n = badgeCount(count);
    unreadCount.value = n > 0 ? n : unreadCount.value + 1;
    badge.update(unreadCount.value);
    playNotificationSound('customer');
    startTitleAnimation(unreadCount.value);
  }

  /** Rebuilds both counters from the platform; a request that fails leaves its old count. */
  async function fetchUnreadCounts(): Promise<void> {
    const [customer, internal] = await Promise.allSettled([getEntries(CUSTOMER_UNREAD_URL), getEntries(INTERNAL_UNREAD_URL)]);
    if (customer.status === 'fulfilled') unreadChatCount.value = customerUnread(customer.value);
    if (internal.status === 'fulfilled') {
      const me = options.user();
      unreadInternalCount.value = internalUnread(internal.value, me, loadReadMarks(me.id));
    }
    for (const r of [customer, internal]) {
      if (r.status === 'rejected' && options.isDev?.()) console.error('fetchUnreadCounts error:', r.reason);
    }
    syncTotalUnread();
  }

  return {
    unreadChatCount,
    unreadInternalCount,
    unreadCount,
    isSoundMuted,
    toggleSoundMute,
    setSoundMute,
    playNotificationSound,
    unlockNotificationAudio,
    isQuietHoursActive,
    setSnooze,
    clearSnooze,
    startTitleAnimation,
    stopTitleAnimation,
    syncTotalUnread,
    setUnreadCount,
    setChatUnreadCount,
    setInternalUnreadCount,
    triggerNewUnreadMessage,
    fetchUnreadCounts,
  };
}
