import { afterEach, describe, expect, it, vi } from 'vitest';
import { checkSession } from '../socket/realtime';
import { platformSessionLive } from '../offline/useOfflinePill';
import { SESSION_CHECK_TIMEOUT_MS } from './deadline';

// A network that takes the request and never answers: only the caller's abort ends it.
function blackHole() {
  const signals: AbortSignal[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(
      (_url: string, init: RequestInit = {}) =>
        new Promise((_resolve, reject) => {
          if (init.signal) {
            signals.push(init.signal);
            init.signal.addEventListener('abort', () => reject(init.signal!.reason));
          }
        }),
    ),
  );
  return signals;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('session checks against a silent network', () => {
  it.each([
    ['after a socket close', () => checkSession(), 'unreachable'],
    ['of the offline pill', () => platformSessionLive().catch(() => 'gave up'), 'gave up'],
  ])('the check %s ends at the time limit, not before', async (_name, check, outcome) => {
    vi.useFakeTimers();
    const signals = blackHole();
    let result: unknown = 'pending';
    void check().then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(SESSION_CHECK_TIMEOUT_MS - 1);
    expect(result).toBe('pending');
    expect(signals).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(signals[0].aborted).toBe(true);
    expect(result).toBe(outcome);
  });

  it('an answer in time is read as before', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify({ ok: false }), { status: 200 })));
    expect(await checkSession()).toBe('gone');
  });
});
