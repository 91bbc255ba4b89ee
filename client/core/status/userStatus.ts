// The user's status store: what colleagues see (available, away, out of office,
// do not disturb, a preset or a custom text), kept across restarts and windows,
// clearing itself when its time is up. Do not disturb snoozes alert sounds and
// away-type statuses mark the device away.

import { defineStore } from 'pinia';
import { computed, onScopeDispose, reactive, ref } from 'vue';
import { w } from '../i18n';
import { usePushNotificationStore } from '../alerts/pushNotification';
import { readStorage, sendPlatformPreference, writeStorage } from '../alerts/preferences';
import {
  AVAILABILITY,
  PRESETS,
  STATUS_EVENT,
  STATUS_KEY,
  clearAtFor,
  initialStatus,
  isExpired,
  normaliseStatus,
  statusViews,
  type UserStatusRecord,
} from './rules';

export const STATUS_CHECK_MS = 30_000;

/** The stored status, unless it has already cleared. */
function loadStoredStatus(now: number): UserStatusRecord {
  const raw = readStorage(STATUS_KEY);
  if (!raw) return initialStatus();
  try {
    const stored = normaliseStatus(JSON.parse(raw));
    return isExpired(stored, now) ? initialStatus() : stored;
  } catch {
    return initialStatus();
  }
}

export interface CustomStatusInput {
  text?: string;
  emoji?: string;
  clearDuration?: string;
  dnd?: boolean;
}

export const useUserStatusStore = defineStore('userStatus', () => {
  const status = reactive<UserStatusRecord>(loadStoredStatus(Date.now()));
  // Views compare with this clock; every check and every change moves it.
  const now = ref(Date.now());

  const views = computed(() => statusViews(status, now.value, (text) => w(text)));

  let timer: ReturnType<typeof setInterval> | null = null;

  function onStorage(event: StorageEvent): void {
    if (event.key !== STATUS_KEY || event.newValue === null) return;
    try {
      applyState(JSON.parse(event.newValue));
    } catch {
      // another window wrote something unreadable: keep ours
    }
  }

  function initTimer(): void {
    if (timer !== null) return;
    timer = setInterval(checkExpiration, STATUS_CHECK_MS);
    globalThis.addEventListener?.('storage', onStorage);
  }

  onScopeDispose(() => {
    if (timer !== null) clearInterval(timer);
    timer = null;
    globalThis.removeEventListener?.('storage', onStorage);
  });

  const alerts = () => usePushNotificationStore();

  function snapshot(): UserStatusRecord {
    return {
      code: status.code,
      text: status.text,
      emoji: status.emoji,
      clearAt: status.clearAt,
      clearDuration: status.clearDuration,
      dnd: status.dnd,
    };
  }

  /** Stores, tells the platform and the other parts of this page. */
  function persist(): void {
    const record = snapshot();
    writeStorage(STATUS_KEY, JSON.stringify(record));
    sendPlatformPreference('user_status', record);
    try {
      globalThis.dispatchEvent?.(new CustomEvent(STATUS_EVENT, { detail: record }));
    } catch {
      // no window events here
    }
  }

  /**
   * Replaces the status. Leaving do-not-disturb for a status without it ends the
   * snooze it started, so alerts do not stay silent behind an unrelated status.
   */
  function replace(next: UserStatusRecord): void {
    initTimer();
    if (status.dnd && !next.dnd) alerts().clearSnooze();
    Object.assign(status, next);
    now.value = Date.now();
  }

  function clearStatus(): void {
    replace(initialStatus());
    alerts().setDevicePresence('ACTIVE_DESKTOP');
    persist();
  }

  function checkExpiration(): void {
    now.value = Date.now();
    if (isExpired(status, now.value)) clearStatus();
  }

  function applyState(source: unknown): void {
    initTimer();
    Object.assign(status, normaliseStatus(source));
    checkExpiration();
  }

  /** Applies the `user_status` of a loaded global variables record (JSON text or object). */
  function syncFromGvars(record: unknown): void {
    if (!record || typeof record !== 'object') return;
    let value = (record as { user_status?: unknown }).user_status;
    if (typeof value === 'string') {
      try {
        value = JSON.parse(value);
      } catch {
        return;
      }
    }
    if (value && typeof value === 'object' && !Array.isArray(value)) applyState(value);
  }

  function setAvailability(code: string): void {
    if (code === 'available') {
      clearStatus();
      return;
    }
    const choice = AVAILABILITY.find((c) => c.code === code);
    if (!choice) return;
    const t = Date.now();
    if (code === 'busy') {
      replace({ code, text: 'Do Not Disturb', emoji: choice.emoji, clearAt: clearAtFor('2h', t), clearDuration: '2h', dnd: true });
      alerts().setSnooze('2h');
    } else {
      replace({ code, text: code === 'oof' ? 'Out of Office' : '', emoji: choice.emoji, clearAt: null, clearDuration: 'never', dnd: false });
      alerts().setDevicePresence('AWAY');
    }
    persist();
  }

  function setPreset(code: string): void {
    const preset = PRESETS.find((p) => p.code === code);
    if (!preset) return;
    replace({
      code,
      text: preset.label,
      emoji: preset.emoji,
      clearAt: clearAtFor(preset.clearDuration, Date.now()),
      clearDuration: preset.clearDuration,
      dnd: false,
    });
    if (code === 'sick' || code === 'vacation') alerts().setDevicePresence('AWAY');
    persist();
  }

  function setCustomStatus(input: CustomStatusInput): void {
    const text = typeof input?.text === 'string' ? input.text.trim() : '';
    const emoji = typeof input?.emoji === 'string' ? input.emoji : '';
    if (!text && !emoji) {
      clearStatus();
      return;
    }
    const t = Date.now();
    const clearDuration = input.clearDuration || 'never';
    const clearAt = clearAtFor(clearDuration, t);
    const dnd = input.dnd === true;
    replace({ code: 'custom', text, emoji, clearAt, clearDuration, dnd });
    if (dnd) alerts().setSnooze(clearAt === null ? 120 : Math.max(1, Math.ceil((clearAt - t) / 60_000)));
    persist();
  }

  // Running from creation keeps every window in step even before a layout asks.
  initTimer();

  return {
    code: computed(() => status.code),
    text: computed(() => status.text),
    emoji: computed(() => status.emoji),
    clearAt: computed(() => status.clearAt),
    clearDuration: computed(() => status.clearDuration),
    dnd: computed(() => status.dnd),

    currentCode: computed(() => views.value.currentCode),
    hasActiveStatus: computed(() => views.value.hasActiveStatus),
    isAvailable: computed(() => views.value.isAvailable),
    isAway: computed(() => views.value.isAway),
    isOof: computed(() => views.value.isOof),
    isBusy: computed(() => views.value.isBusy),
    displayEmoji: computed(() => views.value.displayEmoji),
    displayStatusText: computed(() => views.value.displayStatusText),
    remainingTimeText: computed(() => views.value.remainingTimeText),
    statusIcon: computed(() => views.value.statusIcon),
    statusColor: computed(() => views.value.statusColor),
    menuDisplayLabel: computed(() => views.value.menuDisplayLabel),

    initTimer,
    applyState,
    syncFromGvars,
    setAvailability,
    setPreset,
    setCustomStatus,
    clearStatus,
    checkExpiration,
    persist,
  };
});
