// Assistant benchmarks, each against a floor in the same run:
//  1. a streamed answer of 2 000 chunks through the client's assistant panel,
//     first byte to last text painted, against appending the same chunks to
//     one text node; and the longest stretch the main thread was busy;
//  2. `compressImage` on a 12-megapixel photo against one decode, one drawing
//     at 1600 px and one encode at 0.82 of the same photo.
// Runs alternate; medians are reported with their ratios and targets.
//
// usage: node bench/assist/bench.mjs   (QM_BENCH_RUNS, QM_BENCH_CHUNKS optional)

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/vue-page.mjs';

const RUNS = Number(process.env.QM_BENCH_RUNS || 7);
const CHUNKS = Number(process.env.QM_BENCH_CHUNKS || 2000);

const site = await servePage(path.dirname(fileURLToPath(import.meta.url)));
const browser = await launchChromium();
const line = (name, ms, base, target) =>
  console.log(`${name}: ${ms.toFixed(1)} ms against ${base.toFixed(1)} ms — ${(ms / base).toFixed(2)}× (target ≤ ${target}×) ${ms / base <= target ? 'met' : 'NOT met'}`);
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 950 } });
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  await page.goto(`${site.url}?chunks=${CHUNKS}`);
  await page.waitForFunction(() => !!window.__bench);

  // 1. Streaming.
  const run = (which) => page.evaluate((w) => window.__bench.stream(w), which);
  for (const which of ['panel', 'floor']) {
    const r = await run(which);
    if (!r.ok) throw new Error(`the ${which} did not show the whole answer`);
  }
  const s = { panel: [], floor: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const which of i % 2 ? ['floor', 'panel'] : ['panel', 'floor']) {
      const r = await run(which);
      if (!r.ok) throw new Error(`the ${which} did not show the whole answer`);
      s[which].push(r);
    }
  }
  const ms = (xs) => median(xs.map((r) => r.ms));
  const longest = (xs) => median(xs.map((r) => r.longest));
  console.log(`streamed answer: ${CHUNKS} chunks, ${RUNS} runs each (medians)`);
  line('first byte to last text painted', ms(s.panel), ms(s.floor), 2);
  line('longest busy stretch', longest(s.panel), longest(s.floor), 2);

  // 2. Compression.
  const c = { client: [], floor: [] };
  const comp = (which) => page.evaluate((w) => window.__bench.compress(w), which);
  await comp('client');
  await comp('floor');
  for (let i = 0; i < RUNS; i++) {
    for (const which of i % 2 ? ['floor', 'client'] : ['client', 'floor']) c[which].push(await comp(which));
  }
  const first = c.client[0];
  console.log(`compressImage: 4000×3000 photo of ${first.inputBytes} bytes → ${first.bytes} bytes (floor ${c.floor[0].bytes}), ${RUNS} runs each (medians)`);
  line('compression', ms(c.client), ms(c.floor), 1.3);
  line('longest busy stretch', longest(c.client), longest(c.floor), 1.5);
} finally {
  await browser.close();
  site.close();
}
