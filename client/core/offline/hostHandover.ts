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

/** How long a page that handed over is taken to be on its way out. */
export const LEAVING_MS = 15_000;

/**
 * One page's hand-overs. The program's leave request and the pill can both
 * ask at about the same time: a request while one runs joins it, and one made
 * soon after a hand-over gives nothing more (the page is being replaced), so
 * the live page never gets the same text twice. A page still here after
 * `LEAVING_MS` was not left, and hands over anew the next time.
 */
export function createHandoverGate(handover: Handover, leavingMs = LEAVING_MS) {
  let running: Promise<HandoverParts> | null = null;
  let handedOver = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    /** The parts to give now: the prepared ones, or none when just given. */
    parts(): Promise<HandoverParts> {
      if (running) return running.then(() => ({}));
      if (handedOver) return handover.prepare().then(() => ({}));
      running = handover.prepare().finally(() => (running = null));
      return running;
    },
    /**
     * The parts are on their way to the program. Marked before its answer,
     * which never comes when the move replaces the page first.
     */
    given(): void {
      handedOver = true;
      clearTimeout(timer);
      timer = setTimeout(() => (handedOver = false), leavingMs);
    },
    /** The program refused them: the next request gives them again. */
    refused(): void {
      handedOver = false;
      clearTimeout(timer);
    },
  };
}

export type HandoverGate = ReturnType<typeof createHandoverGate>;

/** Wires the page to the program's hand-over; returns the function that unwires it. */
export function linkHostHandover(deps: HandoverLinkDeps & { gate?: HandoverGate }): () => void {
  const { host, handover } = deps;
  const gate = deps.gate ?? createHandoverGate(handover);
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
  const onLeave = async () => {
    try {
      const parts = await gate.parts();
      gate.given();
      await host.invoke('handover_give', parts).catch((err: unknown) => {
        gate.refused();
        throw err;
      });
    } catch (err) {
      console.error('[Handover] could not hand over to the desktop program:', err);
    }
  };
  const listener = () => void onLeave();
  deps.events.addEventListener(LEAVE_EVENT, listener);
  void host.invoke('handover_listen').catch((err: unknown) => console.warn('[Handover] the desktop program does not listen:', err));
  return () => deps.events.removeEventListener(LEAVE_EVENT, listener);
}

/** Starts the page's link, once per page life. */
let started = false;
/** The page's one gate, shared by the program's leave request and the pill. */
export const pageGate = createHandoverGate(pageHandover);
export function startHostHandover(): void {
  if (started || typeof window === 'undefined') return;
  started = true;
  linkHostHandover({ host: hostBridge(), embedded: isEmbeddedBundle(), handover: pageHandover, events: document, gate: pageGate });
}

export interface LeaveDeps {
  host: HostBridge | null;
  handover: Handover;
  /** the page's gate (one is made from `handover` when missing) */
  gate?: HandoverGate;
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
  const gate = deps.gate ?? createHandoverGate(deps.handover);
  const parts = await gate.parts();
  if (deps.host) {
    gate.given();
    try {
      await deps.host.invoke('handover_leave', parts);
      return;
    } catch (err) {
      gate.refused();
      console.error('[Handover] the desktop program did not move the window:', err);
    }
  }
  deps.navigate();
}

/** The live client's chat page, where the page moves by itself. */
export function navigateLive(): void {
  window.location.replace(API_BASE_URL + '/chat');
}
