// Pipeline benchmark: 10 000 pipeline contacts (the simulator's seed). On the
// client's LeadPipeline and on a floor page (the same contacts grouped by
// stage with plain array methods into a bare Vue list of 35 cards a column,
// plus one JSON.stringify and localStorage.setItem of the list), in one run:
//  (1) the CRM answer's text handed over → the board painted;
//  (2) a card move → the board repainted (storing included);
//  (3) a search keystroke → the next frame, and the longest task while typing;
//  (4) the to-do view's list built (shared lead list and the day's counts);
// and the stored list's size.
//
// usage: node bench/pipeline/bench.mjs   (QM_BENCH_LEADS, QM_BENCH_RUNS optional)

import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { launchChromium, median, servePage } from '../lib/vue-page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(import.meta.url);
const { seedContact } = require(path.join(root, 'platform-sim/lib/routes/pipeline.js'));
const users = require(path.join(root, 'platform-sim/fixtures/users.json'));

const COUNT = Number(process.env.QM_BENCH_LEADS || 10_000);
const RUNS = Number(process.env.QM_BENCH_RUNS || 3);
const FRAME = 1000 / 60;
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const now = Math.floor(Date.now() / 1000);
const answer = JSON.stringify(Array.from({ length: COUNT }, (_, k) => ({ ...seedContact({ users }, k, now) })).map((c) => ({ ...c, i: c.id })));

const served = await servePage(here);
const browser = await launchChromium();
const viewport = { width: 1360, height: 900 };
const watchTasks = () => {
  window.__tasks = [];
  new PerformanceObserver((l) => l.getEntries().forEach((e) => window.__tasks.push({ start: e.startTime, duration: e.duration }))).observe({ type: 'longtask', buffered: true });
};

async function open(mode) {
  const context = await browser.newContext({ viewport });
  await context.addInitScript(watchTasks);
  const page = await context.newPage();
  await page.goto(`${served.url}?mode=${mode}`);
  await page.waitForFunction(() => !!window.__bench);
  return { context, page };
}

const out = { board: [], floor: [], move: [], keys: [], typingTask: [], todo: [], bytes: 0 };
try {
  console.log(`bench/pipeline: ${COUNT} pipeline contacts (${(answer.length / 1e6).toFixed(1)} MB answer); ${RUNS} runs`);
  for (let run = 0; run < RUNS; run++) {
    // Floor and board alternate so load on the machine falls on both alike.
    const f = await open('floor');
    out.floor.push(await f.page.evaluate((t) => window.__bench.feed(t), answer));
    await f.context.close();

    const b = await open('board');
    await b.page.waitForSelector('[data-testid="pipeline-column-s1"]');
    out.board.push(await b.page.evaluate((t) => window.__bench.feed(t), answer));
    await b.page.waitForSelector('[data-testid="pipeline-column-s1"] [data-testid="lead-card"]');
    for (const stage of ['s2', 's3', 's2']) out.move.push(await b.page.evaluate((s) => window.__bench.move(s), stage));
    out.bytes = await b.page.evaluate(() => window.__bench.storedBytes());
    out.todo.push(await b.page.evaluate(() => window.__bench.todo()));

    // Keystrokes: each from its keydown to the next frame; long tasks while typing (the debounced filter included).
    await b.page.evaluate(() => {
      window.__keys = [];
      document.addEventListener('keydown', () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0)));
      }, true);
    });
    const input = b.page.getByTestId('pipeline-search');
    await input.click();
    const t0 = await b.page.evaluate(() => performance.now());
    await b.page.keyboard.type('Holdings 12', { delay: 60 });
    await b.page.waitForTimeout(400); // the search's debounce lets the last filter run
    out.keys.push(...(await b.page.evaluate(() => window.__keys)));
    out.typingTask.push(await b.page.evaluate((t) => Math.max(0, ...window.__tasks.filter((x) => x.start >= t).map((x) => x.duration)), t0));
    await b.context.close();
  }
  const board = median(out.board);
  const floor = median(out.floor);
  const move = median(out.move);
  const key = median(out.keys);
  const task = Math.max(...out.typingTask);
  const lines = [
    `  board painted      ${fmt(board)} (floor ${fmt(floor)}; ${(board / floor).toFixed(2)} × the floor; target ≤ 2 ×) ${board <= 2 * floor ? 'OK' : 'OVER'}`,
    `  card move          ${fmt(move)} median (target ≤ 100 ms) ${move <= 100 ? 'OK' : 'OVER'}`,
    `  search keystroke   ${fmt(key)} median (target ≤ ${fmt(FRAME)}) ${key <= FRAME ? 'OK' : 'OVER'}`,
    `  longest typing task ${fmt(task)} (target ≤ 50 ms) ${task <= 50 ? 'OK' : 'OVER'}`,
    `  to-do list built   ${fmt(median(out.todo))} median`,
    `  stored lead list   ${(out.bytes / 1e6).toFixed(2)} MB`,
  ];
  console.log(lines.join('\n'));
} finally {
  await browser.close();
  served.close();
}
