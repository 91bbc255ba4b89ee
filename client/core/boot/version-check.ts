// Client version check: the platform publishes the version code of its
// current client ("VC", in the session record and on the socket). When it
// changes during a page life, the page counts down and reloads itself with
// fresh code, keeping only the session and a few user choices.

import { reactive } from 'vue';

export const VC_EVENT = 'quillmere:vc';
export const COUNTDOWN_SECONDS = 300;
export const PRESENCE_EVERY_MS = 60_000;

/** localStorage keys that survive a forced update (plus every "quillmere_read_ts_…" key). */
export const KEPT_ON_UPDATE = [
  's',
  's_token',
  'quillmere_active_uos',
  'lslang',
  'user_explicit_lang',
  'last_browser_lang',
  'quillmere_sound_muted',
  'quillmere_auto_smart_replies',
  'quillmere_push_device_id',
] as const;

export function keptOnUpdate(key: string): boolean {
  return (KEPT_ON_UPDATE as readonly string[]).includes(key) || key.startsWith('quillmere_read_ts_');
}

/** Only production hosts check: none whose name ends in a digit (an IP address) and none with a port. */
export function isProductionHost(hostname: string, port: string): boolean {
  return !/\d$/.test(hostname) && !port;
}

/** A usable version code, or null for nothing, empty text and "0". */
export function normaliseVC(code: unknown): string | null {
  if (code === undefined || code === null) return null;
  const s = String(code).trim();
  return s === '' || s === '0' ? null : s;
}

/** Remaining time as minutes, a colon and two-digit seconds ("4:59"). */
export function formatCountdown(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export interface VersionCheckEnv {
  /** a browser-like host (not a native mobile shell): only these update themselves */
  browserLike: boolean;
  /** sends the periodic presence request over the socket (dropped while it is closed) */
  sendPresence(): void;
  reload(): void;
}

export const versionState = reactive({
  currentVC: null as string | null,
  latestVC: null as string | null,
  isUpdateAvailable: false,
  remainingSeconds: COUNTDOWN_SECONDS,
  isUpdating: false,
});

interface VcWindow {
  __QUILLMERE_VC__?: string;
}

let env: VersionCheckEnv | null = null;
let countdown: ReturnType<typeof setInterval> | undefined;
let fallback: ReturnType<typeof setTimeout> | undefined;
let presence: ReturnType<typeof setInterval> | undefined;
let applying = false;

function stopTimers(): void {
  clearInterval(countdown);
  clearTimeout(fallback);
  clearInterval(presence);
  countdown = fallback = presence = undefined;
}

function startUpdate(): void {
  if (!env?.browserLike) return;
  versionState.isUpdateAvailable = true;
  versionState.remainingSeconds = COUNTDOWN_SECONDS;
  countdown = setInterval(() => {
    versionState.remainingSeconds = Math.max(0, versionState.remainingSeconds - 1);
    if (versionState.remainingSeconds === 0) void applyUpdate();
  }, 1000);
  fallback = setTimeout(() => void applyUpdate(), COUNTDOWN_SECONDS * 1000);
}

/** Takes one version code from the record, the socket or the window handle. */
export function receiveVC(code: unknown): void {
  const vc = normaliseVC(code);
  if (!vc || !env) return;
  versionState.latestVC = vc;
  if (versionState.currentVC === null) {
    versionState.currentVC = vc;
    (window as VcWindow).__QUILLMERE_VC__ = vc;
    return;
  }
  if (vc !== versionState.currentVC && !versionState.isUpdateAvailable && !applying) startUpdate();
}

const onVcEvent = (e: Event) => receiveVC((e as CustomEvent).detail);

/** Starts the check once per page life; false when this host does not check. */
export function startVersionCheck(environment: VersionCheckEnv, location: { hostname: string; port: string } = window.location): boolean {
  if (env || !isProductionHost(location.hostname, location.port)) return false;
  env = environment;
  window.addEventListener(VC_EVENT, onVcEvent);
  receiveVC((window as VcWindow).__QUILLMERE_VC__);
  if (env.browserLike) presence = setInterval(() => env?.sendPresence(), PRESENCE_EVERY_MS);
  return true;
}

/** Clears what a new client must not inherit and reloads (once). */
export async function applyUpdate(): Promise<void> {
  if (applying) return;
  applying = true;
  versionState.isUpdating = true;
  stopTimers();
  try {
    const doomed: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k !== null && !keptOnUpdate(k)) doomed.push(k);
    }
    for (const k of doomed) localStorage.removeItem(k);
    sessionStorage.clear();
  } catch (e) {
    console.error('[VersionCheck] Error clearing localStorage caches:', e);
  }
  try {
    if (typeof caches !== 'undefined') {
      const names = await caches.keys();
      await Promise.all(names.map((n) => caches.delete(n)));
    }
  } catch (e) {
    console.error('[VersionCheck] Error clearing CacheStorage:', e);
  }
  try {
    const regs = (await navigator.serviceWorker?.getRegistrations()) ?? [];
    await Promise.all(regs.map((r) => r.update().catch(() => undefined)));
  } catch {
    /* no service worker support */
  }
  env?.reload();
}

/** Back to the idle state (tests; a page life never needs it). */
export function resetVersionCheck(): void {
  stopTimers();
  window.removeEventListener(VC_EVENT, onVcEvent);
  env = null;
  applying = false;
  Object.assign(versionState, {
    currentVC: null,
    latestVC: null,
    isUpdateAvailable: false,
    remainingSeconds: COUNTDOWN_SECONDS,
    isUpdating: false,
  });
  delete (window as VcWindow).__QUILLMERE_VC__;
}
