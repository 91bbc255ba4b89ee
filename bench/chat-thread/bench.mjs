// Conversation-thread benchmark: opening a conversation of 5 000 messages —
// the time from the open request to the newest message painted in view, and
// the smoothness of scrolling up through the thread — for the client's thread
// (its store, virtual list and message rows) against a bare Vue list of the
// same messages fetched the same way, measured in the same run.
//
// usage: node bench.mjs <built pages folder> <port>

import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const { chromium } = createRequire(path.join(root, 'client/package.json'))('playwright');
const sim = createRequire(path.join(root, 'platform-sim/package.json'));
const { loadState } = sim('./lib/state.js');
const { threadMessages } = sim('./lib/thread-samples.js');

const [PAGES, PORT] = [process.argv[2], Number(process.argv[3])];
const COUNT = Number(process.env.QM_BENCH_MESSAGES || 5000);
const RUNS = Number(process.env.QM_BENCH_RUNS || 5);
const SCROLL_FRAMES = Number(process.env.QM_BENCH_SCROLL_FRAMES || 240);
const SCROLL_STEP = 60; // pixels per frame, a brisk scroll (3 600 px/s at 60 Hz)
const TARGET = 1.5;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

// ---- the messages: the simulator's long-thread generator, one file for both pages -------------
const state = loadState();
const agent = state.users.find((u) => u.email === 'agent@demo.quillmere.test').id;
const theo = state.users.find((u) => u.email === 'theo@demo.quillmere.test').id;
const messages = threadMessages(COUNT, { conversationId: 'bench-thread', orgId: state.org.id, agentId: agent, teammateId: theo });
// Every text made unique, so that nothing cached per text serves a repeat.
messages.forEach((m, k) => {
  if (m.b) m.b = `${m.b} (${k})`;
});
const body = JSON.stringify({ ok: true, result: messages });
const lastId = messages[messages.length - 1].id;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff', '.svg': 'image/svg+xml' };
const server = http.createServer((req, res) => {
  const p = new URL(req.url, 'http://x').pathname;
  if (p === '/messages.json') return void res.writeHead(200, { 'content-type': 'application/json', 'cache-control': 'no-store' }).end(body);
  const file = path.join(PAGES, path.normalize(p));
  if (!file.startsWith(PAGES) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return void res.writeHead(404).end();
  res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(PORT, '127.0.0.1', r));
const base = `http://127.0.0.1:${PORT}`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});

/** Opens the conversation; resolves to ms from the request to the frame that paints the newest message in view. */
function openAndWait(id) {
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const inView = () => {
      const el = document.querySelector(`[data-message-id="${id}"]`);
      if (!el) return false;
      const r = el.getBoundingClientRect();
      return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight + 1;
    };
    const poll = () => {
      if (inView()) requestAnimationFrame((t) => resolve(t - t0));
      else if (performance.now() - t0 > 30_000) reject(new Error('the newest message never showed'));
      else requestAnimationFrame(poll);
    };
    window.__open().catch(reject);
    requestAnimationFrame(poll);
  });
}

/** Scrolls up SCROLL_FRAMES frames (or to the top); resolves to the frame intervals in ms. */
function scrollUp([frames, step]) {
  return new Promise((resolve) => {
    const el = window.__scroller();
    const gaps = [];
    let last = 0;
    let n = 0;
    const tick = (t) => {
      if (last) gaps.push(t - last);
      last = t;
      el.scrollTop = Math.max(0, el.scrollTop - step);
      if (++n < frames && el.scrollTop > 0) requestAnimationFrame(tick);
      else resolve(gaps);
    };
    requestAnimationFrame(tick);
  });
}

async function run(name) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${base}/${name === 'thread' ? 'index' : name}.html`);
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  await page.evaluate(([org, user]) => Object.assign(window, { __org: org, __user: user }), [state.org.id, agent]);
  const open = await page.evaluate(openAndWait, lastId);
  await page.waitForTimeout(400);
  const gaps = await page.evaluate(scrollUp, [SCROLL_FRAMES, SCROLL_STEP]);
  const rendered = await page.evaluate(() => document.querySelectorAll('[data-message-id]').length);
  await context.close();
  if (errors.length) throw new Error(`${name}: ${errors.join('; ')}`);
  return { open, p95: quantile(gaps, 0.95), jank: gaps.filter((g) => g > 25).length / Math.max(1, gaps.length), rendered };
}

const results = { thread: [], floor: [] };
await run('thread'); // warm the browser's caches for both pages alike
await run('floor');
for (let k = 0; k < RUNS; k++) {
  for (const name of k % 2 ? ['floor', 'thread'] : ['thread', 'floor']) results[name].push(await run(name));
}
await browser.close();
server.close();

const summary = (name) => {
  const r = results[name];
  return {
    open: median(r.map((x) => x.open)),
    p95: median(r.map((x) => x.p95)),
    jank: median(r.map((x) => x.jank)),
    rendered: median(r.map((x) => x.rendered)),
  };
};
const t = summary('thread');
const f = summary('floor');
const openRatio = t.open / f.open;
const scrollRatio = t.p95 / f.p95;
console.log(`chat-thread: opening a conversation of ${COUNT} messages (${RUNS} runs each, medians)`);
console.log(`  newest message painted   thread ${t.open.toFixed(1)} ms   floor ${f.open.toFixed(1)} ms   ratio ${openRatio.toFixed(2)} (target <= ${TARGET})`);
console.log(`  scrolling, p95 frame     thread ${t.p95.toFixed(1)} ms   floor ${f.p95.toFixed(1)} ms   ratio ${scrollRatio.toFixed(2)} (target <= ${TARGET})`);
console.log(`  frames over 25 ms        thread ${(t.jank * 100).toFixed(1)} %   floor ${(f.jank * 100).toFixed(1)} %`);
console.log(`  message elements in page thread ${t.rendered}   floor ${f.rendered}`);
console.log(`  ${openRatio <= TARGET && scrollRatio <= TARGET ? 'within' : 'OVER'} target`);
