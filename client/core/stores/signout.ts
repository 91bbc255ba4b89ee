// The three ways a session ends (the user, inactivity, the server) and the
// steps they share. The local part always completes; the platform is told
// on a best-effort basis. What is cleared is registered from outside (the
// session store, the features' device data), so nothing here depends on them.

import { forgetSessionAnswers } from '../api/offlineCache';
import { resolveApiUrl } from '../api/resolve';
import { announceAndWait } from './localData';
import { appRouter } from './navigation';

export const SIGNOUT_EVENT = 'quillmere-signout';
export const SESSION_KEYS = ['s_token', 'quillmere_active_uos', 's'] as const;
const REQUEST_TIMEOUT_MS = 2500;

interface SignOutWindow {
  __QUILLMERE_SIGNING_OUT__?: boolean;
}

type Clearer = () => Promise<unknown> | unknown;
let clearLocalDatabase: Clearer | null = null;
let clearSession: (() => void) | null = null;

/** The local conversation store registers how it wipes itself on the user's own sign-out. */
export function setLocalDatabaseClearer(fn: Clearer | null): void {
  clearLocalDatabase = fn;
}

/** The session store registers how it forgets the signed-in session. */
export function setSessionClearer(fn: (() => void) | null): void {
  clearSession = fn;
}

export function isSigningOut(): boolean {
  return (window as SignOutWindow).__QUILLMERE_SIGNING_OUT__ === true;
}

export function setSigningOut(on: boolean): void {
  (window as SignOutWindow).__QUILLMERE_SIGNING_OUT__ = on;
}

function removeSessionKeys(): void {
  for (const k of SESSION_KEYS) {
    try {
      localStorage.removeItem(k);
    } catch {
      /* storage unavailable */
    }
  }
}

/** GET "/signout"; failures and time-outs are ignored. */
async function tellPlatform(reason: string | null): Promise<void> {
  const url = resolveApiUrl('/signout' + (reason ? '?reason=' + encodeURIComponent(reason) : ''));
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(), REQUEST_TIMEOUT_MS);
  try {
    await fetch(url, { credentials: 'include', signal: ctl.signal });
  } catch {
    /* offline or aborted: the local sign-out stands */
  } finally {
    clearTimeout(timer);
  }
}

async function goTo(path: string): Promise<void> {
  try {
    await appRouter()?.replace(path);
  } catch {
    /* the reload below gets there anyway */
  }
  window.location.replace(path);
}

interface SignOutSteps {
  reason: string | null;
  clearDatabase: boolean;
  delayMs: number;
  target: string;
}

async function signOut(steps: SignOutSteps): Promise<void> {
  setSigningOut(true);
  // Listeners clear what they keep on the device; the page is not left before they are done.
  const cleared = announceAndWait(SIGNOUT_EVENT);
  removeSessionKeys();
  forgetSessionAnswers();
  if (steps.clearDatabase && clearLocalDatabase) {
    try {
      await clearLocalDatabase();
    } catch (e) {
      console.log('local database clear failed:', e);
    }
  }
  clearSession?.();
  if (steps.delayMs > 0) await new Promise((r) => setTimeout(r, steps.delayMs));
  await tellPlatform(steps.reason);
  await cleared;
  await goTo(steps.target);
}

/** "Sign Out" from the account menu. */
export function signOutByUser(): Promise<void> {
  return signOut({ reason: null, clearDatabase: true, delayMs: 0, target: '/signin?loggedout=1' });
}

/** The inactivity limit was reached. */
export function signOutForInactivity(): Promise<void> {
  return signOut({ reason: 'inactivity', clearDatabase: false, delayMs: 0, target: '/signin?reason=inactivity' });
}

/**
 * The platform asked every window of the session to sign out. The random
 * wait keeps many open windows from calling the platform at the same instant.
 */
export function signOutByServer(reason?: string | null): Promise<void> {
  const r = reason || 'inactivity';
  return signOut({
    reason: r,
    clearDatabase: false,
    delayMs: Math.floor(Math.random() * 1000),
    target: '/signin?reason=' + encodeURIComponent(r),
  });
}
