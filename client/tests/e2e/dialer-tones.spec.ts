// The dial pad's key tones rendered by Chromium's own audio engine: the tone
// module's source is compiled and run in a blank page, each key rendered in
// an OfflineAudioContext, and the samples measured.

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { test } from '@playwright/test';
import { expect } from './session';

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'audio rendering does not depend on where the client comes from');
});

const source = readFileSync(fileURLToPath(new URL('../../core/dialer/tones.ts', import.meta.url)), 'utf8');
const js = ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText;

const ALL = [697, 770, 852, 941, 1209, 1336, 1477];
const PAIRS: Record<string, [number, number]> = {
  '1': [697, 1209], '2': [697, 1336], '3': [697, 1477],
  '4': [770, 1209], '5': [770, 1336], '6': [770, 1477],
  '7': [852, 1209], '8': [852, 1336], '9': [852, 1477],
  '*': [941, 1209], '0': [941, 1336], '#': [941, 1477],
};

interface Measured {
  energy: Record<number, number>;
  peakMs: number;
  tailMax: number;
  afterMax: number;
}

test('each key sounds its two frequencies only, peaks near 15 ms and fades out by 120 ms', async ({ page }) => {
  await page.setContent('<!doctype html><title>tones</title>');
  await page.addScriptTag({ type: 'module', content: js.replace(/^export /gm, '') + '\nwindow.__scheduleTone = scheduleTone;' });
  await page.waitForFunction(() => typeof (window as unknown as { __scheduleTone?: unknown }).__scheduleTone === 'function');

  const measured = await page.evaluate(async ({ keys, freqs }) => {
    const schedule = (window as unknown as { __scheduleTone: (ctx: BaseAudioContext, d: string, start: number, ms: number) => boolean }).__scheduleTone;
    const rate = 8000;
    const out: Record<string, Measured> = {};
    for (const key of keys) {
      const ctx = new OfflineAudioContext(1, Math.round(rate * 0.16), rate);
      schedule(ctx, key, 0, 120);
      const s = (await ctx.startRendering()).getChannelData(0);
      const n = Math.round(rate * 0.12);
      // Goertzel power of each tone frequency over the 120 ms of the tone.
      const energy: Record<number, number> = {};
      for (const f of freqs) {
        const c = 2 * Math.cos((2 * Math.PI * f) / rate);
        let a = 0;
        let b = 0;
        for (let i = 0; i < n; i++) [a, b] = [s[i] + c * a - b, a];
        energy[f] = a * a + b * b - c * a * b;
      }
      // Loudest 2.5 ms window.
      const win = Math.round(rate * 0.0025);
      let peak = 0;
      let peakAt = 0;
      for (let i = 0; i + win <= n; i += win) {
        let m = 0;
        for (let j = i; j < i + win; j++) m = Math.max(m, Math.abs(s[j]));
        if (m > peak) [peak, peakAt] = [m, i];
      }
      const maxAbs = (from: number, to: number) => {
        let m = 0;
        for (let i = Math.round(rate * from); i < Math.min(s.length, Math.round(rate * to)); i++) m = Math.max(m, Math.abs(s[i]));
        return m;
      };
      out[key] = { energy, peakMs: ((peakAt + win / 2) / rate) * 1000, tailMax: maxAbs(0.117, 0.12), afterMax: maxAbs(0.122, 0.16) };
    }
    return out;
  }, { keys: Object.keys(PAIRS), freqs: ALL });

  for (const [key, [low, high]] of Object.entries(PAIRS)) {
    const m = measured[key];
    const weakest = Math.min(m.energy[low], m.energy[high]);
    for (const f of ALL.filter((f) => f !== low && f !== high)) {
      expect(m.energy[f], `key ${key}: ${f} Hz against its pair`).toBeLessThan(weakest * 0.01);
    }
    expect(m.peakMs, `key ${key}: peak`).toBeGreaterThan(10);
    expect(m.peakMs, `key ${key}: peak`).toBeLessThan(25);
    expect(m.tailMax, `key ${key}: end of the tone`).toBeLessThan(0.005);
    expect(m.afterMax, `key ${key}: after the tone`).toBeLessThan(0.0005);
  }
});
