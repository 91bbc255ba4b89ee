// The offline pill against the simulator: the platform drops the socket or
// goes down, the pill tells the user, and it comes back. In the embedded
// bundle the way back leads to the live client once the platform confirms
// the session, and a start while the platform is down still shows the last
// session from the response cache.
import { test, expect, type Page, type TestInfo } from '@playwright/test';
import { ADMIN, fillSignIn, pageErrors, sim, simOrigin } from './session';

const GREETING = 'Hello2 from global zizuvad';

/** Counts the realtime sockets that opened and greeted the platform. */
function watchSockets(page: Page) {
  let greeted = 0;
  page.on('websocket', (ws) => {
    if (!ws.url().includes('/ws/')) return;
    ws.on('framesent', (f) => {
      if (String(f.payload).includes(GREETING)) greeted++;
    });
  });
  return () => greeted;
}

const pill = (page: Page) => page.getByTestId('offline-pill');
const title = (page: Page) => page.getByTestId('offline-pill-title');
const subtitle = (page: Page) => page.getByTestId('offline-pill-subtitle');
const reconnect = (page: Page) => page.getByTestId('offline-pill-reconnect');

interface Shown {
  t: number;
  title: string | null;
  subtitle: string | null;
}

/**
 * Records in the page every change of what the pill shows, with the time,
 * so that short states (the 2.5 s flash) are seen however slowly the test
 * polls on a busy machine.
 */
async function recordPill(page: Page): Promise<() => Promise<Shown[]>> {
  await page.evaluate(() => {
    const log: Shown[] = [];
    const text = (id: string) => document.querySelector(`[data-testid="${id}"]`)?.textContent?.trim() ?? null;
    const note = () => {
      const now = { t: Date.now(), title: text('offline-pill-title'), subtitle: text('offline-pill-subtitle') };
      const last = log.at(-1);
      if (!last || last.title !== now.title || last.subtitle !== now.subtitle) log.push(now);
    };
    note();
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
    (window as unknown as { __pillLog: Shown[] }).__pillLog = log;
  });
  return () => page.evaluate(() => (window as unknown as { __pillLog: Shown[] }).__pillLog);
}

/** The titles shown, one entry per change of title. */
const titles = (log: Shown[]) => log.map((e) => e.title).filter((t, n, all) => n === 0 || all[n - 1] !== t);

async function shoot(page: Page, info: TestInfo, name: string): Promise<void> {
  await pill(page).screenshot({ path: info.outputPath(name + '.png') });
  await page.screenshot({ path: info.outputPath(name + '-page.png') });
}

// Each test waits out several seconds of the client's own timers.
test.describe.configure({ timeout: 120_000 });

/** Signs in and waits for the socket's greeting (generous limits: the machine may be busy). */
async function signedInWithSocket(page: Page) {
  const greeted = watchSockets(page);
  await page.goto('/#/signin');
  await fillSignIn(page, ADMIN);
  await expect(page).toHaveURL(/#\/chat$/, { timeout: 30_000 });
  await expect.poll(greeted, { timeout: 20_000 }).toBe(1);
  await expect(pill(page)).toBeHidden();
  return greeted;
}

test.beforeEach(async ({ request }) => {
  await sim(request, '/__sim/up');
  await sim(request, '/__sim/reset');
});

// Never leave the platform down for the next test.
test.afterEach(async ({ request }) => {
  await sim(request, '/__sim/up');
});

test('a dropped socket: "You\'re offline" after 5 s, then "Back online" when the socket returns', async ({ page, request }) => {
  const errors = pageErrors(page);
  const greeted = await signedInWithSocket(page);
  const shown = await recordPill(page);

  const droppedAt = Date.now();
  await sim(request, '/__sim/drop-sockets');
  // The retry 7 s after the loss finds the platform; the flash then ends.
  await expect.poll(async () => titles(await shown()), { timeout: 40_000 }).toEqual([null, "You're offline", 'Back online', null]);
  const log = await shown();
  const offline = log.find((e) => e.title === "You're offline")!;
  const back = log.find((e) => e.title === 'Back online')!;
  const gone = log.at(-1)!;
  expect(offline.t - droppedAt).toBeGreaterThanOrEqual(4900);
  expect(offline.subtitle).toBe('Live updates paused');
  expect(back.subtitle).toBeNull();
  expect(gone.t - back.t).toBeGreaterThanOrEqual(2400);
  expect(greeted()).toBe(2);
  expect(errors).toEqual([]);
});

test('the platform goes down: "Reconnecting..." while the attempt hangs; it returns and the socket reconnects', async ({ page, request }, info) => {
  const errors = pageErrors(page);
  const greeted = await signedInWithSocket(page);
  const shown = await recordPill(page);

  await sim(request, '/__sim/down', { stall: true });
  await expect(title(page)).toHaveText("You're offline", { timeout: 20_000 });
  await expect(subtitle(page)).toHaveText('Reconnecting...', { timeout: 20_000 });
  await expect(reconnect(page)).toBeDisabled();
  await shoot(page, info, 'pill-reconnecting');

  await sim(request, '/__sim/up');
  await expect.poll(greeted, { timeout: 20_000 }).toBe(2);
  await expect.poll(async () => titles(await shown()), { timeout: 10_000 }).toEqual([null, "You're offline", 'Back online', null]);
  expect(errors).toEqual([]);
});

test('the browser\'s own reports: "offline" shows the pill at once; "online" brings the page back', async ({ page, context }, info) => {
  const errors = pageErrors(page);
  await signedInWithSocket(page);
  const shown = await recordPill(page);

  await context.setOffline(true);
  await expect(title(page)).toHaveText("You're offline", { timeout: 10_000 });
  await shoot(page, info, 'pill-offline');
  await context.setOffline(false);
  if (info.project.name === 'embedded') {
    // The platform confirms the session: the window leaves the bundle for the live client.
    await page.waitForURL((u) => u.href.startsWith(simOrigin + '/chat'));
  } else {
    await expect.poll(async () => titles(await shown()), { timeout: 10_000 }).toEqual([null, "You're offline", 'Back online', null]);
  }
  expect(errors).toEqual([]);
});

test.describe('the embedded bundle', () => {
  test.beforeEach(({}, info) => {
    test.skip(info.project.name !== 'embedded', 'only the embedded bundle has a start without the platform');
  });

  test('a start while the platform is down shows the last session; "Reconnect" leads to the live client once it is back', async ({ page, request }, info) => {
    await signedInWithSocket(page);
    const cached = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('qm_offline_api:')));
    // One session record, keyed without the request's cache breaker.
    expect(cached.filter((k) => k.includes('/getvars'))).toEqual(['qm_offline_api:/proc2/getvars']);

    await sim(request, '/__sim/down');
    await page.reload();
    // The session record comes from the response cache: no detour to sign-in.
    await expect(page.getByTestId('page-chat')).toBeVisible();
    await expect(page).toHaveURL(/#\/chat$/);
    await expect(title(page)).toHaveText("You're offline", { timeout: 20_000 });
    await shoot(page, info, 'pill-offline-start');

    // Still down: the check fails and the socket is tried again; the page stays.
    const bundleUrl = page.url();
    await reconnect(page).click();
    await page.waitForTimeout(1000);
    expect(page.url()).toBe(bundleUrl);
    await expect(title(page)).toHaveText("You're offline");

    await sim(request, '/__sim/up');
    await reconnect(page).click();
    await page.waitForURL((u) => u.href.startsWith(simOrigin + '/chat'));
  });
});
