// The core announces the moments when data that features keep on the device
// must go (an organisation switch, a sign-out) as window events, without
// knowing who keeps what. A listener hands its work in progress back through
// the event's `waitUntil`, and the announcer waits for all of it before the
// page reloads, so a reload never cuts a wipe short. The wait is bounded: a
// store that never settles must not keep the user from signing out.

export const ORG_SWITCH_EVENT = 'quillmere-org-switch';
export const LOCAL_DATA_WAIT_MS = 5000;

export interface LocalDataEventDetail {
  /** Hands the announcer work to wait for before the page goes. */
  waitUntil(work: unknown): void;
}

/** Dispatches `name` on `target` and waits (at most `limitMs`) for the work its listeners hand back. */
export async function announceAndWait(name: string, target: EventTarget = window, limitMs = LOCAL_DATA_WAIT_MS): Promise<void> {
  const work: Promise<unknown>[] = [];
  const detail: LocalDataEventDetail = {
    waitUntil: (w) => void work.push(Promise.resolve(w).catch((e) => console.log(`${name}: local data clear failed:`, e))),
  };
  target.dispatchEvent(new CustomEvent(name, { detail }));
  if (!work.length) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, limitMs)));
  await Promise.race([Promise.all(work), limit]);
  clearTimeout(timer);
}

/** The `waitUntil` of an announced event, or a no-op for a plain event. */
export function waitUntilOf(e: Event): (work: unknown) => void {
  const detail = (e as CustomEvent<Partial<LocalDataEventDetail> | null>).detail;
  return typeof detail?.waitUntil === 'function' ? detail.waitUntil : () => undefined;
}
