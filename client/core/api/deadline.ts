// A request that must come to an end: a network that swallows packets never
// answers and never fails, and whatever waits on such a request (reconnecting,
// leaving the offline copy) would wait for ever. The work gets an abort signal
// that fires after `ms`, covering the answer's body as well as its headers.

/** How long a session check may take before the platform counts as unreachable. */
export const SESSION_CHECK_TIMEOUT_MS = 5000;

export async function withDeadline<T>(ms: number, work: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const ctl = new AbortController();
  const timer = setTimeout(() => ctl.abort(new DOMException('no answer in time', 'TimeoutError')), ms);
  try {
    return await work(ctl.signal);
  } finally {
    clearTimeout(timer);
  }
}
