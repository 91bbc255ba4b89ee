// Dial pad benchmark: the pad's first opening (its code loaded on demand, as the
// layout loads it) until the number field has the focus, against a bare Quasar
// dialog with the same twelve keys loaded the same way, in the same run. Every
// measurement is made in a freshly loaded page; the two alternate and medians
// are reported with their ratio and target.
//
// usage: node bench/dialer/bench.mjs   (QM_BENCH_RUNS optional)

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/vue-page.mjs';

const RUNS = Number(process.env.QM_BENCH_RUNS || 15);

const site = await servePage(path.dirname(fileURLToPath(import.meta.url)));
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  // No platform answers here: the pad's voice-token request is refused, as it is offline; the pad still opens.
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  const url = site.url;
  const measure = async (which) => {
    // A fresh page each time: the dialog's code is fetched and compiled on the first open, as in the client.
    await page.goto(url);
    await page.waitForFunction(() => !!window.__bench);
    return page.evaluate((w) => window.__bench.open(w), which);
  };
  await measure('pad');
  await measure('floor');
  const t = { pad: [], floor: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const which of i % 2 ? ['floor', 'pad'] : ['pad', 'floor']) t[which].push(await measure(which));
  }
  const [p, f] = [median(t.pad), median(t.floor)];
  console.log(`dial pad first opening: ${RUNS} runs each (medians)`);
  console.log(`floor (bare dialog, twelve keys): ${f.toFixed(1)} ms`);
  console.log(`dial pad: ${p.toFixed(1)} ms — ${(p / f).toFixed(2)}× (target ≤ 1.5×) ${p / f <= 1.5 ? 'met' : 'NOT met'}`);
} finally {
  await browser.close();
  site.close();
}
