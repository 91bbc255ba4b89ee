import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { inactivityLimitMs, startInactivityTracker } from './inactivity';
import type { Gvars } from './gvars';

describe('inactivityLimitMs', () => {
  it.each([
    [{}, null],
    [{ AUTO_SIGNOUT_INACTIVE: true }, 15 * 60_000],
    [{ auto_signout_inactive: 1, auto_signout_minutes: 5 }, 5 * 60_000],
    [{ HIPAA_MODE: true, AUTO_SIGNOUT_MINUTES: '2', auto_signout_minutes: 9 }, 2 * 60_000],
    [{ AUTO_SIGNOUT_INACTIVE: false, AUTO_SIGNOUT_MINUTES: 1 }, null],
    [{ AUTO_SIGNOUT_INACTIVE: '0' }, null],
  ] as [Gvars, number | null][])('%j → %s', (rec, want) => {
    expect(inactivityLimitMs(rec)).toBe(want);
  });
});

describe('the tracker', () => {
  let stop: () => void;
  let record: Gvars;
  let connected: boolean;
  const sendActivity = vi.fn();
  const signOut = vi.fn();

  beforeEach(() => {
    vi.useFakeTimers();
    record = { AUTO_SIGNOUT_INACTIVE: true, AUTO_SIGNOUT_MINUTES: 1 };
    connected = true;
    sendActivity.mockClear();
    signOut.mockClear();
    stop = startInactivityTracker({ record: () => record, isConnected: () => connected, sendActivity, signOut });
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
  });

  it('signs out once the limit passes without activity, and only once', () => {
    vi.advanceTimersByTime(59_999);
    expect(signOut).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10_000);
    expect(signOut).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(60_000);
    expect(signOut).toHaveBeenCalledTimes(1);
  });

  it('activity keeps the session; it is recorded at most every five seconds', () => {
    vi.advanceTimersByTime(50_000);
    window.dispatchEvent(new Event('mousemove'));
    vi.advanceTimersByTime(50_000);
    expect(signOut).not.toHaveBeenCalled();
    // t = 105 s: recorded; t = 107 s: within five seconds, not recorded
    vi.advanceTimersByTime(5_000);
    window.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(2_000);
    window.dispatchEvent(new Event('keydown'));
    // t = 165.5 s: a minute after 105 s (not yet after 107 s); becoming visible checks at once
    vi.advanceTimersByTime(58_500);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(signOut).toHaveBeenCalledTimes(1);
  });

  it('the page scrolling itself or moving under a resting pointer is not activity', () => {
    window.dispatchEvent(new MouseEvent('mousemove', { screenX: 40, screenY: 60 }));
    vi.advanceTimersByTime(50_000);
    window.dispatchEvent(new Event('scroll'));
    window.dispatchEvent(new MouseEvent('mousemove', { screenX: 40, screenY: 60 }));
    vi.advanceTimersByTime(10_000);
    expect(signOut).toHaveBeenCalledTimes(1);
  });

  it('a wheel turn or a moved pointer is activity', () => {
    for (const e of [new WheelEvent('wheel'), new MouseEvent('mousemove', { screenX: 41, screenY: 60 })]) {
      vi.advanceTimersByTime(45_000);
      window.dispatchEvent(e);
      vi.advanceTimersByTime(10_000);
      expect(signOut).not.toHaveBeenCalled();
    }
  });

  it('without the organisation setting nobody is signed out', () => {
    record = {};
    vi.advanceTimersByTime(3_600_000);
    expect(signOut).not.toHaveBeenCalled();
  });

  it('sends the activity frame every 30 s while connected and recently active', () => {
    record = {};
    vi.advanceTimersByTime(30_000);
    expect(sendActivity).toHaveBeenCalledTimes(1);
    connected = false;
    vi.advanceTimersByTime(30_000);
    expect(sendActivity).toHaveBeenCalledTimes(1);
    connected = true;
    // last activity was at start: 90 s ago by the next tick, beyond 45 s
    vi.advanceTimersByTime(30_000);
    expect(sendActivity).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event('click'));
    vi.advanceTimersByTime(30_000);
    expect(sendActivity).toHaveBeenCalledTimes(2);
  });
});
