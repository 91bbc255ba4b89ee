// Alert preferences store: which sound for which message, volume, mute, quiet
// hours, snooze, multi-device throttling and the push bookkeeping of this device.

import { defineStore } from 'pinia';
import { computed, onScopeDispose, reactive, ref, toRefs } from 'vue';
import { isCatalogueFile, type AlertCategory, type AlertPriority } from './catalogue';
import {
  ALERT_PREFS_KEY,
  DEVICE_PRESENCES,
  SOUND_MUTED_KEY,
  loadAlertPrefs,
  loadSoundMuted,
  mergeAlertPrefs,
  sendPlatformPreference,
  storedFields,
  writeStorage,
  type AlertPrefs,
  type DevicePresence,
} from './preferences';
import { isQuietAt, isSnoozedAt, snoozeEnd, snoozeMinutesLeft } from './quietHours';
import { createSoundPlayer, soundAddress, soundFileFor, volumeFraction } from './sounds';

/** How often the time-based views (snooze left, quiet hours) look at the clock again. */
export const ALERT_CLOCK_MS = 15_000;

export const usePushNotificationStore = defineStore('pushNotification', () => {
  const prefs = reactive<AlertPrefs>(loadAlertPrefs());
  const isSoundMuted = ref(loadSoundMuted());

  const devicePresence = ref<DevicePresence>('ACTIVE_DESKTOP');
  const permissionState = ref('default');
  const isSubscribed = ref(false);
  const deviceCount = ref(0);
  const dToken = ref('');
  const dTokenErr = ref('');
  const dS = ref('');
  const activeAlertSound = ref('default');

  const player = createSoundPlayer();

  // The snooze ends by time alone; views re-read this clock on a short tick.
  const now = ref(Date.now());
  const clockTimer = setInterval(() => (now.value = Date.now()), ALERT_CLOCK_MS);
  onScopeDispose(() => clearInterval(clockTimer));
  const touchClock = () => (now.value = Date.now());

  // Another window of this client changed the preferences or the mute (a
  // do-not-disturb status snoozes every window): follow it without saving again.
  function onStorage(event: StorageEvent): void {
    if (event.key === SOUND_MUTED_KEY) {
      isSoundMuted.value = event.newValue === 'true';
    } else if (event.key === ALERT_PREFS_KEY && event.newValue) {
      try {
        Object.assign(prefs, mergeAlertPrefs(prefs, JSON.parse(event.newValue)));
        touchClock();
      } catch {
        // unreadable: keep this window's copy
      }
    }
  }
  globalThis.addEventListener?.('storage', onStorage);
  onScopeDispose(() => globalThis.removeEventListener?.('storage', onStorage));

  const isMuted = computed(() => isSoundMuted.value);
  const hasToken = computed(() => dToken.value !== '');
  const canNotify = computed(() => permissionState.value === 'granted');
  const isInactive = computed(() => devicePresence.value !== 'ACTIVE_DESKTOP');
  const isSnoozed = computed(() => isSnoozedAt(prefs.snoozeUntil, now.value));
  const snoozeRemainingMinutes = computed(() => snoozeMinutesLeft(prefs.snoozeUntil, now.value));
  const isQuietHoursNow = computed(() => isQuietAt(prefs, now.value));

  function saveAlertPreferences(changes: Partial<AlertPrefs> = {}): void {
    Object.assign(prefs, mergeAlertPrefs(prefs, changes));
    const stored = storedFields(prefs);
    writeStorage(ALERT_PREFS_KEY, JSON.stringify(stored));
    sendPlatformPreference('alert_prefs', stored);
    touchClock();
  }

  function saveThrottlingPreferences(changes: Partial<Pick<AlertPrefs, 'smartThrottlingEnabled' | 'throttlingDelaySeconds'>>): void {
    const picked: Partial<AlertPrefs> = {};
    if (changes && 'smartThrottlingEnabled' in changes) picked.smartThrottlingEnabled = changes.smartThrottlingEnabled;
    if (changes && 'throttlingDelaySeconds' in changes) picked.throttlingDelaySeconds = changes.throttlingDelaySeconds;
    saveAlertPreferences(picked);
  }

  function setSnooze(choice: number | string): void {
    saveAlertPreferences({ snoozeUntil: snoozeEnd(choice, Date.now()) });
  }

  function clearSnooze(): void {
    saveAlertPreferences({ snoozeUntil: null });
  }

  /** Reads the clock now (the views may be up to one tick old). */
  function isQuietHoursActive(): boolean {
    return isQuietAt(prefs, Date.now());
  }

  function playFile(file: string): Promise<void> {
    return player.play(soundAddress(file), volumeFraction(prefs.soundVolume));
  }

  function playNotificationSound(category: AlertCategory | string = 'customer', priority: AlertPriority | string = 'normal'): Promise<void> {
    if (isSoundMuted.value) return Promise.resolve();
    if (priority !== 'urgent' && isQuietHoursActive()) return Promise.resolve();
    return playFile(soundFileFor(category, prefs));
  }

  function playChime(category: AlertCategory | string = 'customer'): Promise<void> {
    return playNotificationSound(category);
  }

  /** Plays a catalogue sound regardless of mute and quiet hours (the sound picker). */
  function previewSound(file: string): Promise<void> {
    return isCatalogueFile(file) ? playFile(file) : Promise.resolve();
  }

  function unlockNotificationAudio(): void {
    player.prepare(soundAddress(soundFileFor('customer', prefs)));
  }

  function setSoundMute(muted: boolean): void {
    isSoundMuted.value = !!muted;
    writeStorage(SOUND_MUTED_KEY, String(isSoundMuted.value));
  }

  /** Flips mute; unmuting plays the customer sound once so the user hears the result. */
  function toggleSoundMute(): boolean {
    setSoundMute(!isSoundMuted.value);
    if (!isSoundMuted.value) void previewSound(soundFileFor('customer', prefs));
    return isSoundMuted.value;
  }

  function setDevicePresence(presence: string): void {
    if ((DEVICE_PRESENCES as readonly string[]).includes(presence)) devicePresence.value = presence as DevicePresence;
  }

  function setDeviceToken(token: string, error = ''): void {
    dToken.value = token || '';
    dTokenErr.value = error || '';
  }

  function setPermissionState(state: string): void {
    permissionState.value = state;
  }

  /** Records a native host's device token for this device (bookkeeping only). */
  function subscribeDevice(token: string): void {
    setDeviceToken(token);
    isSubscribed.value = !!token;
    if (token) deviceCount.value = Math.max(deviceCount.value, 1);
  }

  function unsubscribeDevice(): void {
    if (isSubscribed.value) deviceCount.value = Math.max(0, deviceCount.value - 1);
    setDeviceToken('');
    isSubscribed.value = false;
  }

  return {
    ...toRefs(prefs),
    isSoundMuted,
    devicePresence,
    permissionState,
    isSubscribed,
    deviceCount,
    dToken,
    dTokenErr,
    dS,
    activeAlertSound,
    isMuted,
    hasToken,
    canNotify,
    isInactive,
    isSnoozed,
    snoozeRemainingMinutes,
    isQuietHoursNow,
    toggleSoundMute,
    setSoundMute,
    saveAlertPreferences,
    setSnooze,
    clearSnooze,
    isQuietHoursActive,
    previewSound,
    playNotificationSound,
    playChime,
    unlockNotificationAudio,
    setDevicePresence,
    setDeviceToken,
    setPermissionState,
    subscribeDevice,
    unsubscribeDevice,
    saveThrottlingPreferences,
  };
});
