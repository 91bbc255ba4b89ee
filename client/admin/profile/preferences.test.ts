// The preferences screen, mounted: each control writes through the stores
// (and from there to storage and the platform), and the push actions report
// what the push service answered.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { byTestId, inputOf, mountComponent, notified, settle, typeInto, unmountAll } from '../../tests/unit/mountComponent';
import { usePushNotificationStore } from '../../core/alerts/pushNotification';
import { useGlobalStore } from '../../core/stores/global';
import { STATUS_KEY } from '../../core/status';
import { delayChoices, isTimeOfDay } from './preferences';

// The page's push service, replaced by one whose answers each test sets.
const push = vi.hoisted(() => ({
  state: null as unknown as { isSupported: boolean; isSubscribed: boolean; error: string | null; loading: boolean },
  subscribe: vi.fn(),
  unsubscribe: vi.fn(),
  sendTest: vi.fn(),
  repairSubscription: vi.fn(),
  runDiagnostics: vi.fn(),
}));
vi.mock('../../core/push', async (original) => ({ ...(await original<object>()), useStaffPushService: () => push }));

import AlertPreferences from './AlertPreferences.vue';
import PushPreferences from './PushPreferences.vue';
import StatusPreferences from './StatusPreferences.vue';

let pinia: Pinia;
let requests: string[];
beforeEach(() => {
  localStorage.clear();
  pinia = createPinia();
  setActivePinia(pinia);
  requests = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL) => {
      requests.push(String(input));
      return new Response('{"ok":true}', { headers: { 'Content-Type': 'application/json' } });
    }),
  );
  push.state = reactive({ isSupported: true, isSubscribed: false, error: null, loading: false });
  for (const fn of [push.subscribe, push.unsubscribe, push.sendTest, push.repairSubscription, push.runDiagnostics]) fn.mockReset();
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const storedPrefs = () => JSON.parse(localStorage.getItem('quillmere_alert_prefs') ?? '{}');
const sentPrefs = () =>
  requests.filter((u) => u.startsWith('/proc2/process?a=pf&k=alert_prefs&v=')).map((u) => JSON.parse(decodeURIComponent(u.split('&v=')[1])));
const toggle = (id: string) => byTestId(id)!.click();

describe('alert preferences', () => {
  it('quiet hours: switch, start, end and weekend are saved to the store, storage and the platform', async () => {
    mountComponent(AlertPreferences, pinia);
    await settle();
    const alerts = usePushNotificationStore();
    expect(inputOf('prefs-quiet-start').disabled).toBe(true);

    toggle('prefs-quiet-enabled');
    await settle();
    typeInto('prefs-quiet-start', '13:15');
    typeInto('prefs-quiet-end', '06:45');
    toggle('prefs-quiet-weekend');
    await settle();

    expect([alerts.quietHoursEnabled, alerts.quietHoursStart, alerts.quietHoursEnd, alerts.quietHoursWeekend]).toEqual([true, '13:15', '06:45', true]);
    expect(storedPrefs()).toMatchObject({ quietHoursEnabled: true, quietHoursStart: '13:15', quietHoursEnd: '06:45', quietHoursWeekend: true });
    expect(sentPrefs().at(-1)).toMatchObject({ quietHoursEnabled: true, quietHoursStart: '13:15', quietHoursEnd: '06:45', quietHoursWeekend: true });
    expect(inputOf('prefs-quiet-start').disabled).toBe(false);
  });

  it('a cleared or half-typed time keeps the saved one', async () => {
    mountComponent(AlertPreferences, pinia);
    const alerts = usePushNotificationStore();
    alerts.saveAlertPreferences({ quietHoursEnabled: true, quietHoursStart: '22:00' });
    await settle();
    const writes = sentPrefs().length;
    for (const partial of ['', '2', '25:00']) typeInto('prefs-quiet-start', partial);
    await settle();
    expect(alerts.quietHoursStart).toBe('22:00');
    expect(sentPrefs()).toHaveLength(writes);
  });

  it('mute goes through the global store, which keeps its own copy', async () => {
    mountComponent(AlertPreferences, pinia);
    await settle();
    toggle('prefs-mute');
    await settle();
    expect(useGlobalStore().isSoundMuted).toBe(true);
    expect(usePushNotificationStore().isSoundMuted).toBe(true);
    expect(localStorage.getItem('quillmere_sound_muted')).toBe('true');
  });

  it('previews the sound chosen for each kind, and the throttling switch survives a reload', async () => {
    mountComponent(AlertPreferences, pinia);
    const alerts = usePushNotificationStore();
    alerts.saveAlertPreferences({ soundVip: 'crystal-bell.mp3' });
    const preview = vi.spyOn(alerts, 'previewSound').mockResolvedValue(undefined);
    await settle();
    toggle('prefs-preview-vip');
    toggle('prefs-preview-internal');
    expect(preview.mock.calls).toEqual([['crystal-bell.mp3'], ['internal-ping.mp3']]);

    toggle('prefs-throttle-enabled');
    await settle();
    expect(storedPrefs().smartThrottlingEnabled).toBe(false);
    setActivePinia(createPinia());
    expect(usePushNotificationStore().smartThrottlingEnabled).toBe(false);
  });

  it('every control has a label a screen reader can read', async () => {
    const el = mountComponent(AlertPreferences, pinia);
    await settle();
    for (const heading of el.querySelectorAll('section')) expect(heading.getAttribute('aria-labelledby')).toBeTruthy();
    for (const button of el.querySelectorAll('button')) expect(button.getAttribute('aria-label') || button.textContent?.trim()).toBeTruthy();
    // Switches are labelled by their own text; their native checkbox is hidden from everyone.
    for (const sw of el.querySelectorAll('[role="switch"]')) expect(sw.textContent?.trim() || sw.getAttribute('aria-label')).toBeTruthy();
    for (const input of el.querySelectorAll('input:not(.hidden)')) {
      const labelled = input.getAttribute('aria-label') || input.getAttribute('aria-labelledby') || (input.id && el.querySelector(`label[for="${input.id}"]`)) || input.closest('label');
      expect(labelled, input.outerHTML).toBeTruthy();
    }
  });
});

describe('status section', () => {
  it('availability and presets write the status record', async () => {
    mountComponent(StatusPreferences, pinia);
    await settle();
    toggle('prefs-availability-away');
    await settle();
    expect(JSON.parse(localStorage.getItem(STATUS_KEY)!)).toMatchObject({ code: 'away' });
    expect(byTestId('prefs-status-current')?.textContent).toContain('Away');
    toggle('prefs-preset-meeting');
    await settle();
    expect(JSON.parse(localStorage.getItem(STATUS_KEY)!)).toMatchObject({ code: 'meeting', text: 'In a meeting', clearDuration: '1h' });
    toggle('prefs-clear-status');
    await settle();
    expect(JSON.parse(localStorage.getItem(STATUS_KEY)!)).toMatchObject({ code: 'available', text: '' });
  });
});

describe('push section', () => {
  const lastNotice = () => notified.at(-1);

  it.each([
    ['test push accepted', () => push.sendTest.mockResolvedValue({ ok: true }), 'positive', 'Test push sent.'],
    ['test push refused with the platform text', () => push.sendTest.mockResolvedValue({ ok: false, error: 'No devices registered' }), 'negative', 'No devices registered'],
    ['test push without an answer', () => push.sendTest.mockResolvedValue(null), 'negative', 'Failed to send test push.'],
  ])('%s', async (_, arrange, type, message) => {
    push.state.isSubscribed = true;
    arrange();
    mountComponent(PushPreferences, pinia);
    await settle();
    toggle('prefs-push-test');
    await settle();
    expect(push.sendTest).toHaveBeenCalledTimes(1);
    expect(lastNotice()).toMatchObject({ type, message });
  });

  it('subscribes, and a failure naming browser settings offers to copy the address', async () => {
    push.subscribe.mockRejectedValueOnce(new Error('Registration failed - push service error. Please enable it in brave://settings/privacy and reload the page.'));
    mountComponent(PushPreferences, pinia);
    await settle();
    toggle('prefs-push-subscribe');
    await settle();
    expect(lastNotice()).toMatchObject({ type: 'negative', timeout: 15_000, actions: [expect.objectContaining({ label: 'Copy Settings URL' })] });

    push.subscribe.mockImplementationOnce(async () => {
      push.state.isSubscribed = true;
      return true;
    });
    toggle('prefs-push-subscribe');
    await settle();
    expect(lastNotice()).toMatchObject({ type: 'positive' });
    expect(byTestId('prefs-push-subscribe')).toBeNull();
    expect(byTestId('prefs-push-unsubscribe')).not.toBeNull();
  });

  it('an unsubscribe the service could not finish is reported with its error', async () => {
    push.state.isSubscribed = true;
    push.unsubscribe.mockImplementationOnce(async () => {
      push.state.error = 'InvalidStateError';
    });
    mountComponent(PushPreferences, pinia);
    await settle();
    toggle('prefs-push-unsubscribe');
    await settle();
    expect(lastNotice()).toMatchObject({ type: 'negative', message: 'InvalidStateError' });
  });

  it('repair reports the service message', async () => {
    push.repairSubscription.mockResolvedValueOnce({ ok: true, message: 'Push subscription successfully repaired.' });
    mountComponent(PushPreferences, pinia);
    await settle();
    toggle('prefs-push-repair');
    await settle();
    expect(lastNotice()).toMatchObject({ type: 'positive', message: 'Push subscription successfully repaired.' });
  });

  it('diagnostics list every check with its status, instructions included', async () => {
    push.runDiagnostics.mockImplementationOnce(async (progress: (r: unknown, t: unknown) => void) => {
      const tests = [
        { id: 'browser_support', title: 'Browser & Platform Capabilities', status: 'PASS', message: 'ok' },
        { id: 'permission_state', title: 'Operating System & Browser Permissions', status: 'FAIL', message: 'blocked', instructions: 'To re-enable: allow.' },
        { id: 'roundtrip_ping', title: 'End-to-End Live Roundtrip Ping', status: 'WARN', message: 'Skipped' },
      ];
      const report = { timestamp: 1, allPassed: false, hasWarnings: true, tests: tests.slice(0, 1) };
      progress(report, tests[0]);
      return { ...report, tests };
    });
    mountComponent(PushPreferences, pinia);
    await settle();
    toggle('prefs-push-diagnostics');
    await settle();
    const statuses = [...document.querySelectorAll('[data-testid^="prefs-diag-"]')].map((e) => [e.getAttribute('data-testid'), e.getAttribute('data-status')]);
    expect(statuses).toEqual([
      ['prefs-diag-browser_support', 'PASS'],
      ['prefs-diag-permission_state', 'FAIL'],
      ['prefs-diag-roundtrip_ping', 'WARN'],
    ]);
    expect(byTestId('prefs-diag-permission_state')?.textContent).toContain('To re-enable: allow.');
    expect(byTestId('prefs-push-report')?.textContent).toContain('Some checks failed');
  });
});

describe('choices', () => {
  it.each([
    ['00:00', true], ['23:59', true], ['9:00', false], ['24:00', false], ['12:60', false], ['', false], ['12:00:00', false],
  ])('%j is a time of day: %s', (value, expected) => {
    expect(isTimeOfDay(value)).toBe(expected);
  });

  it('offers the stored delay when it is not a usual one', () => {
    expect(delayChoices(30)).toEqual([0, 15, 30, 60, 120, 300]);
    expect(delayChoices(45)).toEqual([0, 15, 30, 45, 60, 120, 300]);
    expect(delayChoices(-1)).toEqual([0, 15, 30, 60, 120, 300]);
  });
});
