// Dial pad benchmark: the pad's first opening (its code loaded on demand, as the
// layout loads it) until the number field has the focus, against a bare Quasar
// dialog with the same twelve keys loaded the same way, in the same run. Every
// measurement is made in a freshly loaded page; the two alternate and medians
// are reported with their ratio and target.
//
// usage: node bench/dialer/bench.mjs   (QM_BENCH_RUNS optional)

import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const { chromium } = createRequire(path.join(root, 'client/package.json'))('playwright');

const RUNS = Number(process.env.QM_BENCH_RUNS || 15);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// ---- build the page with the client's Vue and Quasar plugins (packages reached through a link) ----
const link = path.join(here, 'node_modules');
if (!fs.existsSync(link)) fs.symlinkSync(path.join(root, 'client/node_modules'), link, 'dir');
const dist = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-bench-dialer-'));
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
      __QUILLMERE_FAKE_CARRIER__: JSON.stringify(false),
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
  // No platform answers here: the pad's voice-token request is refused, as it is offline; the pad still opens.
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  const url = `http://127.0.0.1:${server.address().port}/`;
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
  server.close();
  fs.rmSync(dist, { recursive: true, force: true });
}
