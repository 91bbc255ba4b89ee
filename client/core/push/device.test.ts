import { afterEach, describe, expect, it } from 'vitest';
import { applyUpdate, resetVersionCheck } from '../boot/version-check';
import { DEVICE_ID_KEY, deviceId, devicePresence, newDeviceId } from './device';

afterEach(() => {
  localStorage.clear();
  resetVersionCheck();
});

describe('device id', () => {
  it('is made once as "dev_", eight base-36 characters and the time in base 36, then kept', () => {
    const made = deviceId(() => localStorage, () => 1_700_000_000_000);
    expect(made).toMatch(new RegExp('^dev_[0-9a-z]{8}' + (1_700_000_000_000).toString(36) + '$'));
    expect(localStorage.getItem(DEVICE_ID_KEY)).toBe(made);
    expect(deviceId(() => localStorage, () => 5)).toBe(made);
  });

  it('two devices made at the same moment differ', () => {
    expect(newDeviceId(1000)).not.toBe(newDeviceId(1000));
  });

  it.each([
    { name: 'no storage', storage: () => undefined },
    {
      name: 'storage that refuses',
      storage: () => ({
        getItem: () => {
          throw new Error('SecurityError');
        },
        setItem: () => undefined,
      }),
    },
  ])('is "dev_unknown" with $name', ({ storage }) => {
    expect(deviceId(storage)).toBe('dev_unknown');
  });

  it('survives a forced client update that clears the rest of local storage', async () => {
    const before = deviceId(() => localStorage);
    localStorage.setItem('quillmere_alert_prefs', '{}');
    await applyUpdate();
    expect(localStorage.getItem('quillmere_alert_prefs')).toBeNull();
    expect(deviceId(() => localStorage)).toBe(before);
  });
});

describe('device presence', () => {
  it.each([
    { hidden: true, focused: true, idleMs: 0, presence: 'AWAY' },
    { hidden: false, focused: true, idleMs: 0, presence: 'ACTIVE_DESKTOP' },
    { hidden: false, focused: true, idleMs: 120_000, presence: 'ACTIVE_DESKTOP' },
    { hidden: false, focused: true, idleMs: 120_001, presence: 'IDLE_DESKTOP' },
    { hidden: false, focused: false, idleMs: 60_000, presence: 'ACTIVE_DESKTOP' },
    { hidden: false, focused: false, idleMs: 60_001, presence: 'IDLE_DESKTOP' },
  ])('hidden $hidden, focused $focused, idle $idleMs ms: $presence', ({ presence, ...input }) => {
    expect(devicePresence(input)).toBe(presence);
  });
});
