import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { usePushNotificationStore } from './pushNotification';
import { ALERT_PREFS_KEY, SOUND_MUTED_KEY } from './preferences';
import { FakeAudio } from './testAudio';

const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => new Response('{"ok":true}'));

/** A new page life: a fresh Pinia, the store created from what storage holds. */
function restart() {
  setActivePinia(createPinia());
  return usePushNotificationStore();
}

const NIGHT = Date.UTC(2024, 0, 3, 23, 30); // a Wednesday, 23:30 UTC
const NOON = Date.UTC(2024, 0, 3, 12, 0);

beforeEach(() => {
  localStorage.clear();
  FakeAudio.reset();
  fetchMock.mockClear();
  vi.stubGlobal('Audio', FakeAudio);
  vi.stubGlobal('fetch', fetchMock);
  vi.useFakeTimers({ now: NOON });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('stored preferences', () => {
  it('start from the defaults when nothing is stored', () => {
    const s = restart();
    expect(s.soundCustomer).toBe('chime-classic.mp3');
    expect(s.soundVip).toBe('vip-harp.mp3');
    expect(s.soundInternal).toBe('internal-ping.mp3');
    expect(s.soundMention).toBe('ding-modern.mp3');
    expect(s.soundVolume).toBe(80);
    expect([s.quietHoursEnabled, s.quietHoursStart, s.quietHoursEnd, s.quietHoursWeekend]).toEqual([false, '21:00', '08:00', false]);
    expect(s.quietHoursTimezone).toBe(Intl.DateTimeFormat().resolvedOptions().timeZone);
    expect([s.snoozeUntil, s.smartThrottlingEnabled, s.throttlingDelaySeconds]).toEqual([null, true, 30]);
    expect([s.devicePresence, s.permissionState, s.isSoundMuted]).toEqual(['ACTIVE_DESKTOP', 'default', false]);
  });

  it('are written to storage and to the platform, and survive a restart', () => {
    const s = restart();
    s.saveAlertPreferences({ soundVolume: 35, quietHoursEnabled: true, soundVip: 'crystal-bell.mp3' });

    const stored = JSON.parse(localStorage.getItem(ALERT_PREFS_KEY)!);
    expect(Object.keys(stored)).toHaveLength(13);
    expect(stored).toMatchObject({ soundVolume: 35, quietHoursEnabled: true, soundVip: 'crystal-bell.mp3' });

    const url = fetchMock.mock.calls.at(-1)![0];
    expect(url.startsWith('/proc2/process?a=pf&k=alert_prefs&v=')).toBe(true);
    expect(JSON.parse(decodeURIComponent(url.split('&v=')[1]))).toEqual(stored);

    const again = restart();
    expect([again.soundVolume, again.quietHoursEnabled, again.soundVip]).toEqual([35, true, 'crystal-bell.mp3']);
  });

  it('switching throttling off survives a restart; missing or damaged fields take the defaults', () => {
    restart().saveThrottlingPreferences({ smartThrottlingEnabled: false, throttlingDelaySeconds: 0 });
    let s = restart();
    expect([s.smartThrottlingEnabled, s.throttlingDelaySeconds]).toEqual([false, 0]);

    localStorage.setItem(ALERT_PREFS_KEY, JSON.stringify({ soundVolume: 'loud', soundCustomer: '../../signout', throttlingDelaySeconds: -4 }));
    s = restart();
    expect([s.soundVolume, s.soundCustomer, s.smartThrottlingEnabled, s.throttlingDelaySeconds]).toEqual([80, 'chime-classic.mp3', true, 30]);

    localStorage.setItem(ALERT_PREFS_KEY, '{not json');
    expect(restart().soundVolume).toBe(80);
  });

  it('throttling saves only its two fields', () => {
    const s = restart();
    s.saveThrottlingPreferences({ throttlingDelaySeconds: 90, soundVolume: 5 } as never);
    expect([s.throttlingDelaySeconds, s.smartThrottlingEnabled, s.soundVolume]).toEqual([90, true, 80]);
  });

  it('a blocked storage falls back to defaults and saving still works in memory', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    const s = restart();
    expect(s.soundVolume).toBe(80);
    s.saveAlertPreferences({ soundVolume: 10 });
    expect(s.soundVolume).toBe(10);
    vi.restoreAllMocks();
  });
});

describe('snooze', () => {
  it('counts down in whole minutes and ends by time alone', async () => {
    const s = restart();
    s.setSnooze('30m');
    expect([s.isSnoozed, s.snoozeRemainingMinutes, s.isQuietHoursNow]).toEqual([true, 30, true]);

    await vi.advanceTimersByTimeAsync(29 * 60_000 + 15_000); // 45 s left
    expect(s.snoozeRemainingMinutes).toBe(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect([s.isSnoozed, s.snoozeRemainingMinutes, s.isQuietHoursActive()]).toEqual([false, 0, false]);
  });

  it('"tomorrow" chosen at 23:50 ends at 08:00 the next day and is stored', () => {
    vi.setSystemTime(new Date(2024, 4, 10, 23, 50));
    const s = restart();
    s.setSnooze('tomorrow');
    expect(s.snoozeUntil).toBe(new Date(2024, 4, 11, 8, 0).getTime());
    expect(s.snoozeRemainingMinutes).toBe(490);
    expect(JSON.parse(localStorage.getItem(ALERT_PREFS_KEY)!).snoozeUntil).toBe(s.snoozeUntil);

    s.clearSnooze();
    expect([s.snoozeUntil, s.isSnoozed]).toEqual([null, false]);
    expect(JSON.parse(localStorage.getItem(ALERT_PREFS_KEY)!).snoozeUntil).toBeNull();
  });
});

describe('playing alerts', () => {
  const quiet = { quietHoursEnabled: true, quietHoursTimezone: 'UTC' };

  it.each([
    ['customer by default', NOON, {}, false, [undefined, undefined], ['/audio/chime-classic.mp3@0.8']],
    ['vip', NOON, {}, false, ['vip'], ['/audio/vip-harp.mp3@0.8']],
    ['internal', NOON, {}, false, ['internal'], ['/audio/internal-ping.mp3@0.8']],
    ['mention', NOON, {}, false, ['mention'], ['/audio/ding-modern.mp3@0.8']],
    ['unknown category is a customer message', NOON, {}, false, ['other'], ['/audio/chime-classic.mp3@0.8']],
    ['chosen sound and volume', NOON, { soundCustomer: 'subtle-knock.mp3', soundVolume: 25 }, false, [], ['/audio/subtle-knock.mp3@0.25']],
    ['volume above 100 is clamped', NOON, { soundVolume: 250 }, false, [], ['/audio/chime-classic.mp3@1']],
    ['volume 0 still plays, silently', NOON, { soundVolume: 0 }, false, [], ['/audio/chime-classic.mp3@0']],
    ['quiet hours silence a normal alert', NIGHT, quiet, false, ['customer', 'normal'], []],
    ['an urgent alert sounds in quiet hours', NIGHT, quiet, false, ['vip', 'urgent'], ['/audio/vip-harp.mp3@0.8']],
    ['muted: nothing', NOON, {}, true, [], []],
    ['muted: not even urgent', NIGHT, quiet, true, ['customer', 'urgent'], []],
  ] as const)('%s', async (_name, now, prefs, muted, args, played) => {
    vi.setSystemTime(now);
    const s = restart();
    s.saveAlertPreferences(prefs);
    s.setSoundMute(muted);
    await s.playNotificationSound(...(args as unknown as [string?, string?]));
    expect(FakeAudio.log).toEqual(played);
  });

  it('a snooze silences normal alerts but not urgent ones', async () => {
    const s = restart();
    s.setSnooze(10);
    await s.playNotificationSound('customer');
    await s.playNotificationSound('customer', 'urgent');
    expect(FakeAudio.log).toEqual(['/audio/chime-classic.mp3@0.8']);
  });

  it('reuses one audio object per address and restarts it from the beginning', async () => {
    const s = restart();
    await s.playNotificationSound();
    await s.playNotificationSound();
    await s.playNotificationSound('vip');
    expect(FakeAudio.made.map((a) => a.src)).toEqual(['/audio/chime-classic.mp3', '/audio/vip-harp.mp3']);
    expect(FakeAudio.made[0].plays.map((p) => p.at)).toEqual([0, 0]);
  });

  it('a refused sound falls back to /notify.mp3 once; a refused fallback is silent', async () => {
    const s = restart();
    s.saveAlertPreferences({ soundVolume: 60 });
    FakeAudio.refused.add('/audio/chime-classic.mp3');
    await s.playNotificationSound();
    expect(FakeAudio.log).toEqual(['/audio/chime-classic.mp3@0.6', '/notify.mp3@0.6']);

    FakeAudio.refused.add('/notify.mp3');
    await expect(s.playNotificationSound()).resolves.toBeUndefined();
    expect(FakeAudio.log.slice(2)).toEqual(['/audio/chime-classic.mp3@0.6', '/notify.mp3@0.6']);
  });

  it('preview ignores mute and quiet hours but only plays catalogue files', async () => {
    vi.setSystemTime(NIGHT);
    const s = restart();
    s.saveAlertPreferences(quiet);
    s.setSoundMute(true);
    await s.previewSound('crystal-bell.mp3');
    await s.previewSound('../secret.mp3');
    expect(FakeAudio.log).toEqual(['/audio/crystal-bell.mp3@0.8']);
  });

  it('unlocking loads the customer sound without playing it', () => {
    const s = restart();
    s.saveAlertPreferences({ soundCustomer: 'ding-modern.mp3' });
    s.unlockNotificationAudio();
    expect(FakeAudio.made.map((a) => [a.src, a.loads, a.plays.length])).toEqual([['/audio/ding-modern.mp3', 1, 0]]);
  });
});

describe('mute', () => {
  it('toggling stores the state and plays a sample when unmuting', async () => {
    const s = restart();
    expect(s.toggleSoundMute()).toBe(true);
    expect(localStorage.getItem(SOUND_MUTED_KEY)).toBe('true');
    expect(FakeAudio.log).toEqual([]);

    expect(s.toggleSoundMute()).toBe(false);
    expect(localStorage.getItem(SOUND_MUTED_KEY)).toBe('false');
    await vi.runOnlyPendingTimersAsync();
    expect(FakeAudio.log).toEqual(['/audio/chime-classic.mp3@0.8']);

    s.setSoundMute(true);
    expect(restart().isMuted).toBe(true);
  });
});

describe('device state', () => {
  it('accepts only the three presence words', () => {
    const s = restart();
    s.setDevicePresence('AWAY');
    expect([s.devicePresence, s.isInactive]).toEqual(['AWAY', true]);
    s.setDevicePresence('sleeping');
    expect(s.devicePresence).toBe('AWAY');
    s.setDevicePresence('ACTIVE_DESKTOP');
    expect(s.isInactive).toBe(false);
  });

  it('keeps token and permission bookkeeping', () => {
    const s = restart();
    s.setPermissionState('granted');
    s.subscribeDevice('tok-1');
    expect([s.canNotify, s.hasToken, s.isSubscribed, s.deviceCount]).toEqual([true, true, true, 1]);
    s.unsubscribeDevice();
    expect([s.hasToken, s.isSubscribed, s.deviceCount]).toEqual([false, false, 0]);
    s.setDeviceToken('', 'no native push');
    expect(s.dTokenErr).toBe('no native push');
  });
});
