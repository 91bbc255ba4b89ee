// Realtime frame handling in the client, measured in Chromium against the
// platform simulator.
//
// 1. Throughput: 10 000 new-message frames handed to the open socket's
//    message handler (parse, dispatch into the socket store, own/control and
//    membership checks, counting) against JSON.parse of the same texts, the
//    floor. Both loops run in the same page on the same texts; medians of
//    several rounds after a warm-up round each.
// 2. Responsiveness: the simulator sends the same 10 000 frames over the real
//    socket in one burst; the page's long tasks (over 50 ms) are observed
//    until the last frame is handled, both as the page sees them (wall time)
//    and from a browser trace (the main thread's CPU time per task, which a
//    busy machine does not stretch).
//
// Wall-clock figures on a shared machine vary with its load: the output
// shows the load average, the medians and the best rounds.
//
// Usage: node bench.mjs <simulator origin>   (the client must be built with that live origin)

import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { readFileSync } from 'node:fs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../client/package.json'));
const { chromium } = require('playwright-core');

const origin = process.argv[2];
const FRAMES = 10_000;
const ROUNDS = 15;
const USER = { email: 'admin@demo.quillmere.test', password: 'demo-admin-1' };

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function post(p, body) {
  const res = await fetch(origin + p, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body ?? {}) });
  if (!res.ok) throw new Error(`${p}: ${res.status}`);
  return res.json();
}

/** New-message frames as the platform sends them: customers writing into the demo conversations. */
async function makeFrames(tag) {
  const { conversation } = await post('/__sim/inbound', { channel: 'tw', handle: '+15550001234', text: 'warm-up', name: 'Bench' });
  const frames = [];
  for (let n = 0; n < FRAMES; n++) {
    frames.push({
      t: '#all#',
      c: conversation.id,
      i: `${tag}-${n}`,
      b: `Message ${n}: do you have the fleece jacket in navy, size M? We need ${n % 40} for the team.`,
      d: 1760000000 + n,
      f: '0',
      os: conversation.os ?? 'org',
      chan: 'tw',
      channel: 'tw',
      oc: conversation.oc,
      tc: conversation.tc,
      n: conversation.n,
      x: conversation.x,
      g: [].concat(conversation.g || []),
      gr: [].concat(conversation.gr || []),
    });
  }
  return frames;
}

/** CPU time in ms of each task the renderer main threads ran during the trace. */
function mainThreadTasks(trace) {
  const events = trace.traceEvents ?? trace;
  const main = new Set(
    events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`),
  );
  return events
    .filter((e) => e.ph === 'X' && /RunTask$/.test(e.name) && main.has(`${e.pid}:${e.tid}`) && typeof e.tdur === 'number')
    .map((e) => e.tdur / 1000);
}

const loadAverage = () => {
  try {
    return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  } catch {
    return 'unknown';
  }
};

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
try {
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));

  await page.goto(origin + '/#/signin');
  await page.getByTestId('signin-email').locator('input').fill(USER.email);
  await page.getByTestId('signin-password').locator('input').fill(USER.password);
  await page.getByTestId('signin-submit').click();
  await page.waitForURL(/#\/chat$/, { timeout: 60_000 });
  // A page without conversation views: only the core handles the frames.
  await page.goto(origin + '/#/help');
  await page.waitForFunction(() => {
    const app = document.querySelector('#q-app')?.__vue_app__;
    return app?.config.globalProperties.$pinia._s.get('global')?.connected === true && window.__QUILLMERE_WS__;
  }, null, { timeout: 60_000 });

  // ---- 1. throughput ----------------------------------------------------------
  const texts = (await makeFrames('bench')).map((f) => JSON.stringify(f));
  const bytes = texts.reduce((n, t) => n + t.length, 0);
  const timing = await page.evaluate(
    async ({ texts, rounds }) => {
      const ws = window.__QUILLMERE_WS__;
      const handle = ws.onmessage;
      const global = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia._s.get('global');
      const pause = (ms) => new Promise((r) => setTimeout(r, ms));
      const floor = [];
      const core = [];
      const startUnread = global.unreadCount;
      let sink = 0;
      for (let r = 0; r <= rounds; r++) {
        let t0 = performance.now();
        for (const t of texts) sink += JSON.parse(t).d;
        const f = performance.now() - t0;
        t0 = performance.now();
        for (const t of texts) handle.call(ws, { data: t });
        const c = performance.now() - t0;
        // The trailing alert of the burst (badge, sound, title) runs before the next round.
        await pause(400);
        if (r > 0) {
          floor.push(f);
          core.push(c);
        }
      }
      return { floor, core, counted: global.unreadCount - startUnread, sink };
    },
    { texts, rounds: ROUNDS },
  );
  const floorMs = median(timing.floor);
  const coreMs = median(timing.core);
  const floorBest = Math.min(...timing.floor);
  const coreBest = Math.min(...timing.core);
  const expected = FRAMES * (ROUNDS + 1);

  // ---- 2. a burst over the real socket ------------------------------------------
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push(e.duration);
    }).observe({ type: 'longtask' });
  });
  const bursts = [];
  for (let b = 0; b < 3; b++) {
    const frames = await makeFrames(`burst${b}`);
    const last = frames.at(-1).i;
    await page.evaluate(() => {
      window.__longTasks.length = 0;
      window.__burstStart = performance.now();
    });
    await browser.startTracing(page, { categories: ['toplevel', 'disabled-by-default-devtools.timeline'] });
    await post('/__sim/push', { to: USER.email, frames });
    const elapsed = await page.evaluate(
      (last) =>
        new Promise((resolve) => {
          const store = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia._s.get('wsstore');
          const check = () => (store.msg.i === last ? resolve(performance.now() - window.__burstStart) : setTimeout(check, 5));
          check();
        }),
      last,
    );
    // Long tasks are reported after they end: give the observer a moment.
    await page.waitForTimeout(200);
    const tasks = await page.evaluate(() => [...window.__longTasks]);
    const cpu = mainThreadTasks(JSON.parse((await browser.stopTracing()).toString()));
    bursts.push({
      elapsed,
      longest: tasks.length ? Math.max(...tasks) : 0,
      over50: tasks.length,
      cpuLongest: cpu.length ? Math.max(...cpu) : 0,
      cpuOver50: cpu.filter((ms) => ms > 50).length,
    });
  }

  const fps = (ms) => Math.round(FRAMES / (ms / 1000));
  const ratio = fps(coreMs) / fps(floorMs);
  const bestRatio = fps(coreBest) / fps(floorBest);
  const rounds = (xs) => xs.map((x) => x.toFixed(1)).join(', ');
  console.log(`machine load average: ${loadAverage()}`);
  console.log(`frames per burst: ${FRAMES} new-message frames, ${Math.round(bytes / FRAMES)} bytes each on average, ${ROUNDS} rounds`);
  console.log(`floor  JSON.parse:         median ${floorMs.toFixed(2)} ms = ${fps(floorMs)} frames/s; best ${floorBest.toFixed(2)} ms (rounds: ${rounds(timing.floor)})`);
  console.log(`client frame handling:     median ${coreMs.toFixed(2)} ms = ${fps(coreMs)} frames/s; best ${coreBest.toFixed(2)} ms (rounds: ${rounds(timing.core)})`);
  console.log(`ratio client / floor:      ${ratio.toFixed(2)} x of medians, ${bestRatio.toFixed(2)} x of best rounds (target >= 0.5 x)`);
  console.log(`frames counted as unread:  ${timing.counted} of ${expected}`);
  for (const [k, b] of bursts.entries()) {
    console.log(
      `socket burst ${k + 1}: ${FRAMES} frames handled in ${b.elapsed.toFixed(0)} ms (${fps(b.elapsed)} frames/s end to end); ` +
        `tasks over 50 ms: ${b.over50} by wall time${b.over50 ? ` (longest ${b.longest.toFixed(0)} ms)` : ''}, ` +
        `${b.cpuOver50} by main-thread CPU time (longest ${b.cpuLongest.toFixed(1)} ms)`,
    );
  }
  const wallOk = bursts.every((b) => b.over50 === 0);
  const cpuOk = bursts.every((b) => b.cpuOver50 === 0);
  console.log(`responsiveness: wall time ${wallOk ? 'no task over 50 ms' : 'tasks over 50 ms'}; CPU time ${cpuOk ? 'no task over 50 ms' : 'tasks over 50 ms'}`);
  if (pageErrors.length) console.log(`uncaught page errors: ${pageErrors.length}: ${pageErrors[0]}`);
} finally {
  await browser.close();
}
