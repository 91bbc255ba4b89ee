// Tracks the user's activity: keeps the platform informed while the user is
// active and ends the session after the organisation's inactivity limit.

import type { Gvars } from './gvars';

// Only what a person does counts. A "scroll" event is not listened to: pages
// scroll themselves (a thread following a new message), which would keep an
// idle session alive; a person's scrolling arrives as wheel, touch, key or
// pointer input, all of which are listened to.
const ACTIVITY_EVENTS = ['mousedown', 'mousemove', 'keydown', 'touchstart', 'touchmove', 'wheel', 'click'] as const;
export const RECORD_EVERY_MS = 5000;
export const ACTIVITY_FRAME_EVERY_MS = 30_000;
export const ACTIVE_WITHIN_MS = 45_000;
export const CHECK_EVERY_MS = 10_000;

const truthy = (v: unknown) => !!v && v !== '0' && v !== 'false';

/** The inactivity limit in milliseconds, or null when the organisation does not sign idle users out. */
export function inactivityLimitMs(g: Gvars): number | null {
  if (!truthy(g.AUTO_SIGNOUT_INACTIVE) && !truthy(g.auto_signout_inactive) && !truthy(g.HIPAA_MODE)) return null;
  const raw = g.AUTO_SIGNOUT_MINUTES ?? g.auto_signout_minutes;
  const minutes = Number(raw);
  return (raw !== undefined && raw !== null && raw !== '' && minutes > 0 ? minutes : 15) * 60_000;
}

export interface InactivityDeps {
  record(): Gvars;
  isConnected(): boolean;
  sendActivity(): void;
  signOut(): void;
}

/** Starts the tracker; returns its stop function. */
export function startInactivityTracker(deps: InactivityDeps): () => void {
  let lastActivity = Date.now();
  let signedOut = false;

  let pointerX = NaN;
  let pointerY = NaN;

  const onActivity = (e: Event) => {
    // The browser repeats a mousemove when the page moves under a resting
    // pointer; only a pointer that moved is the user.
    if (e.type === 'mousemove') {
      const { screenX, screenY } = e as MouseEvent;
      if (screenX === pointerX && screenY === pointerY) return;
      pointerX = screenX;
      pointerY = screenY;
    }
    const now = Date.now();
    if (now - lastActivity >= RECORD_EVERY_MS) lastActivity = now;
  };
  const check = () => {
    if (signedOut) return;
    const limit = inactivityLimitMs(deps.record());
    if (limit !== null && Date.now() - lastActivity >= limit) {
      signedOut = true;
      deps.signOut();
    }
  };
  const onVisible = () => {
    if (document.visibilityState === 'visible') check();
  };

  for (const ev of ACTIVITY_EVENTS) window.addEventListener(ev, onActivity, { passive: true, capture: true });
  document.addEventListener('visibilitychange', onVisible);
  const frameTimer = setInterval(() => {
    if (deps.isConnected() && Date.now() - lastActivity < ACTIVE_WITHIN_MS) deps.sendActivity();
  }, ACTIVITY_FRAME_EVERY_MS);
  const checkTimer = setInterval(check, CHECK_EVERY_MS);

  return () => {
    for (const ev of ACTIVITY_EVENTS) window.removeEventListener(ev, onActivity, { capture: true });
    document.removeEventListener('visibilitychange', onVisible);
    clearInterval(frameTimer);
    clearInterval(checkTimer);
  };
}
