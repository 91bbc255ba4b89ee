// Campaign time-zone benchmark: the audience breakdown over 50 000 contacts
// against a floor in the same run (a plain loop reducing the same phones to
// digits and looking their area codes up in a Map), and the time-zone dialog's
// recomputation after an input change against the breakdown alone. Runs
// alternate; medians are reported with their ratios and targets.
//
// usage: node bench/campaigns/bench.mjs   (QM_BENCH_CONTACTS, QM_BENCH_RUNS optional)

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/vue-page.mjs';

const COUNT = Number(process.env.QM_BENCH_CONTACTS || 50_000);
const RUNS = Number(process.env.QM_BENCH_RUNS || 15);

const site = await servePage(path.dirname(fileURLToPath(import.meta.url)));
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => !!window.__bench);
  await page.evaluate((n) => window.__bench.prepare(n), COUNT);
  // One warm-up of each, then alternating runs.
  await page.evaluate(() => [window.__bench.breakdown(), window.__bench.floor(), window.__bench.dialog()]);
  const t = { breakdown: [], floor: [], dialog: [], redraw: [] };
  // The order turns each run, so that no figure always follows the same one (and its garbage).
  const order = ['floor', 'breakdown', 'dialog'];
  for (let i = 0; i < RUNS; i++) {
    for (let k = 0; k < order.length; k++) {
      const name = order[(i + k) % order.length];
      t[name].push(await page.evaluate((n) => window.__bench[n](), name));
    }
    t.redraw.push(await page.evaluate(() => window.__bench.redraw()));
  }
  const [b, f, d] = [median(t.breakdown), median(t.floor), median(t.dialog)];
  const line = (name, ms, base, target) =>
    console.log(`${name}: ${ms.toFixed(1)} ms — ${(ms / base).toFixed(2)}× (target ≤ ${target}×) ${ms / base <= target ? 'met' : 'NOT met'}`);
  console.log(`campaign audience: ${COUNT} contacts, ${RUNS} runs each (medians)`);
  console.log(`floor (digits + Map lookup): ${f.toFixed(1)} ms`);
  line('breakdown against the floor', b, f, 2);
  line('dialog recomputation against the breakdown', d, b, 1.5);
  console.log(`dialog redrawn without recomputation (its drawing alone): ${median(t.redraw).toFixed(1)} ms`);
} finally {
  await browser.close();
  site.close();
}
