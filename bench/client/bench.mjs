// Sign-in benchmark: (1) the JavaScript and CSS a browser fetches before the
// sign-in form is interactive, Brotli-compressed, and (2) the time from
// navigation to that form being interactive, against a blank Vite + Vue +
// Quasar page with one button measured in the same run.
//
// usage: node bench.mjs <client dist> <simulator origin serving it> <floor dist> <floor port>

import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const { chromium } = createRequire(path.join(root, 'client/package.json'))('playwright');

const [CLIENT_DIST, SIM, FLOOR_DIST, FLOOR_PORT] = process.argv.slice(2);
const RUNS = Number(process.env.QM_BENCH_RUNS || 15);
const SIZE_TARGET_KB = 250;
const TIME_TARGET = 1.3;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

// ---- the floor page's server (plain files, like the simulator serves the client) ---------------
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' };
const floorServer = http.createServer((req, res) => {
  const p = new URL(req.url, 'http://x').pathname;
  const file = path.join(FLOOR_DIST, p === '/' ? 'index.html' : path.normalize(p));
  if (!file.startsWith(FLOOR_DIST) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return void res.writeHead(404).end();
  res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'cache-control': 'no-cache' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => floorServer.listen(Number(FLOOR_PORT), '127.0.0.1', r));

const PAGES = {
  signin: { url: `${SIM}/#/signin`, dist: CLIENT_DIST, ready: '[data-testid="signin-email"] input' },
  floor: { url: `http://127.0.0.1:${FLOOR_PORT}/`, dist: FLOOR_DIST, ready: '[data-floor="ready"]' },
};

// Ready = the element exists (mounted, handlers bound) and the next frame has painted it.
const instrument = (selector) => {
  window.__ready = null;
  const check = () => {
    if (window.__ready === null && document.querySelector(selector)) {
      window.__ready = -1;
      requestAnimationFrame(() => (window.__ready = performance.now()));
    }
  };
  new MutationObserver(check).observe(document, { childList: true, subtree: true });
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});

/** One cold load: the time to ready and the scripts and style sheets fetched before it. */
async function load(name) {
  const spec = PAGES[name];
  const context = await browser.newContext();
  const page = await context.newPage();
  const fetched = new Set();
  let readyAt = Infinity;
  page.on('request', (r) => {
    if (['script', 'stylesheet'].includes(r.resourceType()) && Date.now() < readyAt) fetched.add(new URL(r.url()).pathname);
  });
  await page.addInitScript(instrument, spec.ready);
  await page.goto(spec.url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__ready > 0, null, { timeout: 30_000 });
  readyAt = Date.now();
  const ms = await page.evaluate(() => window.__ready);
  await context.close();
  return { ms, files: [...fetched] };
}

function sizes(dist, files) {
  let raw = 0;
  let br = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(dist, f));
    raw += bytes.length;
    br += zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { raw, br };
}

try {
  // One warm-up each (disk cache, first compilation of the browser itself).
  await load('signin');
  await load('floor');
  const times = { signin: [], floor: [] };
  let files = { signin: [], floor: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const name of i % 2 ? ['floor', 'signin'] : ['signin', 'floor']) {
      const r = await load(name);
      times[name].push(r.ms);
      files[name] = r.files;
    }
  }
  const s = sizes(CLIENT_DIST, files.signin);
  const f = sizes(FLOOR_DIST, files.floor);
  const ts = median(times.signin);
  const tf = median(times.floor);
  console.log(`sign-in page: ${files.signin.length} scripts and style sheets before the form is interactive`);
  for (const file of files.signin.sort()) console.log(`  ${file}`);
  console.log(`size (brotli): sign-in ${kb(s.br)} (raw ${kb(s.raw)}), floor ${kb(f.br)} (raw ${kb(f.raw)}); target ≤ ${SIZE_TARGET_KB} KB -> ${s.br / 1024 <= SIZE_TARGET_KB ? 'met' : 'NOT met'}`);
  console.log(
    `time to interactive (median of ${RUNS}): sign-in ${ts.toFixed(1)} ms, floor ${tf.toFixed(1)} ms, ratio ${(ts / tf).toFixed(2)}; target ≤ ${TIME_TARGET} -> ${ts / tf <= TIME_TARGET ? 'met' : 'NOT met'}`,
  );
} finally {
  await browser.close();
  floorServer.close();
}
