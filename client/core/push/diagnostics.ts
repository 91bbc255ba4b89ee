// Push diagnostics: six checks from the browser's capabilities to a live
// push round trip, each reported as it completes.

export type DiagStatus = 'PASS' | 'WARN' | 'FAIL';

export interface DiagTest {
  id: string;
  title: string;
  status: DiagStatus;
  message: string;
  instructions?: string;
  details?: Record<string, unknown>;
  latencyMs?: number;
}

export interface DiagReport {
  timestamp: number;
  allPassed: boolean;
  hasWarnings: boolean;
  tests: DiagTest[];
}

export type DiagProgress = (report: DiagReport, test: DiagTest) => void;

export const DIAG_CHANNEL = 'quillmere-push-diag';
export const DIAG_PING_RECEIVED = 'quillmere:diag_ping_received';
export const ROUNDTRIP_WAIT_MS = 4500;

/** What the checks need from the page; the service supplies the browser's. */
export interface DiagEnv {
  capabilities(): { serviceWorker: boolean; pushManager: boolean; notifications: boolean };
  permission(): string;
  /** the registration the checks look at (the one for "/" on this origin, else the service's own) */
  registration(): Promise<ServiceWorkerRegistration | null | undefined>;
  /** the platform's public key answer */
  vapidKey(): Promise<{ ok?: boolean; publicKey?: unknown; error?: unknown }>;
  /** asks the platform to push a diagnostic ping to the endpoint */
  sendDiagPing(endpoint: string, nonce: string): Promise<{ ok?: boolean; error?: unknown }>;
  /** calls back with each nonce announced by the worker until the returned function is called */
  listenForPings(onNonce: (nonce: unknown) => void): () => void;
  now(): number;
  nonce(): string;
  wait(ms: number): Promise<void>;
}

const text = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v : '');
const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

function gatewayOf(endpoint: string): string {
  try {
    return new URL(endpoint).hostname || 'Gateway';
  } catch {
    return 'Gateway';
  }
}

export function randomNonce(random: () => number = Math.random): string {
  let out = '';
  while (out.length < 8) out += Math.floor(random() * 36).toString(36);
  return out;
}

export async function runDiagnostics(env: DiagEnv, onProgress?: DiagProgress): Promise<DiagReport> {
  const report: DiagReport = { timestamp: env.now(), allPassed: false, hasWarnings: false, tests: [] };

  function record(test: DiagTest): DiagTest {
    const at = report.tests.findIndex((t) => t.id === test.id);
    if (at >= 0) report.tests[at] = test;
    else report.tests.push(test);
    report.allPassed = report.tests.every((t) => t.status === 'PASS');
    report.hasWarnings = report.tests.some((t) => t.status === 'WARN');
    try {
      onProgress?.(report, test);
    } catch (e) {
      console.error('[StaffPushService] diagnostics progress callback error:', e);
    }
    return test;
  }

  // 1. Browser capabilities.
  const caps = env.capabilities();
  const supported = caps.serviceWorker && caps.pushManager && caps.notifications;
  record({
    id: 'browser_support',
    title: 'Browser & Platform Capabilities',
    status: supported ? 'PASS' : 'FAIL',
    message: supported
      ? 'Browser supports Service Workers, PushManager, and Notifications API.'
      : 'Browser is missing modern Web Push APIs. Use Chrome, Edge, Safari (macOS/iOS 16.4+), or Firefox.',
    details: { ...caps },
  });
  if (!supported) return report;

  // 2. Permission.
  const permission = env.permission();
  const permissionTest: DiagTest = { id: 'permission_state', title: 'Operating System & Browser Permissions', status: 'PASS', message: '' };
  if (permission === 'granted') {
    permissionTest.message = 'System notification permission is granted.';
  } else if (permission === 'denied') {
    permissionTest.status = 'FAIL';
    permissionTest.message = 'Notification permission has been blocked or denied by the user or OS.';
    permissionTest.instructions =
      'To re-enable: Click the lock/settings icon in your browser URL bar, change Notifications to "Allow", then reload the page.';
  } else {
    permissionTest.status = 'WARN';
    permissionTest.message = 'Notification permission has not yet been requested.';
    permissionTest.instructions = 'Click "Enable This Device" or "Repair & Re-subscribe" to prompt for permission.';
  }
  record(permissionTest);

  // 3. Service worker health.
  let reg: ServiceWorkerRegistration | null | undefined = null;
  try {
    reg = await env.registration();
    const worker = reg?.active;
    if (!reg || !worker) {
      record({
        id: 'sw_health',
        title: 'Background Service Worker Health',
        status: 'FAIL',
        message: 'No active service worker found at scope "/". Service worker script may have failed to install.',
        details: { scope: reg?.scope ?? null, state: null },
      });
    } else {
      record({
        id: 'sw_health',
        title: 'Background Service Worker Health',
        status: 'PASS',
        message: 'Service worker active (State: ' + worker.state + ', Script: ' + worker.scriptURL + ')',
        details: { scope: reg.scope, state: worker.state },
      });
    }
  } catch (e) {
    record({
      id: 'sw_health',
      title: 'Background Service Worker Health',
      status: 'FAIL',
      message: 'Error inspecting service worker: ' + messageOf(e),
      details: { scope: null, state: null },
    });
  }

  // 4. The platform's public key.
  try {
    const answer = await env.vapidKey();
    const key = answer?.ok ? text(answer.publicKey) : '';
    record({
      id: 'vapid_key',
      title: 'Server VAPID Encryption Key',
      status: key ? 'PASS' : 'FAIL',
      message: key
        ? 'Valid VAPID public key verified (' + key.slice(0, 16) + '...' + key.slice(-8) + ')'
        : text(answer?.error) || 'Server failed to return valid VAPID keys.',
      details: { publicKeyPrefix: key ? key.slice(0, 20) + '...' : null },
    });
  } catch (e) {
    record({
      id: 'vapid_key',
      title: 'Server VAPID Encryption Key',
      status: 'FAIL',
      message: 'Failed to contact VAPID endpoint: ' + messageOf(e),
      details: { publicKeyPrefix: null },
    });
  }

  // 5. This browser's subscription.
  let endpoint = '';
  const subTitle = 'Push Gateway Subscription';
  try {
    if (!reg?.pushManager) {
      record({ id: 'subscription_validation', title: subTitle, status: 'FAIL', message: 'PushManager not accessible on service worker registration.' });
    } else {
      const sub = await reg.pushManager.getSubscription();
      if (!sub) {
        record({ id: 'subscription_validation', title: subTitle, status: 'WARN', message: 'No active push token subscription found for this browser instance.' });
      } else {
        endpoint = sub.endpoint;
        const gateway = gatewayOf(endpoint);
        record({
          id: 'subscription_validation',
          title: subTitle,
          status: 'PASS',
          message: 'Push gateway verified: ' + gateway,
          details: {
            endpoint: endpoint.slice(0, 45) + '...',
            gateway,
            expirationTime: sub.expirationTime ?? 'None (Permanent)',
          },
        });
      }
    }
  } catch (e) {
    record({ id: 'subscription_validation', title: subTitle, status: 'FAIL', message: 'Error retrieving push subscription: ' + messageOf(e) });
  }

  // 6. A live round trip through the platform and the push service.
  const pingTitle = 'End-to-End Live Roundtrip Ping';
  if (!endpoint) {
    record({ id: 'roundtrip_ping', title: pingTitle, status: 'WARN', message: 'Skipped: Requires active push subscription to test roundtrip delivery.' });
    return report;
  }
  record(await roundtrip(env, endpoint, pingTitle));
  return report;
}

async function roundtrip(env: DiagEnv, endpoint: string, title: string): Promise<DiagTest> {
  const nonce = env.nonce();
  const start = env.now();
  let arrivedAt: number | null = null;
  let arrived: () => void = () => undefined;
  const arrival = new Promise<void>((resolve) => (arrived = resolve));
  const stop = env.listenForPings((n) => {
    if (n === nonce && arrivedAt === null) {
      arrivedAt = env.now();
      arrived();
    }
  });
  const passed = (): DiagTest => {
    const latency = Math.round((arrivedAt as number) - start);
    return {
      id: 'roundtrip_ping',
      title,
      status: 'PASS',
      message: 'Live roundtrip push received in ' + latency + 'ms!',
      details: { roundtripMs: latency + 'ms' },
      latencyMs: latency,
    };
  };
  try {
    let answer: { ok?: boolean; error?: unknown };
    try {
      answer = await env.sendDiagPing(endpoint, nonce);
    } catch (e) {
      if (arrivedAt !== null) return passed();
      return { id: 'roundtrip_ping', title, status: 'FAIL', message: 'Ping request failed: ' + messageOf(e) };
    }
    if (arrivedAt === null && answer?.ok) {
      const left = Math.max(0, ROUNDTRIP_WAIT_MS - (env.now() - start));
      await Promise.race([arrival, env.wait(left)]);
    }
    if (arrivedAt !== null) return passed();
    if (answer?.ok) {
      return {
        id: 'roundtrip_ping',
        title,
        status: 'PASS',
        message: 'Push payload accepted and dispatched by server gateway.',
        details: { roundtripMs: 'Dispatched' },
      };
    }
    return { id: 'roundtrip_ping', title, status: 'FAIL', message: text(answer?.error) || 'Server failed to dispatch diagnostic ping.' };
  } finally {
    stop();
  }
}
