// Journal benchmark: opening a contact journal of 1 000 Markdown notes (oldest
// first, scrolled to the newest) until the newest note is painted, and a search
// keystroke until the filtered list is painted, each against a bare Vue list of
// the same notes as plain text in the same run. Every opening is measured in a
// freshly loaded page; the two alternate and medians are reported with their
// ratios and targets.
//
// usage: node bench/journal/bench.mjs   (QM_BENCH_RUNS optional)

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/vue-page.mjs';

const RUNS = Number(process.env.QM_BENCH_RUNS || 9);

const site = await servePage(path.dirname(fileURLToPath(import.meta.url)));
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 900, height: 900 } });
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  const measure = async (which) => {
    await page.goto(site.url);
    await page.waitForFunction(() => !!window.__bench);
    const opened = await page.evaluate((w) => window.__bench.open(w), which);
    const keystroke = await page.evaluate((w) => window.__bench.search(w, 'order 10999'), which);
    return { ...opened, keystroke };
  };
  await measure('journal');
  await measure('floor');
  const t = { journal: [], floor: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const which of i % 2 ? ['floor', 'journal'] : ['journal', 'floor']) t[which].push(await measure(which));
  }
  const m = (which, k) => median(t[which].map((r) => r[k]));
  const line = (label, j, f, target) => {
    const ratio = j / f;
    console.log(`${label}: journal ${j.toFixed(1)} ms, floor ${f.toFixed(1)} ms — ${ratio.toFixed(2)}× (target ≤ ${target}×) ${ratio <= target ? 'met' : 'NOT met'}`);
  };
  console.log(`journal of 1 000 notes: ${RUNS} runs each (medians)`);
  line('opening to the newest note painted', m('journal', 'ms'), m('floor', 'ms'), 1.5);
  line('longest task while opening', m('journal', 'longest') || 0, Math.max(m('floor', 'longest'), 50), 2);
  line('search keystroke to repaint', m('journal', 'keystroke'), m('floor', 'keystroke'), 1.5);
} finally {
  await browser.close();
  site.close();
}
