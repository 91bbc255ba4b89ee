// Leaving the embedded bundle without leaving anything behind. The bundle's
// storage belongs to its own origin, which the live client cannot read, so
// whatever waits there (unsent replies, the text being written) must either
// go out or travel with the window when it moves to the live client.
//
// Features register two things here, each under a name of their own:
// - a "before leaving" step, run in the bundle just before the window moves;
//   it sends what it can and returns what must travel (any JSON value, or
//   undefined for nothing);
// - an "on arrival" step, run in the live client with what its own "before
//   leaving" step returned.
// The desktop program carries the parts from one page to the other (see
// hostHandover.ts); without it (a plain browser) only the sending happens.

/** What travels, by the name of the feature that returned it. */
export type HandoverParts = Record<string, unknown>;

export type LeavingStep = () => unknown;
export type ArrivalStep = (part: unknown) => void;

/** How long one "before leaving" step may take before the window goes without its part. */
export const LEAVING_STEP_LIMIT_MS = 10_000;

export interface Handover {
  onLeaving(name: string, step: LeavingStep): () => void;
  onArrival(name: string, step: ArrivalStep): () => void;
  /** Runs every "before leaving" step (together, each bounded) and collects their parts. */
  prepare(): Promise<HandoverParts>;
  /** Hands arrived parts to their steps; a part whose step is not registered yet waits for it. */
  deliver(parts: HandoverParts): void;
}

export function createHandover(opts: { stepLimitMs?: number } = {}): Handover {
  const limit = opts.stepLimitMs ?? LEAVING_STEP_LIMIT_MS;
  const leaving = new Map<string, LeavingStep>();
  const arrival = new Map<string, ArrivalStep>();
  // Parts that arrived before their feature was loaded (the chat page loads
  // after the root), in the order they arrived.
  const waiting = new Map<string, unknown[]>();

  function run(name: string, step: ArrivalStep, part: unknown): void {
    try {
      step(part);
    } catch (err) {
      console.error(`[Handover] arrival of "${name}" failed:`, err);
    }
  }

  async function runLeaving(name: string, step: LeavingStep): Promise<[string, unknown]> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<undefined>((resolve) => {
      timer = setTimeout(() => {
        console.warn(`[Handover] "${name}" did not get ready in time`);
        resolve(undefined);
      }, limit);
    });
    try {
      const part = await Promise.race([Promise.resolve().then(step), late]);
      return [name, part];
    } catch (err) {
      console.error(`[Handover] "${name}" could not get ready:`, err);
      return [name, undefined];
    } finally {
      clearTimeout(timer);
    }
  }

  return {
    onLeaving(name, step) {
      leaving.set(name, step);
      return () => {
        if (leaving.get(name) === step) leaving.delete(name);
      };
    },
    onArrival(name, step) {
      arrival.set(name, step);
      const parts = waiting.get(name);
      waiting.delete(name);
      for (const part of parts ?? []) run(name, step, part);
      return () => {
        if (arrival.get(name) === step) arrival.delete(name);
      };
    },
    async prepare() {
      const results = await Promise.all([...leaving].map(([name, step]) => runLeaving(name, step)));
      const parts: HandoverParts = {};
      for (const [name, part] of results) if (part !== undefined) parts[name] = part;
      return parts;
    },
    deliver(parts) {
      for (const [name, part] of Object.entries(parts)) {
        const step = arrival.get(name);
        if (step) run(name, step, part);
        else waiting.set(name, [...(waiting.get(name) ?? []), part]);
      }
    },
  };
}

/** The page's one hand-over. */
export const handover = createHandover();
