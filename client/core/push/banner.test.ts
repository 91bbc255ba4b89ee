import { describe, expect, it } from 'vitest';
import { PUSH_SERVICE_FAILED } from './service';
import { bannerDismissed, failureNotice, showBanner } from './banner';

describe('push opt-in banner', () => {
  const ready = { isSupported: true, permissionState: 'default' as const, isSubscribed: false };

  it.each([
    { name: 'an undecided, unsubscribed device', state: ready, dismissed: false, shown: true },
    { name: 'a dismissed banner', state: ready, dismissed: true, shown: false },
    { name: 'no push support', state: { ...ready, isSupported: false }, dismissed: false, shown: false },
    { name: 'permission granted', state: { ...ready, permissionState: 'granted' as const }, dismissed: false, shown: false },
    { name: 'permission denied', state: { ...ready, permissionState: 'denied' as const }, dismissed: false, shown: false },
    { name: 'a subscribed device', state: { ...ready, isSubscribed: true }, dismissed: false, shown: false },
  ])('$name: shown $shown', ({ state, dismissed, shown }) => {
    expect(showBanner(state, dismissed)).toBe(shown);
  });

  it('is dismissed only by the stored word "true"', () => {
    expect(bannerDismissed({ getItem: () => 'true' })).toBe(true);
    expect(bannerDismissed({ getItem: () => 'yes' })).toBe(false);
    expect(bannerDismissed(undefined)).toBe(false);
  });

  it.each([
    { error: new Error(PUSH_SERVICE_FAILED), message: PUSH_SERVICE_FAILED, settingsUrl: 'brave://settings/privacy' },
    { error: new Error('Notification permission was not granted.'), message: 'Notification permission was not granted.', settingsUrl: null },
    { error: new Error(''), message: '', settingsUrl: null },
    { error: { odd: true }, message: '', settingsUrl: null },
  ])('a failure "$message" offers the settings address $settingsUrl', ({ error, message, settingsUrl }) => {
    expect(failureNotice(error)).toEqual({ message, settingsUrl });
  });
});
