// The channel list against the simulator's demo organisation: banners and
// the provisioning countdown, the RCS review check, field writes, tokens,
// deletes, provider returns and "chan_added" messages.

import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { test, type APIRequestContext, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, platformChannels, signIn, simOrigin, SLOW_TEST_MS } from './session';

freshPlatformForEachTest();

interface Channel {
  id: string;
  n: string;
  c: string;
  oc: string;
  d?: number;
  st?: string;
  t?: string;
}

/** The channel list as the platform holds it now. */
const channelNamed = async (request: APIRequestContext, n: string) => (await platformChannels<Channel>(request)).find((c) => c.n === n);

async function openChannels(page: Page): Promise<void> {
  await signIn(page);
  await page.goto('/#/channels');
  await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
}

/** The row tool of a channel ("Edit", "Delete"); tools show on the hovered row. */
async function rowTool(page: Page, name: string, tool: string) {
  const row = page.getByRole('row').filter({ hasText: name });
  await row.hover();
  await row.getByRole('button', { name: tool }).click();
}

test.describe('channel list (live)', () => {
  test.beforeEach(({ page: _page }, info) => {
    test.skip(info.project.name !== 'live', 'the list behaves the same from the bundle');
  });
  test.describe.configure({ timeout: SLOW_TEST_MS });

  test('banners show the new number counting down, the taken-over Signal line and the RCS brand in review', async ({ page, request }) => {
    const errors = pageErrors(page);
    const sms = (await channelNamed(request, 'New local number'))!;
    await page.clock.install({ time: (sms.d! + 1700) * 1000 });
    await openChannels(page);

    const provisioning = page.getByTestId('banner-provisioning');
    await expect(provisioning.getByText('SMS Channel Carrier Provisioning in Progress')).toBeVisible();
    await expect(provisioning).toContainText('(415) 555-0177');
    await expect(page.getByTestId('banner-signal')).toContainText('Signal Takeover Detected / Deregistered');
    await expect(page.getByTestId('banner-signal')).toContainText('Signal backup line');
    await expect(page.getByTestId('banner-rcs')).toContainText('RCS Brand Carrier Review in Progress');
    await expect(page.getByRole('columnheader', { name: 'Status' })).toBeVisible();

    // A second before the window closes the chip counts down, then the banner goes.
    await page.clock.pauseAt((sms.d! + 1796) * 1000);
    await page.clock.runFor(1000);
    await expect(page.getByTestId('pending-chip')).toContainText('0m 03s remaining');
    await page.clock.runFor(1000);
    await expect(page.getByTestId('pending-chip')).toContainText('0m 02s remaining');
    await page.clock.runFor(3000);
    await expect(provisioning).toHaveCount(0);
    // Other channels still have states to show.
    await expect(page.getByRole('columnheader', { name: 'Status' })).toBeVisible();

    await page.screenshot({ path: test.info().outputPath('channels.png'), fullPage: true });
    expect(errors).toEqual([]);
  });

  test('the background check on a 45th second turns the reviewed RCS brand Active, with its notice', async ({ page, request }) => {
    const start = Math.ceil(Date.now() / 1000 / 45) * 45 + 45 * 4;
    await page.clock.install({ time: (start - 40) * 1000 });
    await openChannels(page);
    await expect(page.getByTestId('banner-rcs')).toBeVisible();
    const checks = async () =>
      ((await (await request.get(simOrigin + '/__sim/requests?path=/proc/chan')).json()) as { requests: { query: { a: string } }[] }).requests.filter(
        (r) => r.query.a === 'sync_rcs_status',
      ).length;

    await page.clock.pauseAt((start - 2) * 1000);
    await page.clock.runFor(3000);
    await expect.poll(checks).toBe(1);
    // The first check finds it still in review: nothing is said.
    await expect(page.getByTestId('banner-rcs')).toBeVisible();
    await page.clock.runFor(45_000);
    await expect.poll(checks).toBe(2);
    await expect(page.getByText('RCS Brand "RCS brand in review" has been approved by carriers and is now Active!')).toBeVisible();
    await expect(page.getByTestId('banner-rcs')).toHaveCount(0);
    expect((await channelNamed(request, 'RCS brand in review'))!.st).toBe('Active');
  });

  test('a renamed channel is stored exactly as typed', async ({ page, request }) => {
    await openChannels(page);
    await rowTool(page, 'Main SMS line', 'Edit');
    const editor = page.getByTestId('channel-editor');
    await expect(editor.getByText('Edit Channel')).toBeVisible();
    await expect(editor.getByTestId('editor-address')).toContainText('+1 (415) 555-0100');
    const name = editor.getByLabel('Channel Name (for your reference)');
    await name.fill('Sales & Support #1 ✨');
    await name.press('Tab');
    await expect.poll(async () => (await platformChannels<Channel>(request)).filter((c) => c.n === 'Sales & Support #1 ✨').length).toBe(1);
    await editor.getByTestId('editor-close').click();
    await expect(page.getByRole('row').filter({ hasText: 'Sales & Support #1 ✨' })).toBeVisible();
  });

  test('a new token shows only its mask and reaches no console line or error report', async ({ page, request }) => {
    const lines: string[] = [];
    page.on('console', (m) => lines.push(m.text()));
    const secret = 'EAAGsecretNewToken4Fz9';
    await openChannels(page);
    await rowTool(page, 'WhatsApp on the new number', 'Edit');
    const token = page.getByTestId('channel-editor').getByLabel('Access Token');
    await expect(token).toHaveValue('***7Q2x');
    // The mask shown back is not a new token: leaving the field unchanged, or "changing" it to a mask, sends nothing.
    await token.fill('***7Q2x ');
    await token.press('Tab');
    await token.fill(secret);
    await token.press('Tab');
    await expect(token).toHaveValue('***4Fz9');
    await expect(page.getByText('Meta Access Token updated')).toBeVisible();
    await page.screenshot({ path: test.info().outputPath('channel-editor.png') });
    const writes = ((await (await request.get(simOrigin + '/__sim/requests?path=/proc/chan')).json()) as { requests: { query: Record<string, string> }[] }).requests.filter(
      (r) => r.query.a === 'cu',
    );
    expect(writes.map((r) => [r.query.k, r.query.v])).toEqual([['t', secret]]);
    expect(lines.some((l) => l.includes('[Channels] update t = ***'))).toBe(true);
    expect(lines.filter((l) => l.includes('4Fz9') && !l.includes('***4Fz9'))).toEqual([]);
    const reports = (await (await request.get(simOrigin + '/__sim/requests?path=/proc/jserror')).json()) as { requests: unknown[] };
    expect(JSON.stringify(reports.requests)).not.toContain('secretNewToken');
  });

  test('a refused delete keeps the row and says why; an allowed one removes only that row', async ({ page, request }) => {
    await openChannels(page);
    await rowTool(page, 'Main SMS line', 'Delete');
    await expect(page.getByText('Are you sure you want to DELETE this item?')).toBeVisible();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete', exact: true }).click();
    const refusal = page.getByRole('dialog').filter({ hasText: 'Delete Error' });
    await expect(refusal).toContainText('still has');
    await refusal.getByRole('button', { name: 'OK' }).click();
    await expect(page.getByRole('row').filter({ hasText: 'Main SMS line' })).toBeVisible();

    await rowTool(page, 'Help centre widget', 'Delete');
    await page.getByRole('dialog').getByRole('button', { name: 'Delete', exact: true }).click();
    await expect(page.getByRole('row').filter({ hasText: 'Help centre widget' })).toHaveCount(0);
    await expect(page.getByRole('row').filter({ hasText: 'Website chat' })).toBeVisible();
    expect(await channelNamed(request, 'Help centre widget')).toBeUndefined();
  });

  test('a provider error in the address is told once and leaves the address', async ({ page }) => {
    await signIn(page);
    await page.goto('/#/channels?err=TwitterError1');
    await expect(page.getByText('Failed to initiate X (Twitter) authorization. Please try again.')).toBeVisible();
    await expect(page).toHaveURL(/#\/channels$/);
  });
});

/** A page on another loopback origin that tells the page framing it that a channel was added. */
async function foreignOrigin(): Promise<{ url: string; close: () => Promise<void> }> {
  const server = http.createServer((_req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(
      '<!doctype html><title>foreign</title><script>window.parent.postMessage({ type: "chan_added", email: "fake@elsewhere.example" }, "*");</script>',
    );
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}/`, close: () =>
      new Promise((r) => {
        // The framed page's connection stays open for reuse; close it rather than wait it out.
        server.close(() => r());
        server.closeAllConnections();
      }),
  };
}

test('"chan_added" counts from the live platform, not from another origin, and shows the address as text', async ({ page }) => {
  test.setTimeout(SLOW_TEST_MS);
  const errors = pageErrors(page);
  const lines: string[] = [];
  page.on('console', (m) => lines.push(m.text()));
  const foreign = await foreignOrigin();
  try {
    await signIn(page);
    await page.goto(page.url().replace(/#.*$/, '#/channels'));
    await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();

    // The other page sits in a frame: the bundle's request layer sends window.open of loopback addresses to the platform.
    await page.evaluate((url) => {
      const frame = document.createElement('iframe');
      frame.src = url;
      document.body.appendChild(frame);
    }, foreign.url);
    await expect.poll(() => lines.some((l) => l.includes(`chan_added ignored from ${foreign.url.slice(0, -1)}`))).toBe(true);
    await expect(page.getByText('fake@elsewhere.example')).toHaveCount(0);

    const live = page.waitForEvent('popup');
    await page.evaluate((url) => void window.open(url), simOrigin + '/__sim/health');
    const livePopup = await live;
    const email = '<img src=x onerror="window.__pwned=1">@harbourpine.example';
    await livePopup.evaluate((e) => window.opener.postMessage({ type: 'chan_added', email: e }, '*'), email);
    await expect(page.getByText(`Connected ${email} successfully!`)).toBeVisible();
    await livePopup.close();
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    expect(errors).toEqual([]);
  } finally {
    await foreign.close();
  }
});
