// Alert preferences as they are kept in local storage and sent to the platform.

import { isCatalogueFile } from './catalogue';

export type DevicePresence = 'ACTIVE_DESKTOP' | 'IDLE_DESKTOP' | 'AWAY';
export const DEVICE_PRESENCES: readonly DevicePresence[] = ['ACTIVE_DESKTOP', 'IDLE_DESKTOP', 'AWAY'];

export interface AlertPrefs {
  soundCustomer: string;
  soundVip: string;
  soundInternal: string;
  soundMention: string;
  /** 0-100 */
  soundVolume: number;
  quietHoursEnabled: boolean;
  /** "HH:MM" in `quietHoursTimezone` */
  quietHoursStart: string;
  quietHoursEnd: string;
  /** Saturday and Sunday are quiet all day */
  quietHoursWeekend: boolean;
  /** IANA zone name */
  quietHoursTimezone: string;
  /** milliseconds since the epoch, or null */
  snoozeUntil: number | null;
  /** the platform may hold back mobile pushes while a desktop is active */
  smartThrottlingEnabled: boolean;
  /** how long it holds them; 0 = no suppression */
  throttlingDelaySeconds: number;
}

export const ALERT_PREFS_KEY = 'quillmere_alert_prefs';
export const SOUND_MUTED_KEY = 'quillmere_sound_muted';

export const DEFAULT_QUIET_START = '21:00';
export const DEFAULT_QUIET_END = '08:00';
export const DEFAULT_VOLUME = 80;

export const DEFAULT_SOUNDS = {
  soundCustomer: 'chime-classic.mp3',
  soundVip: 'vip-harp.mp3',
  soundInternal: 'internal-ping.mp3',
  soundMention: 'ding-modern.mp3',
} as const;

export function browserTimeZone(): string {
  try {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    if (zone) return zone;
  } catch {
    // an Intl without zone support: use the fixed default below
  }
  return 'America/New_York';
}

export function defaultAlertPrefs(): AlertPrefs {
  return {
    ...DEFAULT_SOUNDS,
    soundVolume: DEFAULT_VOLUME,
    quietHoursEnabled: false,
    quietHoursStart: DEFAULT_QUIET_START,
    quietHoursEnd: DEFAULT_QUIET_END,
    quietHoursWeekend: false,
    quietHoursTimezone: browserTimeZone(),
    snoozeUntil: null,
    smartThrottlingEnabled: true,
    throttlingDelaySeconds: 30,
  };
}

const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/**
 * Lays the usable fields of `source` over `base`. A field of the wrong type is
 * ignored, so a damaged stored object never breaks playback; sound fields must
 * name a file of the catalogue (they become part of an address).
 */
export function mergeAlertPrefs(base: AlertPrefs, source: unknown): AlertPrefs {
  const out = { ...base };
  if (!source || typeof source !== 'object' || Array.isArray(source)) return out;
  const s = source as Record<string, unknown>;
  for (const k of ['soundCustomer', 'soundVip', 'soundInternal', 'soundMention'] as const) {
    if (isCatalogueFile(s[k])) out[k] = s[k] as string;
  }
  if (isFiniteNumber(s.soundVolume)) out.soundVolume = s.soundVolume;
  if (typeof s.quietHoursEnabled === 'boolean') out.quietHoursEnabled = s.quietHoursEnabled;
  if (typeof s.quietHoursStart === 'string') out.quietHoursStart = s.quietHoursStart;
  if (typeof s.quietHoursEnd === 'string') out.quietHoursEnd = s.quietHoursEnd;
  if (typeof s.quietHoursWeekend === 'boolean') out.quietHoursWeekend = s.quietHoursWeekend;
  if (typeof s.quietHoursTimezone === 'string' && s.quietHoursTimezone) out.quietHoursTimezone = s.quietHoursTimezone;
  if (s.snoozeUntil === null || isFiniteNumber(s.snoozeUntil)) out.snoozeUntil = s.snoozeUntil as number | null;
  if (typeof s.smartThrottlingEnabled === 'boolean') out.smartThrottlingEnabled = s.smartThrottlingEnabled;
  if (isFiniteNumber(s.throttlingDelaySeconds) && s.throttlingDelaySeconds >= 0) {
    out.throttlingDelaySeconds = Math.round(s.throttlingDelaySeconds);
  }
  return out;
}

/** The thirteen stored fields of `prefs`, in the order they are written. */
export function storedFields(prefs: AlertPrefs): AlertPrefs {
  return {
    soundCustomer: prefs.soundCustomer,
    soundVip: prefs.soundVip,
    soundInternal: prefs.soundInternal,
    soundMention: prefs.soundMention,
    soundVolume: prefs.soundVolume,
    quietHoursEnabled: prefs.quietHoursEnabled,
    quietHoursStart: prefs.quietHoursStart,
    quietHoursEnd: prefs.quietHoursEnd,
    quietHoursWeekend: prefs.quietHoursWeekend,
    quietHoursTimezone: prefs.quietHoursTimezone,
    snoozeUntil: prefs.snoozeUntil,
    smartThrottlingEnabled: prefs.smartThrottlingEnabled,
    throttlingDelaySeconds: prefs.throttlingDelaySeconds,
  };
}

/** Reads a key from local storage; null when storage is unavailable. */
export function readStorage(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Writes a key to local storage; a full or blocked storage is skipped silently. */
export function writeStorage(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // storage unavailable: the in-memory value stays correct for this page
  }
}

export function loadAlertPrefs(): AlertPrefs {
  const raw = readStorage(ALERT_PREFS_KEY);
  if (!raw) return defaultAlertPrefs();
  try {
    return mergeAlertPrefs(defaultAlertPrefs(), JSON.parse(raw));
  } catch {
    return defaultAlertPrefs();
  }
}

export function loadSoundMuted(): boolean {
  return readStorage(SOUND_MUTED_KEY) === 'true';
}

/**
 * Sends one user preference to the platform ("/proc2/process?a=pf"). Objects
 * travel as JSON text. Fire-and-forget: the answer and any failure are ignored,
 * the local copy stays.
 */
export function sendPlatformPreference(key: string, value: unknown): void {
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  const url = `/proc2/process?a=pf&k=${encodeURIComponent(key)}&v=${encodeURIComponent(text)}`;
  try {
    void fetch(url, { headers: { Accept: 'application/json' } }).catch(() => undefined);
  } catch {
    // fetch missing or refused synchronously: nothing to report
  }
}
