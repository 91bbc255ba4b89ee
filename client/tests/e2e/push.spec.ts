// Web push in a real Chromium: the service worker registered by the page
// receives pushes through the DevTools protocol (there is no push service on
// loopback), shows them as notifications, suppresses the one for the
// conversation on screen, keeps the badge and answers offline navigations
// with the stored app shell. Headless Chromium has no notification UI: the
// worker's own registration lists what it shows.
import { test, type BrowserContext, type CDPSession, type Page, type Worker } from '@playwright/test';
import { ADMIN, expect, pageErrors, sim, simOrigin } from './session';
import { conversationsOf, countSounds, signIn } from './composeSteps';

interface Shown {
  title: string;
  body: string;
  tag: string;
  actions: string[];
}

interface PushRig {
  cdp: CDPSession;
  worker: Worker;
  origin: string;
  registrationId: string;
}

/** Waits for the page's worker to be active, and opens a DevTools session that can deliver pushes to it. */
async function pushRig(context: BrowserContext, page: Page): Promise<PushRig> {
  const origin = new URL(page.url()).origin;
  await expect
    .poll(() => page.evaluate(() => navigator.serviceWorker.getRegistration('/').then((r) => r?.active?.state ?? 'none')))
    .toBe('activated');
  const cdp = await context.newCDPSession(page);
  const registrations = new Map<string, string>();
  cdp.on('ServiceWorker.workerRegistrationUpdated', (e) => {
    for (const r of e.registrations) if (!r.isDeleted) registrations.set(r.scopeURL, r.registrationId);
  });
  await cdp.send('ServiceWorker.enable');
  await expect.poll(() => registrations.get(origin + '/') ?? '').not.toBe('');
  const worker = context.serviceWorkers().find((w) => w.url().startsWith(origin + '/sw.js')) ?? (await context.waitForEvent('serviceworker'));
  return { cdp, worker, origin, registrationId: registrations.get(origin + '/') as string };
}

const deliver = (rig: PushRig, data: string) =>
  rig.cdp.send('ServiceWorker.deliverPushMessage', { origin: rig.origin, registrationId: rig.registrationId, data });

/** The worker scope as these tests use it (the DOM library has no worker types). */
interface WorkerScope {
  registration: { getNotifications(): Promise<Array<Notification & { actions?: { action: string }[] }>> };
}

const shown = (rig: PushRig) =>
  rig.worker.evaluate(async () => {
    const list = await (self as unknown as WorkerScope).registration.getNotifications();
    return list.map((n) => ({ title: n.title, body: n.body, tag: n.tag, actions: (n.actions ?? []).map((a) => a.action) }));
  }) as Promise<Shown[]>;

const closeAll = (rig: PushRig) =>
  rig.worker.evaluate(async () => {
    for (const n of await (self as unknown as WorkerScope).registration.getNotifications()) n.close();
  });

/** Records the worker's badge calls (the operating system's badge cannot be read back). */
const recordBadge = (rig: PushRig) =>
  rig.worker.evaluate(() => {
    const scope = self as unknown as { __badge: unknown[][]; navigator: Record<string, unknown> };
    scope.__badge = [];
    scope.navigator.setAppBadge = (n: number) => (scope.__badge.push(['set', n]), Promise.resolve());
    scope.navigator.clearAppBadge = () => (scope.__badge.push(['clear']), Promise.resolve());
  });
const badgeCalls = (rig: PushRig) => rig.worker.evaluate(() => (self as unknown as { __badge: unknown[][] }).__badge);

test.describe('web push', () => {
  test.describe.configure({ timeout: 120_000 });

  test.beforeEach(async ({ request, context, baseURL }) => {
    await sim(request, '/__sim/reset');
    await context.grantPermissions(['notifications'], { origin: baseURL });
  });

  test('a delivered push shows its title and body; one that is not JSON shows the default title with the raw text', async ({ context, page }) => {
    const errors = pageErrors(page);
    await signIn(page);
    const rig = await pushRig(context, page);

    await deliver(rig, JSON.stringify({ title: 'Ann Lee', body: 'Is the blue jacket in stock?', data: { chatId: 'not-open-1' } }));
    await expect.poll(() => shown(rig)).toEqual([expect.objectContaining({ title: 'Ann Lee', body: 'Is the blue jacket in stock?' })]);
    await closeAll(rig);

    await deliver(rig, 'plain words from the platform');
    await expect.poll(() => shown(rig)).toEqual([
      expect.objectContaining({ title: 'New Message', body: 'plain words from the platform', tag: 'quillmere-notification' }),
    ]);
    // Chromium keeps as many actions as it can show (two on Linux) of the three offered, in order.
    const [{ actions }] = await shown(rig);
    expect(actions.length).toBeGreaterThan(0);
    expect(['reply', 'mark_read', 'open'].slice(0, actions.length)).toEqual(actions);
    expect(errors).toEqual([]);
  });

  test('a badge count of 0 clears the badge', async ({ context, page }) => {
    await signIn(page);
    const rig = await pushRig(context, page);
    // The page sets the badge to its unread total through the worker as well; only the pushes' calls are wanted here.
    await page.evaluate(() => {
      const controller = navigator.serviceWorker.controller;
      if (controller) controller.postMessage = () => undefined;
    });
    await recordBadge(rig);
    await deliver(rig, JSON.stringify({ title: 'One', badgeCount: 4 }));
    await expect.poll(() => badgeCalls(rig)).toEqual([['set', 4]]);
    await deliver(rig, JSON.stringify({ title: 'Two', badgeCount: 0 }));
    await expect.poll(() => badgeCalls(rig)).toEqual([['set', 4], ['clear']]);
  });

  test('a push for the conversation open in a visible page is not shown, and the page plays the sound', async ({ context, page, request }) => {
    await countSounds(page);
    await page.addInitScript(() => {
      const w = window as unknown as { __volumes: number[] };
      w.__volumes = [];
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
        w.__volumes.push(this.volume);
        return play.call(this);
      };
    });
    const [open, other] = await conversationsOf(request, 'tw');
    await signIn(page);
    await page.goto(`/#/chat?id=${open.id}`);
    await expect(page.getByTestId(`conversation-row-${open.id}`)).toHaveClass(/conv-row--selected/, { timeout: 20_000 });
    // The open conversation goes to the platform at once with this device's active heartbeat.
    const device = await page.evaluate(() => localStorage.getItem('quillmere_push_device_id'));
    expect(device).toMatch(/^dev_[0-9a-z]+$/);
    await expect
      .poll(async () => {
        const { heartbeats } = (await (await request.get(`${simOrigin}/__sim/push-devices?user=${ADMIN.email}`)).json()) as { heartbeats: Array<Record<string, unknown>> };
        return heartbeats.find((b) => b.deviceId === device);
      })
      .toMatchObject({ activeChatId: open.id, status: 'active', platform: 'desktop', via: 'socket' });

    const rig = await pushRig(context, page);
    const before = await page.evaluate(() => (window as unknown as { __sounds: string[] }).__sounds.length);

    await deliver(rig, JSON.stringify({ title: open.n, body: 'Any update?', data: { chatId: open.id } }));
    await expect.poll(() => page.evaluate(() => (window as unknown as { __sounds: string[] }).__sounds)).toHaveLength(before + 1);
    const played = await page.evaluate(() => {
      const w = window as unknown as { __sounds: string[]; __volumes: number[] };
      return { src: w.__sounds.at(-1), volume: w.__volumes.at(-1) };
    });
    expect(played.src).toMatch(/\/notify\.mp3$/);
    expect(played.volume).toBeCloseTo(0.4);
    expect(await shown(rig)).toEqual([]);

    // Another conversation's push is still shown.
    await deliver(rig, JSON.stringify({ title: other.n, body: 'Hello?', data: { chatId: other.id } }));
    await expect.poll(() => shown(rig)).toEqual([expect.objectContaining({ title: other.n, body: 'Hello?' })]);
  });

  test('an offline navigation to an address never visited gets the stored app shell', async ({ context, page }) => {
    await signIn(page);
    await pushRig(context, page);
    // The worker pre-caches the shell while it installs; wait until it is there.
    await expect
      .poll(() => page.evaluate(async () => Boolean(await (await caches.open('quillmere-offline-v2')).match('/__app_shell__'))))
      .toBe(true);
    await context.setOffline(true);
    try {
      const res = await page.goto('/never/visited/before?x=1');
      expect(res?.status()).toBe(200);
      expect(res?.fromServiceWorker()).toBe(true);
      expect(await res?.text()).toContain('id="q-app"');
    } finally {
      await context.setOffline(false);
    }
  });
});
