// Contacts benchmark: 50 000 contacts. Measures on the CRM page and on a floor
// page (the same data grid given the parsed answer, or rows filtered
// beforehand), in the same run:
//  (1) the read-all answer's arrival to the first rows painted;
//  (2) a filter change (two tags switched to "All", then "Hide DNC") from the
//      click to the rows repainted;
//  (3) the longest task while filtering and while typing a search.
//
// usage: node bench.mjs <simulator origin> <floor port> <floor build folder>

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
const FLOOR_DIST = process.argv[4];
const COUNT = Number(process.env.QM_BENCH_CONTACTS || 50_000);
const RUNS = Number(process.env.QM_BENCH_RUNS || 5);
// A manager: not in sales mode, so the list starts on every owner's contacts.
const USER = { email: 'manager@demo.quillmere.test', password: 'demo-manager-1' };
const TAGS = [
  { id: 'tg1', name: 'VIP' },
  { id: 'tg2', name: 'Lead' },
];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const fmt = (ms) => `${ms.toFixed(1)} ms`;

async function control(p, body) {
  const res = await fetch(SIM + p, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body ?? {}) });
  if (!res.ok) throw new Error(`${p}: ${res.status} ${await res.text()}`);
  return res.json();
}

// ---- the floor page's server: its build, and the captured read-all answer ----------------------
let answerText = '[]';
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff', '.json': 'application/json' };
const floorServer = http.createServer((req, res) => {
  let p = new URL(req.url, 'http://x').pathname;
  if (p === '/answer.json') return void res.writeHead(200, { 'content-type': 'application/json', 'cache-control': 'no-store' }).end(answerText);
  if (p === '/') p = '/index.html';
  const file = path.join(FLOOR_DIST, path.normalize(p));
  if (!file.startsWith(FLOOR_DIST) || !fs.existsSync(file)) return void res.writeHead(404).end();
  res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => floorServer.listen(FLOOR_PORT, '127.0.0.1', r));
const FLOOR = `http://127.0.0.1:${FLOOR_PORT}/`;

// ---- in-page instrumentation (both pages) -------------------------------------------------------
// First rows: the read-all answer's arrival (the app's fetch resolving; the
// floor marks its own), the first grid row in the document, then the next
// animation frame. A change: a click (capture phase) to the grid's total
// changing, then the next frame. Long tasks are collected throughout.
const instrument = () => {
  const bench = (window.__bench = { answer: null, first: null, change: null, longtasks: [] });
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) bench.longtasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    /* no long task timing in this engine */
  }
  const nativeFetch = window.fetch;
  window.fetch = async (...args) => {
    const res = await nativeFetch(...args);
    if (String(args[0]).includes('a=ra&')) bench.answer = performance.now();
    return res;
  };
  const settle = (target, key) => {
    target[key] = performance.now();
    requestAnimationFrame(() => (target[key + 'Frame'] = performance.now()));
  };
  document.addEventListener('click', () => {
    if (bench.change && bench.change.since === null) bench.change.since = performance.now();
  }, true);
  const rows = document.getElementsByClassName('grid-page__row');
  new MutationObserver(() => {
    if (bench.first === null && bench.answer !== null && rows.length) {
      bench.first = {};
      settle(bench.first, 'dom');
    }
    const c = bench.change;
    if (c && c.since !== null && c.dom === null) {
      const total = document.querySelector('[data-testid="grid-total"]')?.textContent ?? '';
      if (total !== c.before) settle(c, 'dom');
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
const viewport = { width: 1360, height: 860 };

async function arm(page) {
  await page.evaluate(() => {
    window.__bench.change = { since: null, dom: null, before: document.querySelector('[data-testid="grid-total"]')?.textContent ?? '' };
  });
}
async function changed(page) {
  await page.waitForFunction(() => window.__bench.change?.domFrame !== undefined, null, { timeout: 60_000 });
  const c = await page.evaluate(() => window.__bench.change);
  return c.domFrame - c.since;
}
const longestSince = (page, t0) => page.evaluate((t) => Math.max(0, ...window.__bench.longtasks.filter((l) => l.start >= t).map((l) => l.duration)), t0);
const now = (page) => page.evaluate(() => performance.now());

try {
  await control('/__sim/reset');
  await control('/__sim/contacts/bulk', { count: COUNT });
  const app = await browser.newContext({ viewport });
  await app.addInitScript(instrument);
  const setup = await app.newPage();
  await setup.goto(SIM + '/#/signin');
  await setup.getByTestId('signin-email').locator('input').fill(USER.email);
  await setup.getByTestId('signin-password').locator('input').fill(USER.password);
  await setup.getByTestId('signin-submit').click();
  await setup.waitForURL(/#\/chat$/);
  answerText = await setup.evaluate(async () => (await fetch('/proc2/contacts?a=ra&p=1&l=9999999999', { headers: { Accept: 'application/json' } })).text());
  await setup.close();
  const total = JSON.parse(answerText).length;
  const floor = await browser.newContext({ viewport });
  await floor.addInitScript(instrument);
  console.log(`bench/contacts: ${total} contacts (${(answerText.length / 1e6).toFixed(1)} MB answer); ${RUNS} loads and filter changes each`);

  // ---- (1) answer to first rows painted ---------------------------------------------------------
  const firstRows = async (context, url) => {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.__bench.first?.domFrame !== undefined, null, { timeout: 120_000 });
    const b = await page.evaluate(() => ({ answer: window.__bench.answer, ...window.__bench.first }));
    return { page, ms: b.domFrame - b.answer };
  };
  const appFirst = [];
  const floorFirst = [];
  const appChange = { a: [], b: [] };
  const floorChange = { a: [], b: [] };
  const tasks = { appFilter: 0, floorFilter: 0, appSearch: 0, floorSearch: 0 };
  for (let k = 0; k < RUNS; k++) {
    const a = await firstRows(app, SIM + '/#/crm');
    appFirst.push(a.ms);
    const f = await firstRows(floor, FLOOR);
    floorFirst.push(f.ms);

    // ---- (2) filter change: the two tags are chosen (in "Any"), then timed: "All", then "Hide DNC"
    const ap = a.page;
    await ap.getByTestId('filter-tags').click();
    for (const t of TAGS) await ap.getByRole('option', { name: t.name, exact: true }).click();
    await ap.keyboard.press('Escape');
    await ap.waitForTimeout(300);
    let t0 = await now(ap);
    await arm(ap);
    await ap.getByTestId('filter-tag-mode').getByRole('button', { name: 'All', exact: true }).click();
    appChange.a.push(await changed(ap));
    await ap.getByTestId('filter-compliance').click();
    const hide = ap.getByRole('option', { name: 'Hide DNC (Marketable)' });
    await hide.waitFor();
    await arm(ap);
    // QM_BENCH_PROFILE=<file>: a CPU profile of the page's first "Hide DNC" change, for finding where time goes.
    const profile = process.env.QM_BENCH_PROFILE && k === 0 ? await app.newCDPSession(ap) : null;
    if (profile) await profile.send('Profiler.enable').then(() => profile.send('Profiler.start'));
    await hide.click();
    appChange.b.push(await changed(ap));
    if (profile) fs.writeFileSync(process.env.QM_BENCH_PROFILE, JSON.stringify((await profile.send('Profiler.stop')).profile));
    tasks.appFilter = Math.max(tasks.appFilter, await longestSince(ap, t0));

    const fp = f.page;
    await fp.evaluate((ids) => window.__floor.prepare(ids), TAGS.map((t) => t.id));
    await fp.evaluate(() => {
      for (const step of ['a', 'b']) {
        const b = document.createElement('button');
        b.id = `step-${step}`;
        b.textContent = step;
        b.onclick = () => window.__floor.show(step);
        document.body.prepend(b);
      }
    });
    t0 = await now(fp);
    for (const step of ['a', 'b']) {
      await arm(fp);
      await fp.click(`#step-${step}`);
      floorChange[step].push(await changed(fp));
    }
    tasks.floorFilter = Math.max(tasks.floorFilter, await longestSince(fp, t0));

    // ---- (3) typing a search: the page's box, the grid's search text on the floor ----------------
    await ap.getByTestId('filter-clear').click();
    await ap.waitForTimeout(500);
    t0 = await now(ap);
    await ap.getByTestId('crm-search').pressSequentially('ava 12', { delay: 60 });
    await ap.waitForFunction(() => /Total Records:\s*[\d,]+/.test(document.querySelector('[data-testid="grid-total"]')?.textContent ?? ''));
    await ap.waitForTimeout(500);
    tasks.appSearch = Math.max(tasks.appSearch, await longestSince(ap, t0));
    // The same rows as the page after "Clear All": every contact.
    await fp.evaluate(() => window.__floor.show('all'));
    await fp.waitForTimeout(500);
    t0 = await now(fp);
    for (const q of ['av', 'ava', 'ava ', 'ava 1', 'ava 12']) {
      await fp.evaluate((s) => window.__floor.search(s), q);
      await fp.waitForTimeout(60);
    }
    await fp.waitForTimeout(500);
    tasks.floorSearch = Math.max(tasks.floorSearch, await longestSince(fp, t0));
    await ap.close();
    await fp.close();
  }

  const ratio = (x, y) => (x / y).toFixed(2);
  const m = { appFirst: median(appFirst), floorFirst: median(floorFirst) };
  console.log(`first rows painted after the answer: app ${fmt(m.appFirst)}, floor ${fmt(m.floorFirst)}; ratio ${ratio(m.appFirst, m.floorFirst)} (target <= 1.5)`);
  for (const [step, label] of [['a', 'two tags to "All"'], ['b', '"Hide DNC"']]) {
    const x = median(appChange[step]);
    const y = median(floorChange[step]);
    console.log(`filter change ${label} to rows repainted: app ${fmt(x)}, floor ${fmt(y)}; ratio ${ratio(x, y)} (target <= 1.5)`);
  }
  console.log(`longest task (long tasks are those over 50 ms; 0 = none) while filtering: app ${fmt(tasks.appFilter)}, floor ${fmt(tasks.floorFilter)}; while typing a search: app ${fmt(tasks.appSearch)}, floor ${fmt(tasks.floorSearch)}`);
} finally {
  await browser.close();
  floorServer.close();
}
