// Chat-list benchmark: 10 000 conversations in the simulator and in the local
// store. Measures (1) navigation to the first rows painted from the local
// store and (2) an injected realtime frame to the row's update on screen,
// each against a bare Vue list of the same rows measured in the same run, and
// the long tasks (over 50 ms) of both phases.
//
// usage: node bench.mjs <simulator origin> <floor port>
// Optional: QM_BENCH_PROFILE=<file> (CPU profile of a load), QM_BENCH_PROFILE_UPDATES=<file>
// (CPU profile of the update phase), QM_BENCH_TRACE_UPDATES=<file> (a timeline trace of it).

import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const { chromium } = createRequire(path.join(root, 'client/package.json'))('playwright');

const SIM = process.argv[2];
const FLOOR_PORT = Number(process.argv[3]);
const COUNT = Number(process.env.QM_BENCH_ROWS || 10_000);
const LOAD_RUNS = Number(process.env.QM_BENCH_RUNS || 5);
const UPDATES = Number(process.env.QM_BENCH_UPDATES || 60);
const ADMIN = { email: 'admin@demo.quillmere.test', password: 'demo-admin-1' };

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(p * s.length) - 1)] : NaN;
};
const fmt = (ms) => `${ms.toFixed(1)} ms`;

async function control(p, body) {
  const res = await fetch(SIM + p, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body ?? {}) });
  if (!res.ok) throw new Error(`${p}: ${res.status} ${await res.text()}`);
  return res.json();
}

// ---- the floor page's server ------------------------------------------------------------------
const FILES = {
  '/': [path.join(here, 'floor.html'), 'text/html'],
  '/vue.esm-browser.prod.js': [path.join(root, 'client/node_modules/vue/dist/vue.esm-browser.prod.js'), 'text/javascript'],
};
const floorServer = http.createServer((req, res) => {
  const file = FILES[new URL(req.url, 'http://x').pathname];
  if (!file) return void res.writeHead(404).end();
  res.writeHead(200, { 'content-type': file[1], 'cache-control': 'no-store' });
  fs.createReadStream(file[0]).pipe(res);
});
await new Promise((r) => floorServer.listen(FLOOR_PORT, '127.0.0.1', r));
const FLOOR = `http://127.0.0.1:${FLOOR_PORT}/`;

// ---- in-page instrumentation (both pages) ------------------------------------------------------
// First rows: the first row element in the document, then the next animation
// frame (the frame that paints it). Updates: from the frame's arrival (socket
// message event, or the call on the floor page) to the first row showing the
// new text, then to the next frame. Long tasks are collected throughout.
// The observer runs on every change of the page, so its checks are kept to
// live element collections (no document queries) until an update is awaited.
const instrument = (rowClass) => {
  const bench = (window.__bench = { first: null, expect: null, longtasks: [] });
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) bench.longtasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    /* no long task timing in this engine */
  }
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (ev) => {
        const want = bench.expect;
        if (want && want.since === null && typeof ev.data === 'string' && ev.data.includes(want.text)) want.since = performance.now();
      });
    }
  };
  const settle = (target, key) => {
    target[key] = performance.now();
    requestAnimationFrame(() => (target[key + 'Frame'] = performance.now()));
  };
  const rows = document.getElementsByClassName(rowClass);
  const pageFrame = document.getElementsByClassName('chat-page');
  new MutationObserver(() => {
    // Milestones on the way (the app's page frame), for the breakdown.
    if (bench.frame === undefined && pageFrame.length) bench.frame = performance.now();
    if (bench.first === null && rows.length) {
      bench.first = {};
      settle(bench.first, 'dom');
    }
    const want = bench.expect;
    if (want && want.since !== null && want.dom === null) {
      const preview = document.querySelector(`[data-id="${want.id}"] [data-testid="row-preview"]`);
      if (preview && preview.textContent.trim() === want.text) settle(want, 'dom');
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
const viewport = { width: 1360, height: 860 };

try {
  // ---- set-up: rows in the simulator, a signed-in app context, the same rows on both pages' devices
  await control('/__sim/reset');
  await control('/__sim/seed-bulk', { count: COUNT });
  const app = await browser.newContext({ viewport });
  await app.addInitScript(instrument, 'conv-row');
  const setup = await app.newPage();
  await setup.goto(SIM + '/#/signin');
  await setup.getByTestId('signin-email').locator('input').fill(ADMIN.email);
  await setup.getByTestId('signin-password').locator('input').fill(ADMIN.password);
  await setup.getByTestId('signin-submit').click();
  await setup.waitForSelector('.conv-row');
  const rows = await setup.evaluate(async () => {
    const out = [];
    for (let p = 1; ; p++) {
      const r = await fetch(`/proc2/chat?a=listchat&lf=50&l=100&p=${p}&ds=1`, { headers: { Accept: 'application/json' } });
      const page = (await r.json()).result;
      out.push(...page);
      if (page.length < (p === 1 ? 50 : 100)) return out;
    }
  });
  const org = await setup.evaluate(() => localStorage.getItem('quillmere_active_uos'));
  const stamp = Date.now();
  const records = rows.map((r, k) => ({ ...r, orgId: org, updatedAt: stamp - k }));
  const fill = ([name, version, store, index, list]) =>
    new Promise((resolve, reject) => {
      const open = indexedDB.open(name, version);
      open.onupgradeneeded = () => open.result.createObjectStore(store, { keyPath: 'id' }).createIndex(index, index);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction(store, 'readwrite');
        for (const r of list) tx.objectStore(store).put(r);
        tx.oncomplete = () => (open.result.close(), resolve(list.length));
        tx.onerror = () => reject(tx.error);
      };
    });
  await setup.evaluate(fill, ['QuillmereClientDB', 2, 'chats', 'orgId', records]);
  await setup.close();

  const floor = await browser.newContext({ viewport });
  await floor.addInitScript(instrument, 'row');
  const floorSetup = await floor.newPage();
  await floorSetup.goto(FLOOR);
  await floorSetup.evaluate(fill, ['FloorDB', 1, 'rows', 'updatedAt', records]);
  await floorSetup.close();

  console.log(`bench/chat-list: ${rows.length} open conversations in the simulator and on the device; ${LOAD_RUNS} loads and ${UPDATES} updates each`);

  // ---- (1) navigation to the first rows painted -------------------------------------------------
  const firstPaint = async (context, url, shown) => {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.__bench.first?.domFrame !== undefined, null, { timeout: 60_000 });
    const out = await page.evaluate(() => ({ ...window.__bench.first, frame: window.__bench.frame, longtasks: window.__bench.longtasks }));
    const count = await page.evaluate(shown);
    await page.close();
    return { ...out, count };
  };
  if (process.env.QM_BENCH_PROFILE) {
    const page = await app.newPage();
    const cdp = await app.newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
    await page.goto(SIM + '/#/chat');
    await page.waitForFunction(() => window.__bench.first?.domFrame !== undefined, null, { timeout: 60_000 });
    await page.waitForTimeout(1500);
    const { profile } = await cdp.send('Profiler.stop');
    fs.writeFileSync(process.env.QM_BENCH_PROFILE, JSON.stringify(profile));
    await page.close();
  }
  const appLoads = [];
  const floorLoads = [];
  for (let k = 0; k < LOAD_RUNS; k++) {
    appLoads.push(await firstPaint(app, SIM + '/#/chat', () => Number(document.querySelector('[data-testid="conversation-list"]')?.dataset.count)));
    floorLoads.push(await firstPaint(floor, FLOOR, () => document.querySelectorAll('.row').length));
  }
  const appFirst = median(appLoads.map((l) => l.domFrame));
  const floorFirst = median(floorLoads.map((l) => l.domFrame));
  const maxTask = (loads) => Math.max(0, ...loads.flatMap((l) => l.longtasks.map((t) => t.duration)));
  console.log(`first rows painted: app ${fmt(appFirst)} (rows in the list ${appLoads[0].count}), floor ${fmt(floorFirst)} (rows ${floorLoads[0].count});` +
    ` ratio ${(appFirst / floorFirst).toFixed(2)} (target <= 1.5)`);
  console.log(`  of which the app's boot until the chat page exists: ${fmt(median(appLoads.map((l) => l.frame)))}; from there to the first rows painted: ${fmt(median(appLoads.map((l) => l.domFrame - l.frame)))}`);
  console.log(`  longest task while loading: app ${fmt(maxTask(appLoads))}, floor ${fmt(maxTask(floorLoads))}`);

  // ---- (2) injected frame to the row's update ---------------------------------------------------
  const appPage = await app.newPage();
  await appPage.goto(SIM + '/#/chat');
  await appPage.waitForSelector('.conv-row');
  // Page 1 replaces the rows from the device; scroll until every page is loaded.
  const listed = () => appPage.evaluate(() => Number(document.querySelector('[data-testid="conversation-list"]').dataset.count));
  for (let stale = 0; stale < 3; ) {
    const before = await listed();
    await appPage.evaluate(() => {
      const el = document.querySelector('.chat-scroll__items');
      el.scrollTop = el.scrollHeight;
    });
    await appPage.waitForFunction((n) => Number(document.querySelector('[data-testid="conversation-list"]').dataset.count) > n, before, { timeout: 3000 }).then(
      () => (stale = 0),
      () => stale++,
    );
  }
  await appPage.evaluate(() => document.querySelector('.chat-scroll__items').scrollTo(0, 0));
  await appPage.waitForTimeout(1000);
  const loaded = await listed();
  const floorPage = await floor.newPage();
  await floorPage.goto(FLOOR);
  await floorPage.waitForFunction((n) => document.querySelectorAll('.row').length >= n, rows.length, { timeout: 60_000 });

  let updateProfiler = null;
  if (process.env.QM_BENCH_PROFILE_UPDATES) {
    updateProfiler = await app.newCDPSession(appPage);
    await updateProfiler.send('Profiler.enable');
    await updateProfiler.send('Profiler.setSamplingInterval', { interval: 200 });
    await updateProfiler.send('Profiler.start');
  }
  if (process.env.QM_BENCH_TRACE_UPDATES) {
    await browser.startTracing(appPage, {
      path: process.env.QM_BENCH_TRACE_UPDATES,
      categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink.user_timing'],
    });
  }
  const startOf = (page) => page.evaluate(() => performance.now());
  const appPhase = await startOf(appPage);
  const floorPhase = await startOf(floorPage);
  const appUpdates = [];
  const floorUpdates = [];
  const done = () => window.__bench.expect?.domFrame !== undefined;
  for (let k = 0; k < UPDATES; k++) {
    const target = rows[(k * 7919) % rows.length];
    const text = `bench update ${k} for ${target.id.slice(-6)}`;
    await appPage.evaluate(([t, id]) => (window.__bench.expect = { text: t, id, since: null, dom: null }), [text, target.id]);
    await control('/__sim/inbound', { conversation: target.id, text });
    await appPage.waitForFunction(done, null, { timeout: 30_000 });
    appUpdates.push(await appPage.evaluate(() => window.__bench.expect));

    await floorPage.evaluate(
      ([t, id]) => {
        window.__bench.expect = { text: t, id, since: performance.now(), dom: null };
        window.applyFrame({ c: id, b: t, d: Math.floor(Date.now() / 1000) });
      },
      [text, target.id],
    );
    await floorPage.waitForFunction(done, null, { timeout: 30_000 });
    floorUpdates.push(await floorPage.evaluate(() => window.__bench.expect));
  }
  if (process.env.QM_BENCH_TRACE_UPDATES) await browser.stopTracing();
  if (updateProfiler) {
    const { profile } = await updateProfiler.send('Profiler.stop');
    fs.writeFileSync(process.env.QM_BENCH_PROFILE_UPDATES, JSON.stringify(profile));
  }
  const tasksSince = (page, t0) => page.evaluate((t) => window.__bench.longtasks.filter((e) => e.start >= t), t0);
  const appTasks = await tasksSince(appPage, appPhase);
  const floorTasks = await tasksSince(floorPage, floorPhase);
  const dom = (us) => median(us.map((u) => u.dom - u.since));
  const frame = (us) => median(us.map((u) => u.domFrame - u.since));
  console.log(`frame to row updated (rows loaded in the app list: ${loaded}): app ${fmt(dom(appUpdates))} in the DOM, ${fmt(frame(appUpdates))} to the next frame;` +
    ` floor ${fmt(dom(floorUpdates))} / ${fmt(frame(floorUpdates))}; ratio ${(dom(appUpdates) / dom(floorUpdates)).toFixed(2)} (target: median <= 16 ms)`);
  const p95 = (us, end) => percentile(us.map((u) => u[end] - u.since), 0.95);
  console.log(`  p95: app ${fmt(p95(appUpdates, 'dom'))} in the DOM, ${fmt(p95(appUpdates, 'domFrame'))} to the next frame; floor ${fmt(p95(floorUpdates, 'dom'))} / ${fmt(p95(floorUpdates, 'domFrame'))}`);
  const worst = (ts) => (ts.length ? Math.max(...ts.map((t) => t.duration)) : 0);
  console.log(`  tasks over 50 ms while updating: app ${appTasks.length} (longest ${fmt(worst(appTasks))}), floor ${floorTasks.length} (longest ${fmt(worst(floorTasks))})`);
  console.log(`  slowest update: app ${fmt(Math.max(...appUpdates.map((u) => u.dom - u.since)))}, floor ${fmt(Math.max(...floorUpdates.map((u) => u.dom - u.since)))}`);
} finally {
  await browser.close();
  floorServer.close();
}
