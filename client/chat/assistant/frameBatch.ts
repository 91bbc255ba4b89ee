// Hands on the latest of many values at most once an animation frame, and
// at once when flushed: a streamed answer grows by many chunks a frame, and
// drawing it once per chunk costs more than the chunks themselves.

export interface FrameBatched<T> {
  /** The newest value; handed on at the next frame unless a newer one comes first. */
  show(value: T): void;
  /** Hands on a value still waiting, now. */
  flush(): void;
}

export function frameBatched<T>(apply: (value: T) => void, schedule: (cb: () => void) => unknown = requestAnimationFrame): FrameBatched<T> {
  let waiting = false;
  let latest: T;
  const run = () => {
    if (!waiting) return;
    waiting = false;
    apply(latest);
  };
  return {
    show(value) {
      latest = value;
      if (waiting) return;
      waiting = true;
      schedule(run);
    },
    flush: run,
  };
}
