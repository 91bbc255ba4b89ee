// Voice notes recorded from Chromium's fake microphone, fed with a tone file
// this test writes: sent as audio, transcribed by the platform, and a refused
// microphone.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from '@playwright/test';
import { expect, freshPlatformForEachTest, simOrigin, SLOW_TEST_MS } from './session';
import { inbound, openConversation, simGet, storedReplies } from './composeSteps';

/** A 16-bit mono WAV of a 440 Hz tone with a rising and falling loudness, long enough to loop under the recorder. */
function toneWav(seconds: number, rate = 16_000): Buffer {
  const n = seconds * rate;
  const data = Buffer.alloc(n * 2);
  for (let k = 0; k < n; k++) {
    const t = k / rate;
    const v = Math.sin(2 * Math.PI * 440 * t) * (0.4 + 0.3 * Math.sin(2 * Math.PI * 1.5 * t));
    data.writeInt16LE(Math.round(v * 20_000), k * 2);
  }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

const tonePath = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'qm-tone-')), 'tone.wav');
fs.writeFileSync(tonePath, toneWav(10));

test.use({
  launchOptions: {
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--use-fake-ui-for-media-stream',
      '--use-fake-device-for-media-stream',
      `--use-file-for-fake-audio-capture=${tonePath}`,
    ],
  },
});

freshPlatformForEachTest();
test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'recording does not differ in the embedded bundle');
  test.setTimeout(SLOW_TEST_MS);
});

interface Upload {
  url: string;
  name: string;
  isVoiceNote: boolean;
  head: string;
}
const uploads = async (request: Parameters<typeof simGet>[0]) => (await simGet<{ uploads: Upload[] }>(request, '/__sim/uploads')).uploads;
const bubbles = (page: import('@playwright/test').Page) => page.getByTestId('thread-message');

test('a recorded voice note is sent as audio, shows "Transcribing audio..." and then its transcript', async ({ page, request }, info) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550126', text: 'Can you call me?' });
  await openConversation(page, id);
  await page.getByTestId('composer-more').click();
  await page.getByTestId('menu-voice-note').click();
  await expect(page.getByTestId('voice-timer')).toHaveText('0:02', { timeout: 20_000 });
  await page.screenshot({ path: info.outputPath('recording.png') });
  await page.getByTestId('voice-stop').click();
  await expect(page.getByTestId('voice-preview')).toBeVisible();
  // The recorder counted whole seconds; a loaded machine may take longer than two to stop it.
  const [min, sec] = (await page.getByTestId('voice-duration').innerText()).split(':').map(Number);
  const counted = min * 60 + sec;
  expect(counted).toBeGreaterThanOrEqual(2);
  // The transcript request waits until the bubble has been seen transcribing.
  await page.route('**/proc/transcribe', async (route) => {
    await expect(page.getByTestId('transcribing')).toBeVisible();
    await route.continue();
  });
  await page.getByTestId('voice-send').click();
  await expect(page.getByTestId('voice-recorder')).toHaveCount(0);
  const note = bubbles(page).filter({ has: page.getByTestId('transcript') });
  await expect(note.getByTestId('transcript')).toContainText('Hello, this is a voice note about my order.');
  await expect(note).toHaveAttribute('data-message-id', /^(?!tmp-)/);
  const stored = (await uploads(request)).filter((u) => u.isVoiceNote);
  expect(stored).toHaveLength(1);
  expect(stored[0].name).toMatch(/^voice-note-\d+\.(webm|mp4|m4a|ogg)$/);
  // The file is a real recording: its first bytes are a WebM, MP4 or Ogg container.
  expect(stored[0].head).toMatch(/^1a45dfa3|^.{8}66747970|^4f676753/);
  // The stored recording decodes to the length the recorder counted.
  const seconds = await page.evaluate(async (url) => {
    const ctx = new AudioContext();
    const buf = await ctx.decodeAudioData(await (await fetch(url)).arrayBuffer());
    return buf.duration;
  }, simOrigin + stored[0].url);
  // The file holds the whole recording, its last chunk included.
  expect(Math.abs(seconds - counted)).toBeLessThanOrEqual(1);
  const replies = await storedReplies(request, id);
  expect(replies).toHaveLength(1);
  await page.screenshot({ path: info.outputPath('voice-note.png') });
});

test('a refused microphone says so and records nothing', async ({ page, request }) => {
  await page.addInitScript(() => {
    navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
  });
  const id = await inbound(request, { channel: 'tw', handle: '+14155550127', text: 'Hello?' });
  await openConversation(page, id);
  await page.getByTestId('composer-more').click();
  await page.getByTestId('menu-voice-note').click();
  await expect(page.getByText('Microphone error: Permission denied')).toBeVisible();
  await expect(page.getByTestId('voice-recorder')).toHaveCount(0);
});
