// The push opt-in banner, mounted over the real push service in a fake browser.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, type Pinia } from 'pinia';
import { byTestId, clickText, mountComponent, notified, settle, unmountAll } from '../../tests/unit/mountComponent';
import { BANNER_DISMISSED_KEY } from './banner';
import { NOT_GRANTED, PUSH_SERVICE_FAILED, createStaffPushService, type StaffPushService } from './service';
import { fakeBrowser, type FakeBrowser } from './testBrowser';
import PushOptInBanner from './PushOptInBanner.vue';

let service: StaffPushService | null = null;
vi.mock('./index', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./index')>()),
  useStaffPushService: () => service,
}));

let pinia: Pinia;
beforeEach(() => {
  localStorage.clear();
  pinia = createPinia();
});
afterEach(() => {
  unmountAll();
  service?.dispose();
  service = null;
  vi.restoreAllMocks();
});

/** Starts the page's push service in the browser, then shows the banner. */
async function showBanner(b: FakeBrowser = fakeBrowser()) {
  service = createStaffPushService(b.env);
  await settle();
  mountComponent(PushOptInBanner, pinia);
  await settle(1);
  return b;
}

const banner = () => byTestId('push-opt-in-banner');

describe('push opt-in banner', () => {
  it('invites an undecided, unsubscribed device', async () => {
    await showBanner();
    expect(banner()?.textContent).toContain("Enable desktop & mobile push notifications to receive alerts when you're away from Quillmere.");
    expect(byTestId('push-enable')?.textContent?.trim()).toBe('Enable Notifications');
    expect(byTestId('push-dismiss')?.getAttribute('aria-label')).toBe('Dismiss for now');
  });

  it.each([
    { name: 'push is not supported', arrange: (b: FakeBrowser) => (b.env.hasPushManager = () => false) },
    { name: 'the permission was granted', arrange: (b: FakeBrowser) => (b.notifications.permission = 'granted') },
    { name: 'the permission was denied', arrange: (b: FakeBrowser) => (b.notifications.permission = 'denied') },
    { name: 'the device is already subscribed', arrange: (b: FakeBrowser) => b.existing('https://push.example.test/send/old') },
    { name: 'it was dismissed before', arrange: () => localStorage.setItem(BANNER_DISMISSED_KEY, 'true') },
  ])('stays hidden when $name', async ({ arrange }) => {
    const b = fakeBrowser();
    arrange(b);
    await showBanner(b);
    expect(banner()).toBeNull();
  });

  it('"Dismiss for now" hides it for good', async () => {
    await showBanner();
    byTestId('push-dismiss')!.click();
    await settle(1);
    expect(banner()).toBeNull();
    expect(localStorage.getItem(BANNER_DISMISSED_KEY)).toBe('true');

    unmountAll();
    mountComponent(PushOptInBanner, pinia);
    await settle(1);
    expect(banner()).toBeNull();
  });

  it('goes away when the permission is answered outside the banner', async () => {
    const b = await showBanner();
    b.notifications.permission = 'denied';
    const onPermissionChange = b.env.watchPermission as unknown as { mock: { calls: [() => void][] } };
    onPermissionChange.mock.calls[0][0]();
    await settle(1);
    expect(banner()).toBeNull();
  });

  it('"Enable Notifications" subscribes this device with the platform and goes away', async () => {
    const b = await showBanner();
    byTestId('push-enable')!.click();
    await settle();
    expect(b.notifications.requestPermission).toHaveBeenCalledTimes(1);
    expect(b.posted('/proc/push?a=sub')).toEqual([
      { endpoint: 'https://push.example.test/send/1', keys: { p256dh: 'p256-1', auth: 'auth-1' }, ua: 'TestAgent/1.0' },
    ]);
    expect(service!.state.isSubscribed).toBe(true);
    expect(banner()).toBeNull();
    expect(notified).toEqual([]);
  });

  it.each([
    {
      name: 'the platform refuses with a reason',
      arrange: (b: FakeBrowser) => b.answers.set('/proc/push?a=sub', { ok: false, error: 'Too many devices' }),
      message: 'Too many devices',
    },
    {
      name: 'the failure has no message',
      arrange: (b: FakeBrowser) => b.pushManager.subscribe.mockRejectedValue(new Error('')),
      message: 'Failed to register device.',
    },
    {
      name: 'the user refuses the permission',
      arrange: (b: FakeBrowser) => b.notifications.requestPermission.mockResolvedValue('denied'),
      message: NOT_GRANTED,
    },
  ])('when $name, a long notice says "$message"', async ({ arrange, message }) => {
    const b = fakeBrowser();
    arrange(b);
    await showBanner(b);
    byTestId('push-enable')!.click();
    await settle();
    expect(notified).toEqual([expect.objectContaining({ type: 'negative', message, timeout: 15_000, actions: [] })]);
    // The permission has been answered either way, so the invitation has done its part.
    expect(banner()).toBeNull();
  });

  it('a push service failure offers to copy the browser settings address it names', async () => {
    const b = fakeBrowser();
    b.pushManager.subscribe.mockRejectedValue(new DOMException('Registration failed - push service error', 'AbortError'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue(undefined);
    await showBanner(b);
    byTestId('push-enable')!.click();
    await settle();
    expect(notified).toEqual([expect.objectContaining({ type: 'negative', message: PUSH_SERVICE_FAILED, timeout: 15_000 })]);

    const notice = [...document.querySelectorAll<HTMLElement>('.q-notification')].at(-1)!;
    clickText('Copy Settings URL', notice);
    await settle(1);
    expect(writeText).toHaveBeenCalledWith('brave://settings/privacy');
  });
});
