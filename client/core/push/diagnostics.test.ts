import { describe, expect, it, vi } from 'vitest';
import { runDiagnostics, type DiagEnv, type DiagTest } from './diagnostics';

const KEY = 'BPpXzVmO3Hh6pJfY2qQ0W1sK4e8L7nAaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz01234567';

/** A healthy browser and platform; each test breaks one thing. */
function env(overrides: Partial<DiagEnv> = {}, ping: 'arrives' | 'lost' = 'arrives') {
  let clock = 1000;
  let listener: ((nonce: unknown) => void) | null = null;
  const stop = vi.fn();
  const e: DiagEnv = {
    capabilities: () => ({ serviceWorker: true, pushManager: true, notifications: true }),
    permission: () => 'granted',
    registration: async () =>
      ({
        scope: 'https://app.test/',
        active: { state: 'activated', scriptURL: 'https://app.test/sw.js' },
        pushManager: {
          getSubscription: async () => ({ endpoint: 'https://fcm.googleapis.com/fcm/send/abcdefghijklmnopqrstuvwxyz0123456789', expirationTime: null }),
        },
      }) as unknown as ServiceWorkerRegistration,
    vapidKey: async () => ({ ok: true, publicKey: KEY }),
    sendDiagPing: async (_endpoint, nonce) => {
      clock += 120;
      if (ping === 'arrives') {
        listener?.('someone-else');
        listener?.(nonce);
      }
      return { ok: true };
    },
    listenForPings: (onNonce) => {
      listener = onNonce;
      return stop;
    },
    now: () => clock,
    nonce: () => 'abc12345',
    wait: async () => undefined,
    ...overrides,
  };
  return { env: e, stop };
}

const byId = (tests: DiagTest[], id: string) => tests.find((t) => t.id === id) as DiagTest;

describe('push diagnostics', () => {
  it('a healthy device passes all six checks in order, reporting each as it completes', async () => {
    const { env: e, stop } = env();
    const seen: string[] = [];
    const report = await runDiagnostics(e, (r, t) => seen.push(`${t.id}:${r.tests.length}`));
    expect(report.tests.map((t) => t.id)).toEqual(['browser_support', 'permission_state', 'sw_health', 'vapid_key', 'subscription_validation', 'roundtrip_ping']);
    expect(seen).toEqual(['browser_support:1', 'permission_state:2', 'sw_health:3', 'vapid_key:4', 'subscription_validation:5', 'roundtrip_ping:6']);
    expect(report).toMatchObject({ allPassed: true, hasWarnings: false, timestamp: 1000 });
    expect(byId(report.tests, 'sw_health').message).toBe('Service worker active (State: activated, Script: https://app.test/sw.js)');
    expect(byId(report.tests, 'vapid_key')).toMatchObject({
      message: `Valid VAPID public key verified (${KEY.slice(0, 16)}...${KEY.slice(-8)})`,
      details: { publicKeyPrefix: KEY.slice(0, 20) + '...' },
    });
    expect(byId(report.tests, 'subscription_validation')).toMatchObject({
      message: 'Push gateway verified: fcm.googleapis.com',
      details: { endpoint: 'https://fcm.googleapis.com/fcm/send/abcdefghi...', gateway: 'fcm.googleapis.com', expirationTime: 'None (Permanent)' },
    });
    expect(byId(report.tests, 'roundtrip_ping')).toMatchObject({
      status: 'PASS',
      message: 'Live roundtrip push received in 120ms!',
      latencyMs: 120,
      details: { roundtripMs: '120ms' },
    });
    expect(stop).toHaveBeenCalled();
  });

  it('an unsupported browser ends the report after the first check', async () => {
    const { env: e } = env({ capabilities: () => ({ serviceWorker: true, pushManager: false, notifications: true }) });
    const report = await runDiagnostics(e);
    expect(report.tests).toHaveLength(1);
    expect(report.tests[0]).toMatchObject({ status: 'FAIL', details: { serviceWorker: true, pushManager: false, notifications: true } });
    expect(report.allPassed).toBe(false);
  });

  it('with permission denied the permission check fails with instructions and the later checks still run', async () => {
    const { env: e } = env({ permission: () => 'denied' });
    const report = await runDiagnostics(e);
    expect(report.tests).toHaveLength(6);
    expect(byId(report.tests, 'permission_state')).toMatchObject({
      status: 'FAIL',
      message: 'Notification permission has been blocked or denied by the user or OS.',
      instructions: 'To re-enable: Click the lock/settings icon in your browser URL bar, change Notifications to "Allow", then reload the page.',
    });
    expect(byId(report.tests, 'roundtrip_ping').status).toBe('PASS');
    expect(report.allPassed).toBe(false);
  });

  it('a permission not yet asked warns', async () => {
    const report = await runDiagnostics(env({ permission: () => 'default' }).env);
    expect(byId(report.tests, 'permission_state')).toMatchObject({ status: 'WARN', instructions: 'Click "Enable This Device" or "Repair & Re-subscribe" to prompt for permission.' });
    expect(report).toMatchObject({ allPassed: false, hasWarnings: true });
  });

  it.each([
    { name: 'no registration', registration: async () => null, message: 'No active service worker found at scope "/". Service worker script may have failed to install.' },
    { name: 'a failing look-up', registration: async () => Promise.reject(new Error('boom')), message: 'Error inspecting service worker: boom' },
  ])('$name fails the worker check and the subscription check', async ({ registration }) => {
    const report = await runDiagnostics(env({ registration }).env);
    expect(byId(report.tests, 'sw_health').status).toBe('FAIL');
    expect(byId(report.tests, 'subscription_validation')).toMatchObject({ status: 'FAIL', message: 'PushManager not accessible on service worker registration.' });
    expect(byId(report.tests, 'roundtrip_ping').status).toBe('WARN');
  });

  it.each([
    { answer: async () => ({ ok: false, error: 'Keys not configured' }), message: 'Keys not configured' },
    { answer: async () => ({ ok: true }), message: 'Server failed to return valid VAPID keys.' },
    { answer: async () => Promise.reject(new Error('offline')), message: 'Failed to contact VAPID endpoint: offline' },
  ])('key check: $message', async ({ answer, message }) => {
    const report = await runDiagnostics(env({ vapidKey: answer }).env);
    expect(byId(report.tests, 'vapid_key')).toMatchObject({ status: 'FAIL', message, details: { publicKeyPrefix: null } });
  });

  it('without a subscription the round trip is skipped with a warning', async () => {
    const registration = async () =>
      ({ active: { state: 'activated', scriptURL: 'x' }, scope: '/', pushManager: { getSubscription: async () => null } }) as unknown as ServiceWorkerRegistration;
    const report = await runDiagnostics(env({ registration }).env);
    expect(byId(report.tests, 'subscription_validation').status).toBe('WARN');
    expect(byId(report.tests, 'roundtrip_ping')).toMatchObject({ status: 'WARN', message: 'Skipped: Requires active push subscription to test roundtrip delivery.' });
  });

  it.each([
    { name: 'dispatched but not seen in time', send: async () => ({ ok: true }), status: 'PASS', message: 'Push payload accepted and dispatched by server gateway.' },
    { name: 'refused with a reason', send: async () => ({ ok: false, error: 'Gateway said no' }), status: 'FAIL', message: 'Gateway said no' },
    { name: 'refused without one', send: async () => ({ ok: false }), status: 'FAIL', message: 'Server failed to dispatch diagnostic ping.' },
    { name: 'a failed request', send: async () => Promise.reject(new Error('Network down')), status: 'FAIL', message: 'Ping request failed: Network down' },
  ])('round trip $name', async ({ send, status, message }) => {
    const wait = vi.fn(async () => undefined);
    const report = await runDiagnostics(env({ sendDiagPing: send, wait }, 'lost').env);
    expect(byId(report.tests, 'roundtrip_ping')).toMatchObject({ status, message });
    // Only an accepted ping is waited for.
    expect(wait).toHaveBeenCalledTimes(status === 'PASS' ? 1 : 0);
    if (status === 'PASS') expect(byId(report.tests, 'roundtrip_ping').details).toEqual({ roundtripMs: 'Dispatched' });
  });
});
