import { test } from '@playwright/test';
import { ADMIN, sim, storedKeys, expect, SLOW_TEST_MS } from './session';

// The version check runs only where the client is served like production: a
// host name without a port that is not an IP address. Chromium's resolver
// rules map such names onto the simulator and the bundle preview.
const simPort = Number(process.env.QUILLMERE_SIM_PORT || 8787);
const bundlePort = Number(process.env.QUILLMERE_BUNDLE_PORT || simPort + 1);
const LIVE_HOST = 'app.quillmere.test';
const BUNDLE_HOST = process.env.QUILLMERE_ASSET_HOST || 'bundle.localhost';

test.use({
  launchOptions: {
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      `--host-resolver-rules=MAP ${LIVE_HOST}:80 127.0.0.1:${simPort},MAP ${BUNDLE_HOST}:80 127.0.0.1:${bundlePort}`,
    ],
  },
});

test.beforeEach(async ({ request }) => {
  test.setTimeout(SLOW_TEST_MS);
  await sim(request, '/__sim/up');
  await sim(request, '/__sim/reset');
  await sim(request, '/__sim/set', { VC: '1' });
});

test('a new client version shows the update pill with its countdown; "Update Now" reloads keeping only the listed keys', async ({
  page,
  request,
}, info) => {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  await page.addInitScript((t) => {
    if (!localStorage.getItem('s_token')) localStorage.setItem('s_token', t);
  }, token);
  const start = info.project.name === 'embedded' ? `http://${BUNDLE_HOST}/index.html#/chat` : `http://${LIVE_HOST}/#/chat`;
  await page.goto(start);
  await expect(page.getByTestId('page-chat')).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { __QUILLMERE_VC__?: string }).__QUILLMERE_VC__)).toBe('1');
  // The platform announces the new version over the realtime socket.
  await page.waitForFunction(() => (window as unknown as { __QUILLMERE_WS__?: WebSocket }).__QUILLMERE_WS__?.readyState === 1);
  await page.evaluate(() => {
    localStorage.setItem('quillmere_sound_muted', 'true');
    localStorage.setItem('quillmere_alert_prefs', '{"sound":false}');
    (window as unknown as { __beforeUpdate: boolean }).__beforeUpdate = true;
  });

  await sim(request, '/__sim/set', { VC: '2' });
  await expect(page.getByText('New version available')).toBeVisible();
  await expect(page.getByTestId('update-countdown')).toHaveText(/Auto-reloading in 4:5\d/);
  await page.screenshot({ path: info.outputPath('update-pill.png') });

  await page.getByTestId('update-now').click();
  await page.waitForFunction(() => !(window as unknown as { __beforeUpdate?: boolean }).__beforeUpdate);
  await expect(page.getByTestId('page-chat')).toBeVisible();
  const [muted, prefs, stillToken] = await storedKeys(page, ['quillmere_sound_muted', 'quillmere_alert_prefs', 's_token']);
  expect([muted, prefs, stillToken]).toEqual(['true', null, token]);
  // The reloaded client starts from the new version: no pill.
  await expect(page.getByText('New version available')).toBeHidden();
});
