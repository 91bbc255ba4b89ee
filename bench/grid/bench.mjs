// Grid benchmark: the client's GridPage fed 50 000 rows directly, against a
// floor in the same run (a bare QVirtualScroll table of the same rows,
// searched and sorted with plain array methods). For each page it measures
// (1) the rows handed over → first rows painted, (2) one search keystroke →
// the result painted, (3) a header click → the sorted rows painted, (4) frame
// times while scrolling, and the longest task from the hand-over on.
// Runs alternate between the two pages.
//
// usage: node bench/grid/bench.mjs   (QM_BENCH_ROWS, QM_BENCH_RUNS optional)

import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const clientRequire = createRequire(path.join(root, 'client/package.json'));
const { chromium } = clientRequire('playwright');

const COUNT = Number(process.env.QM_BENCH_ROWS || 50_000);
const RUNS = Number(process.env.QM_BENCH_RUNS || 3);
const SCROLL_FRAMES = 150;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(p * s.length) - 1)] : NaN;
};

// ---- build the page (the client's own plugins; its packages reached through a link) ------------
const link = path.join(here, 'node_modules');
if (!fs.existsSync(link)) fs.symlinkSync(path.join(root, 'client/node_modules'), link, 'dir');
const dist = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-bench-grid-'));
try {
  const { buildPage } = await import('./build-page.mjs');
  await buildPage(path.join(here, 'page'), dist);
} finally {
  fs.rmSync(link, { force: true });
}

// ---- serve it on a free loopback port ----------------------------------------------------------
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' };
const server = http.createServer((req, res) => {
  const p = new URL(req.url, 'http://x').pathname;
  const file = path.join(dist, p === '/' ? 'index.html' : path.normalize(p).replace(/^[/\\]+/, ''));
  if (!file.startsWith(dist) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return void res.writeHead(404).end();
  res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const origin = `http://127.0.0.1:${server.address().port}/`;

// ---- in-page measuring -------------------------------------------------------------------------
// An action's time runs until the page shows its result and the next frame
// has been painted (a task queued from that frame's animation callback).
const measureInPage = async ([step, arg]) => {
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const until = (done) =>
    new Promise((resolve) => {
      if (done()) return resolve();
      const mo = new MutationObserver(() => {
        if (done()) {
          mo.disconnect();
          resolve();
        }
      });
      mo.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
  const firstRow = () => document.querySelector('[data-testid="grid-row"]');
  const total = () => document.querySelector('[data-testid="grid-total"]')?.textContent ?? '';
  const b = window.__bench;
  if (step === 'observe') {
    b.longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) b.longest = Math.max(b.longest, e.duration);
    }).observe({ type: 'longtask' });
    return 0;
  }
  const t0 = performance.now();
  if (step === 'feed') {
    b.feed();
    await until(() => !!firstRow());
  } else if (step === 'search') {
    const before = total();
    const input = document.querySelector('[data-testid="grid-search"]');
    input.value = arg;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await until(() => total() !== before);
  } else if (step === 'sort') {
    const before = firstRow().textContent;
    document.querySelector(`[data-testid="grid-sort-${arg}"]`).click();
    await until(() => firstRow() && firstRow().textContent !== before);
  } else if (step === 'scroll') {
    const el = document.querySelector('.q-virtual-scroll');
    const frames = [];
    let last = await new Promise((r) => requestAnimationFrame(r));
    for (let i = 0; i < arg; i++) {
      el.scrollTop += 480;
      const now = await new Promise((r) => requestAnimationFrame(r));
      frames.push(now - last);
      last = now;
    }
    return frames;
  }
  await painted();
  return performance.now() - t0;
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
const results = { grid: [], floor: [] };
try {
  for (let run = 0; run < RUNS; run++) {
    for (const mode of run % 2 ? ['floor', 'grid'] : ['grid', 'floor']) {
      const page = await browser.newPage({ viewport: { width: 1360, height: 860 } });
      await page.goto(`${origin}?mode=${mode}`);
      await page.waitForFunction(() => !!window.__bench);
      await page.evaluate((n) => window.__bench.prepare(n), COUNT);
      await page.evaluate(measureInPage, ['observe']);
      // QM_BENCH_PROFILE=<file>: a CPU profile of the grid's first hand-over, for finding where time goes.
      const profile = process.env.QM_BENCH_PROFILE && mode === 'grid' && run === 0 ? await page.context().newCDPSession(page) : null;
      if (profile) await profile.send('Profiler.enable').then(() => profile.send('Profiler.start'));
      const first = await page.evaluate(measureInPage, ['feed']);
      if (profile) fs.writeFileSync(process.env.QM_BENCH_PROFILE, JSON.stringify((await profile.send('Profiler.stop')).profile));
      const search = await page.evaluate(measureInPage, ['search', 'lagos']);
      await page.evaluate(measureInPage, ['search', '']);
      const sort = await page.evaluate(measureInPage, ['sort', 'n']);
      const frames = await page.evaluate(measureInPage, ['scroll', SCROLL_FRAMES]);
      const longest = await page.evaluate(() => window.__bench.longest);
      const rows = await page.locator('[data-testid="grid-row"]').count();
      results[mode].push({ first, search, sort, frame: median(frames), p95: percentile(frames, 0.95), longest, rows });
      await page.close();
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dist, { recursive: true, force: true });
}

const figure = (mode, key) => median(results[mode].map((r) => r[key]));
const lines = [
  ['first rows painted', 'first', 1.5],
  ['search keystroke painted', 'search', 2],
  ['sort click painted', 'sort', 2],
  ['median scrolling frame', 'frame', 1.2],
  ['p95 scrolling frame', 'p95', null],
  ['longest task', 'longest', 1.5],
];
console.log(`bench/grid: ${COUNT} rows, ${RUNS} runs of each page (medians); load average ${os.loadavg()[0].toFixed(1)}`);
for (const [label, key, target] of lines) {
  const g = figure('grid', key);
  const f = figure('floor', key);
  const ratio = g / f;
  const verdict = target === null ? '' : ratio <= target ? `  (target ${target}x: met)` : `  (target ${target}x: NOT met)`;
  console.log(`  ${label.padEnd(26)} grid ${g.toFixed(1).padStart(7)} ms   floor ${f.toFixed(1).padStart(7)} ms   ${ratio.toFixed(2)}x${verdict}`);
}
console.log(`  rows in the document: grid ${figure('grid', 'rows')}, floor ${figure('floor', 'rows')}`);
