// The hand-over between the embedded bundle and the live client, carried by
// the desktop program. In the bundle the page tells the program that it
// answers leave requests; when the program is about to move the window to the
// live client it sends "quillmere-host-leave", and the page gets ready and
// gives the program what must travel. The live page takes it once at start.
// Without the program (a plain browser) only the "before leaving" steps run.

import { API_BASE_URL } from '../api/config';
import { isEmbeddedBundle } from '../api/resolve';
import { handover as pageHandover, type Handover, type HandoverParts } from './handover';

export const LEAVE_EVENT = 'quillmere-host-leave';

export interface HostBridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
}

/** The desktop program's bridge, or null in a plain browser. */
export function hostBridge(): HostBridge | null {
  const bridge = (window as { __QUILLMERE_HOST__?: unknown }).__QUILLMERE_HOST__;
  return bridge && typeof (bridge as HostBridge).invoke === 'function' ? (bridge as HostBridge) : null;
}

const isParts = (value: unknown): value is HandoverParts => !!value && typeof value === 'object' && !Array.isArray(value);

export interface HandoverLinkDeps {
  host: HostBridge | null;
  embedded: boolean;
  handover: Handover;
  /** where the program's leave request arrives (the document) */
  events: EventTarget;
}

/** Wires the page to the program's hand-over; returns the function that unwires it. */
export function linkHostHandover(deps: HandoverLinkDeps): () => void {
  const { host, handover } = deps;
  if (!host) return () => undefined;
  if (!deps.embedded) {
    void host
      .invoke('handover_take')
      .then((given) => {
        for (const parts of Array.isArray(given) ? given : []) if (isParts(parts)) handover.deliver(parts);
      })
      .catch((err: unknown) => console.warn('[Handover] nothing taken from the desktop program:', err));
    return () => undefined;
  }
  let preparing = false;
  const onLeave = async () => {
    if (preparing) return;
    preparing = true;
    try {
      await host.invoke('handover_give', await handover.prepare());
    } catch (err) {
      console.error('[Handover] could not hand over to the desktop program:', err);
    } finally {
      preparing = false;
    }
  };
  const listener = () => void onLeave();
  deps.events.addEventListener(LEAVE_EVENT, listener);
  void host.invoke('handover_listen').catch((err: unknown) => console.warn('[Handover] the desktop program does not listen:', err));
  return () => deps.events.removeEventListener(LEAVE_EVENT, listener);
}

/** Starts the page's link, once per page life. */
let started = false;
export function startHostHandover(): void {
  if (started || typeof window === 'undefined') return;
  started = true;
  linkHostHandover({ host: hostBridge(), embedded: isEmbeddedBundle(), handover: pageHandover, events: document });
}

export interface LeaveDeps {
  host: HostBridge | null;
  handover: Handover;
  /** the page's own move to the live client */
  navigate(): void;
}

/**
 * The pill's way out of the bundle: every "before leaving" step runs first
 * (so the outbox is sent), then the desktop program, when there is one, keeps
 * the parts and moves the window itself (so it knows the window shows the live
 * client); otherwise, or when the program refuses, the page moves by itself.
 */
export async function leaveBundle(deps: LeaveDeps): Promise<void> {
  const parts = await deps.handover.prepare();
  if (deps.host) {
    try {
      await deps.host.invoke('handover_leave', parts);
      return;
    } catch (err) {
      console.error('[Handover] the desktop program did not move the window:', err);
    }
  }
  deps.navigate();
}

/** The live client's chat page, where the page moves by itself. */
export function navigateLive(): void {
  window.location.replace(API_BASE_URL + '/chat');
}
