// Internal chat benchmark: with 300 teammates, 100 topics and 10 000 rows, a
// message frame handed to the socket until the teammate's unread badge and the
// window title show it (painted), against a bare Vue list of the same 400
// entries updating one counter and the title in the same run. Each run loads a
// fresh page and injects FRAMES frames from different teammates; runs of the
// two alternate; medians over all frames are compared. The busy stretch is
// the time from the frame's arrival until the main thread takes its next task
// (the frame's own task with the updates it starts), which also shows stretches
// shorter than the browser's 50 ms long-task threshold.
//
// usage: node bench/internal-chat/bench.mjs   (QM_BENCH_RUNS, QM_BENCH_FRAMES optional)

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/vue-page.mjs';

const RUNS = Number(process.env.QM_BENCH_RUNS || 3);
const FRAMES = Number(process.env.QM_BENCH_FRAMES || 10);

const site = await servePage(path.dirname(fileURLToPath(import.meta.url)));
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1360, height: 900 } });
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  if (process.env.QM_BENCH_DEBUG) page.on('console', (m) => console.error('console:', m.text()));
  const measure = async (mode) => {
    await page.goto(`${site.url}?mode=${mode}`);
    await page.waitForFunction(() => !!window.__bench);
    await page.evaluate(() => window.__bench.ready());
    const out = [];
    for (let k = 0; k < FRAMES; k++) out.push(await page.evaluate((n) => window.__bench.inject(n), k));
    return out;
  };
  await measure('internal');
  await measure('floor');
  const t = { internal: [], floor: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const mode of i % 2 ? ['floor', 'internal'] : ['internal', 'floor']) t[mode].push(...(await measure(mode)));
  }
  const m = (mode, k) => median(t[mode].map((r) => r[k]));
  const max = (mode, k) => Math.max(...t[mode].map((r) => r[k]));
  const line = (label, a, f, target) => {
    const ratio = a / f;
    console.log(`${label}: internal chat ${a.toFixed(1)} ms, floor ${f.toFixed(1)} ms — ${ratio.toFixed(2)}× (target ≤ ${target}×) ${ratio <= target ? 'met' : 'NOT met'}`);
  };
  console.log(`internal chat, 300 teammates, 100 topics, 10 000 rows: ${RUNS} runs × ${FRAMES} frames each (medians)`);
  line('message frame to badge and title painted', m('internal', 'ms'), m('floor', 'ms'), 1.5);
  line('busy stretch per frame (median)', m('internal', 'busy'), m('floor', 'busy'), 2);
  line('longest busy stretch', max('internal', 'busy'), max('floor', 'busy'), 2);
} finally {
  await browser.close();
  site.close();
}
