// An instant video call between an agent and a customer, both in Chromium
// with fake camera and microphone: the agent starts it from a conversation,
// the customer opens the invitation link (path form) in another browser
// context, both see the other's video, the customer hangs up, the agent's
// screen closes and the call's line is added after the contact's note. On
// the way, malformed and hostile frames reach the agent through the relay.

import { test, type Page } from '@playwright/test';
import { SLOW_TEST_MS, expect, pageErrors, sim, simOrigin } from './session';
import { box, openConversation } from './composeSteps';

const OLIVIA_CHAT = '68cd1978b2bc83affd9c3d95';
const OLIVIA = '683972005c75ab2b4176c22a';
const NOTE = 'Prefers mornings & video.';
const HOSTILE = '<img src=x onerror="window.__owned=1">Mallory';

// Real media and WebRTC on loopback: fake devices, no permission prompt, plain host candidates.
test.use({
  launchOptions: {
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      '--disable-features=WebRtcHideLocalIpsWithMdns',
    ],
  },
});

const simJson = async (path: string, init?: RequestInit) => (await (await fetch(simOrigin + path, init)).json()) as Record<string, unknown>;
const contactNote = async () => ((await simJson(`/__sim/contact?id=${OLIVIA}`)).contact as Record<string, unknown> | undefined)?.nt;

/** True once the video element plays frames of a live stream. */
const playing = (page: Page, testId: string) =>
  page.getByTestId(testId).evaluate((v: HTMLVideoElement) => v.readyState >= 2 && !v.paused && v.videoWidth > 0 && v.srcObject instanceof MediaStream);

test('a customer joins from the invitation link, both see video, the customer hangs up and the call is noted', async ({ browser, request }, info) => {
  test.skip(info.project.name !== 'live', 'the bundle starts the same call screen; the guest page is the live one');
  // One sign-in, two browsers and a real call: on a busy machine this takes well over the usual minute.
  test.setTimeout(SLOW_TEST_MS + 60_000);
  await sim(request, '/__sim/up');
  await sim(request, '/__sim/reset');
  // The contact has a note that the call must keep.
  const { token } = (await sim(request, '/__sim/login', { email: 'admin@demo.quillmere.test' })) as { token: string };
  await simJson(`/proc2/contacts?a=wc&i=${OLIVIA}&k=nt&v=${encodeURIComponent(NOTE)}`, { headers: { 'X-Session-Token': token } });
  expect(await contactNote()).toBe(NOTE);

  const agent = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const agentErrors = pageErrors(agent);
  await openConversation(agent, OLIVIA_CHAT);
  await box(agent).fill('See you soon');
  await agent.getByTestId('header-video').click();
  const screen = agent.getByTestId('video-call-dialog');
  await expect(screen).toBeVisible();
  await expect(screen.getByTestId('video-status')).toHaveText(/Waiting to connect\.\.\./);

  // The invitation follows the draft after a blank line; the link is the path form.
  const draft = await box(agent).inputValue();
  const m = /^See you soon\n\nClick here to join a secure 1-on-1 video call with our team: (http:\/\/\S+\/meet\/(meet-[0-9a-z]{6}-[0-9a-z]+)\?name=Olivia%20Hartley)$/.exec(draft);
  expect(m, draft).not.toBeNull();
  const [, link, room] = m!;

  const guestContext = await browser.newContext({ viewport: { width: 1000, height: 760 } });
  const guest = await guestContext.newPage();
  const guestErrors = pageErrors(guest);
  await guest.goto(link);
  // The path form lands in the lobby under the hash route.
  await expect(guest).toHaveURL(new RegExp(`/#/meet/${room}\\?name=Olivia%20Hartley$`));
  await expect(guest.getByTestId('meet-lobby')).toBeVisible();
  await expect(guest.getByRole('textbox', { name: 'Your Name' })).toHaveValue('Olivia Hartley');
  await expect.poll(() => playing(guest, 'meet-preview')).toBe(true);

  // Garbage and a hostile name through the relay: dropped or shown as text, nothing thrown.
  await guest.evaluate(
    async ({ url, hostile }) => {
      const ws = new WebSocket(url);
      await new Promise((r) => (ws.onopen = r));
      for (const t of ['not json', '[]', '{"type":"offer","sdp":7}', JSON.stringify({ type: 'join', sender: hostile, id: 'h1', from: 'intruder' })]) ws.send(t);
      ws.close();
      await new Promise((r) => (ws.onclose = r));
    },
    { url: `${simOrigin.replace('http', 'ws')}/api/meet/${room}`, hostile: HOSTILE },
  );
  await expect(screen.getByTestId('video-remote-name')).toHaveText(HOSTILE);
  await expect(screen.locator('img')).toHaveCount(0);
  await expect.poll(async () => ((await simJson('/__sim/meet')).rooms as Array<{ id: string; sockets: number }>).find((r) => r.id === room)?.sockets).toBe(1);

  await guest.getByRole('textbox', { name: 'Your Name' }).fill('Olivia H.');
  await guest.getByTestId('meet-join').click();
  await expect(guest.getByTestId('meet-in-call')).toBeVisible();
  // The lobby's camera is released when the guest joins: the preview is gone.
  await expect(guest.getByTestId('meet-preview')).toHaveCount(0);

  await expect(screen.getByTestId('video-remote-name')).toHaveText('Olivia H.');
  await expect.poll(() => playing(agent, 'video-remote')).toBe(true);
  await expect.poll(() => playing(guest, 'meet-remote')).toBe(true);
  // A call of at least a second leaves a line.
  await expect(screen.getByTestId('video-status')).toHaveText(/Connected \((00:0[1-9]|00:[1-5]\d|\d\d:\d\d)\)/);

  await guest.getByTestId('meet-hangup').click();
  await expect(guest.getByTestId('meet-ended')).toContainText('Call Completed');
  await expect(screen).toBeHidden();
  await expect.poll(contactNote).toMatch(new RegExp(`^${NOTE.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\nVideo Call completed \\(Duration: \\d\\d:\\d\\d\\)$`));

  expect(await agent.evaluate(() => (window as unknown as { __owned?: number }).__owned)).toBeUndefined();
  expect(agentErrors).toEqual([]);
  expect(guestErrors).toEqual([]);
  await guestContext.close();
  await agent.close();
});
