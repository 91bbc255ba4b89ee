// Contact import intake benchmark: choosing a 100 MB CSV of about a million rows
// until the column mapping screen is painted, with the page's heap growth,
// against slicing the same first 2 MiB and splitting it into lines, in the same
// run. Each measurement is made in a freshly loaded page; the two alternate.
//
// usage: node bench/contact-import/intake.mjs   (QM_BENCH_RUNS optional)

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/vue-page.mjs';

const RUNS = Number(process.env.QM_BENCH_RUNS || 7);
const MB = 1024 * 1024;

const site = await servePage(path.dirname(fileURLToPath(import.meta.url)));
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  const cdp = await page.context().newCDPSession(page);
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  const measure = async (which) => {
    await page.goto(site.url);
    await page.waitForFunction(() => !!window.__bench);
    const before = await heap();
    const { ms, bytes, previewed } = await page.evaluate((w) => window.__bench.intake(w), which);
    // Heap growth as the mapping screen stands (after a collection): what choosing the file left behind.
    return { ms, bytes, previewed, growth: (await heap()) - before };
  };
  await measure('import');
  await measure('floor');
  const t = { import: [], floor: [], growth: [], previewed: [] };
  let bytes = 0;
  for (let i = 0; i < RUNS; i++) {
    for (const which of i % 2 ? ['floor', 'import'] : ['import', 'floor']) {
      const m = await measure(which);
      t[which].push(m.ms);
      if (which === 'import') t.growth.push(m.growth), t.previewed.push(m.previewed);
      bytes = m.bytes;
    }
  }
  const [im, f, g] = [median(t.import), median(t.floor), Math.max(...t.growth)];
  console.log(`contact import intake: a ${(bytes / MB).toFixed(1)} MB CSV, ${RUNS} runs each (medians)`);
  console.log(`floor (slice 2 MiB, split into lines): ${f.toFixed(1)} ms`);
  console.log(`file chosen to mapping screen painted: ${im.toFixed(1)} ms — ${(im / f).toFixed(2)}× (target ≤ 1.5×) ${im / f <= 1.5 ? 'met' : 'NOT met'}`);
  console.log(`  of which: file read, previewed and shown with its estimate: ${median(t.previewed).toFixed(1)} ms`);
  console.log(`heap growth (largest of ${RUNS}): ${(g / MB).toFixed(2)} MB (target < 20 MB) ${g < 20 * MB ? 'met' : 'NOT met'}`);
} finally {
  await browser.close();
  site.close();
}
