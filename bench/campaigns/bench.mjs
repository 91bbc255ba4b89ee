// Campaign time-zone benchmark: the audience breakdown over 50 000 contacts
// against a floor in the same run (a plain loop reducing the same phones to
// digits and looking their area codes up in a Map), and the time-zone dialog's
// recomputation after an input change against the breakdown alone. Runs
// alternate; medians are reported with their ratios and targets.
//
// usage: node bench/campaigns/bench.mjs   (QM_BENCH_CONTACTS, QM_BENCH_RUNS optional)

import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const { chromium } = createRequire(path.join(root, 'client/package.json'))('playwright');

const COUNT = Number(process.env.QM_BENCH_CONTACTS || 50_000);
const RUNS = Number(process.env.QM_BENCH_RUNS || 15);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// ---- build the page with the client's Vue and Quasar plugins (packages reached through a link) ----
const link = path.join(here, 'node_modules');
if (!fs.existsSync(link)) fs.symlinkSync(path.join(root, 'client/node_modules'), link, 'dir');
const dist = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-bench-campaigns-'));
try {
  const { build } = await import('vite');
  const { default: vue } = await import('@vitejs/plugin-vue');
  const { quasar, transformAssetUrls } = await import('@quasar/vite-plugin');
  await build({
    root: path.join(here, 'page'),
    configFile: false,
    base: './',
    logLevel: 'error',
    define: {
      __QUILLMERE_LIVE_ORIGIN__: JSON.stringify('http://127.0.0.1:9'),
      __QUILLMERE_AUTH_SALT__: JSON.stringify('QUILLMERE'),
      __QUILLMERE_ASSET_SCHEME__: JSON.stringify('quillmere'),
      __QUILLMERE_ASSET_HOST__: JSON.stringify('bundle.localhost'),
    },
    plugins: [vue({ template: { transformAssetUrls } }), quasar({ sassVariables: false })],
    build: { outDir: dist, emptyOutDir: true, target: 'es2022' },
  });
} finally {
  fs.rmSync(link, { force: true });
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' };
const server = http.createServer((req, res) => {
  const p = new URL(req.url, 'http://x').pathname;
  const file = path.join(dist, p === '/' ? 'index.html' : path.normalize(p).replace(/^[/\\]+/, ''));
  if (!file.startsWith(dist) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return void res.writeHead(404).end();
  res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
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
  server.close();
  fs.rmSync(dist, { recursive: true, force: true });
}
