import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  applyUpdate,
  formatCountdown,
  isProductionHost,
  receiveVC,
  resetVersionCheck,
  startVersionCheck,
  versionState,
} from './version-check';

const PROD = { hostname: 'app.quillmere.io', port: '' };

function start(browserLike = true) {
  const env = { browserLike, sendPresence: vi.fn(), reload: vi.fn() };
  const started = startVersionCheck(env, PROD);
  return { env, started };
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  sessionStorage.clear();
});

afterEach(() => {
  resetVersionCheck();
  vi.useRealTimers();
});

describe('where the check runs', () => {
  it.each([
    ['app.quillmere.io', '', true],
    ['127.0.0.1', '', false],
    ['10.0.0.12', '', false],
    ['bundle.localhost', '5173', false],
    ['app.quillmere.io', '8443', false],
  ])('%s port %j → %s', (hostname, port, want) => {
    expect(isProductionHost(hostname, port)).toBe(want);
  });

  it('does not start on a development host', () => {
    const env = { browserLike: true, sendPresence: vi.fn(), reload: vi.fn() };
    expect(startVersionCheck(env, { hostname: '127.0.0.1', port: '8787' })).toBe(false);
    window.dispatchEvent(new CustomEvent('quillmere:vc', { detail: '5' }));
    expect(versionState.currentVC).toBeNull();
  });
});

describe('version codes', () => {
  it('the first code becomes current and is published; a different one starts the countdown', () => {
    start();
    window.dispatchEvent(new CustomEvent('quillmere:vc', { detail: ' 41 ' }));
    expect(versionState.currentVC).toBe('41');
    expect((window as unknown as { __QUILLMERE_VC__: string }).__QUILLMERE_VC__).toBe('41');
    expect(versionState.isUpdateAvailable).toBe(false);
    receiveVC(41);
    expect(versionState.isUpdateAvailable).toBe(false);
    receiveVC('42');
    expect(versionState.isUpdateAvailable).toBe(true);
    expect(versionState.remainingSeconds).toBe(300);
    vi.advanceTimersByTime(1000);
    expect(formatCountdown(versionState.remainingSeconds)).toBe('4:59');
  });

  it('takes a code already published on the window', () => {
    (window as unknown as { __QUILLMERE_VC__: string }).__QUILLMERE_VC__ = '7';
    start();
    expect(versionState.currentVC).toBe('7');
  });

  it('"0" and empty codes are ignored; a second new code does not restart the countdown', () => {
    start();
    receiveVC('0');
    receiveVC('   ');
    receiveVC(null);
    expect(versionState.currentVC).toBeNull();
    receiveVC('1');
    receiveVC('0');
    expect(versionState.isUpdateAvailable).toBe(false);
    receiveVC('2');
    vi.advanceTimersByTime(10_000);
    receiveVC('3');
    expect(versionState.remainingSeconds).toBe(290);
    expect(versionState.latestVC).toBe('3');
  });

  it('a native mobile host notes the code but never updates itself', () => {
    start(false);
    receiveVC('1');
    receiveVC('2');
    expect(versionState.isUpdateAvailable).toBe(false);
  });

  it('asks for presence every minute on a browser-like host', () => {
    const { env } = start();
    vi.advanceTimersByTime(125_000);
    expect(env.sendPresence).toHaveBeenCalledTimes(2);
  });
});

describe('the forced update', () => {
  it('applies once when the countdown reaches zero', async () => {
    const { env } = start();
    receiveVC('1');
    receiveVC('2');
    await vi.advanceTimersByTimeAsync(300_000);
    expect(env.reload).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(env.reload).toHaveBeenCalledTimes(1);
  });

  it('keeps the session, language and sound choice; drops everything else', async () => {
    const kept = {
      s: 'label',
      s_token: 'tok',
      quillmere_active_uos: 'org',
      lslang: 'de',
      user_explicit_lang: 'de',
      last_browser_lang: 'en',
      quillmere_sound_muted: 'true',
      quillmere_auto_smart_replies: 'false',
      quillmere_push_device_id: 'dev',
      quillmere_read_ts_c42: '123',
    };
    const dropped = {
      quillmere_alert_prefs: '{}',
      quillmere_user_status: '{}',
      'qm_offline_api:/proc/chat?a=list': '{}',
      other: 'x',
    };
    for (const [k, v] of Object.entries({ ...kept, ...dropped })) localStorage.setItem(k, v);
    sessionStorage.setItem('tab', '1');
    const { env } = start();
    await applyUpdate();
    const left = Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)]));
    expect(left).toEqual(kept);
    expect(sessionStorage.length).toBe(0);
    expect(env.reload).toHaveBeenCalled();
    expect(versionState.isUpdating).toBe(true);
  });

  it('a storage failure is logged and the page still reloads', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { env } = start();
    vi.stubGlobal('localStorage', {
      get length(): number {
        throw new Error('denied');
      },
    });
    await applyUpdate();
    vi.unstubAllGlobals();
    expect(err).toHaveBeenCalledWith('[VersionCheck] Error clearing localStorage caches:', expect.any(Error));
    expect(env.reload).toHaveBeenCalled();
    err.mockRestore();
  });
});
