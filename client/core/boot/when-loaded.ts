// Waits for the session record by polling, the way start-up steps that need
// it (the socket, the statistics timer) are scheduled.

export const POLL_MS = 600;

/** Calls `then` once `loaded()` holds, checking every 600 ms; returns the cancel. */
export function whenLoaded(loaded: () => boolean, then: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const tick = () => {
    if (loaded()) {
      timer = undefined;
      then();
    } else timer = setTimeout(tick, POLL_MS);
  };
  tick();
  return () => clearTimeout(timer);
}
