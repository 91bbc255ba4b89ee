// Re-reads asked for in bursts (a colleague's frames, a merge) are coalesced:
// one run in flight, and at most one more queued after it, whatever the number
// of requests made meanwhile. Every caller's promise settles with the first run
// that started after its request.

export function coalesced(run: () => Promise<void>): () => Promise<void> {
  let inflight: Promise<void> | null = null;
  let queued: Promise<void> | null = null;

  const start = (): Promise<void> => {
    const p = run()
      .catch(() => undefined)
      .finally(() => {
        inflight = null;
      });
    inflight = p;
    return p;
  };

  return () => {
    if (!inflight) return start();
    if (!queued) {
      queued = inflight.then(() => {
        queued = null;
        return start();
      });
    }
    return queued;
  };
}
