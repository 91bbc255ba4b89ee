// Fault injection: random sequences of replies, the platform going down and
// coming back, page reloads and dropped sockets. After every sequence each
// reply written so far is on the platform exactly once, in the order written
// within its conversation. The generator is seeded (QUILLMERE_FAULT_SEED, the
// run's seed is printed), so a failing sequence can be replayed. The platform
// recognises a repeated send only by what the send request itself carries (the
// temporary id of "/proc/sendexternal"), so "exactly once" holds only because
// every retry repeats the reply's own request.

import { test, expect, type APIRequestContext } from '@playwright/test';
import { sim } from './session';
import type { Page } from '@playwright/test';
import { box, inbound, openConversation, storedReplies } from './composeSteps';

// `make test` runs a seeded sample; `make bench` (bench/chat-faults) runs the full 200.
const SEQUENCES = Number(process.env.QUILLMERE_FAULT_SEQUENCES || 60);
const SEED = Number(process.env.QUILLMERE_FAULT_SEED || 20_240_611);

/** A small seeded generator (mulberry32). */
function generator(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, int: (n: number) => Math.floor(next() * n) };
}

type Step = 'send' | 'down' | 'up' | 'reload' | 'drop';
/** Weights of the steps: replies most often, faults in between. */
const STEPS: Array<[Step, number]> = [['send', 50], ['down', 13], ['up', 13], ['reload', 8], ['drop', 12]];

function pick(rand: ReturnType<typeof generator>): Step {
  let r = rand.next() * STEPS.reduce((n, [, w]) => n + w, 0);
  for (const [step, weight] of STEPS) {
    r -= weight;
    if (r < 0) return step;
  }
  return 'send';
}

test.describe.configure({ timeout: 30 * 60_000 });

test('replies survive random outages, reloads and socket drops: each on the platform once, in order', async ({ page, request }, info) => {
  test.skip(info.project.name !== 'live', 'one browser mode is enough for the fault sequences');
  await sim(request, '/__sim/up');
  await sim(request, '/__sim/reset');
  console.log(`fault injection: ${SEQUENCES} sequences, seed ${SEED}`);
  const rand = generator(SEED);

  // Three customers of their own, so that nothing else writes to these conversations.
  const conversations: string[] = [];
  for (const [k, channel] of ['tw', 'wa', 'tw'].entries()) {
    conversations.push(await inbound(request, { channel, handle: `+1415555${String(7000 + k)}`, text: `Fault test customer ${k}` }));
  }
  const written = new Map<string, string[]>(conversations.map((c) => [c, []]));
  let down = false;
  let broken = false; // reloaded while the platform was down: the page itself could not load
  let shown = '';
  let steps = 0;
  let replies = 0;
  const started = Date.now();

  async function show(id: string) {
    if (shown === id) return;
    await page.goto(`/#/chat?id=${id}`);
    await expect(page.getByTestId(`conversation-row-${id}`)).toHaveClass(/conv-row--selected/, { timeout: 20_000 });
    shown = id;
  }

  async function restorePage() {
    if (!broken) return;
    // The browser's error page reloads by itself once the platform answers again; a
    // navigation interrupted by that reload has reached its goal all the same.
    await page.goto(`/#/chat?id=${shown}`, { waitUntil: 'commit' }).catch((err: Error) => {
      if (!/interrupted by another navigation/.test(err.message)) throw err;
    });
    await expect(box(page)).toBeEnabled({ timeout: 30_000 });
    broken = false;
  }

  await openConversation(page, conversations[0]);
  shown = conversations[0];

  for (let seq = 0; seq < SEQUENCES; seq++) {
    if (seq % 25 === 0) console.log(`fault injection: sequence ${seq}, ${replies} replies, ${Math.round((Date.now() - started) / 1000)} s`);
    const conv = conversations[rand.int(conversations.length)];
    if (!broken) await show(conv);
    const length = 2 + rand.int(3);
    const log: string[] = [];
    for (let k = 0; k < length; k++) {
      const step = pick(rand);
      steps++;
      log.push(step);
      if (step === 'send') {
        if (broken) continue; // nothing to type into until the page loads again
        const text = `s${seq}-r${k} ${rand.int(1e6).toString(36)}`;
        await typeAndSend(page, text);
        written.get(shown)!.push(text);
        replies++;
      } else if (step === 'down') {
        await sim(request, '/__sim/down');
        down = true;
      } else if (step === 'up') {
        await sim(request, '/__sim/up');
        down = false;
        await restorePage();
      } else if (step === 'drop') {
        await sim(request, '/__sim/drop-sockets');
      } else if (!broken) {
        if (down) {
          // The client is served by the platform: while it is down the page cannot load.
          await page.reload().catch(() => undefined); // fails: nothing answers
          broken = true;
        } else {
          await page.reload();
          await expect(box(page)).toBeEnabled({ timeout: 30_000 });
        }
      }
    }

    // Settle: the platform answers again and the browser reports the network,
    // which sends what waits in the outbox.
    if (down) await sim(request, '/__sim/up');
    down = false;
    await restorePage();
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await expect
      .poll(async () => checkAll(request, written), { timeout: 30_000, intervals: [50, 100, 200, 400], message: `sequence ${seq}: ${log.join(' ')}` })
      .toEqual('');
  }

  const seconds = Math.round((Date.now() - started) / 1000);
  const figure = `${SEQUENCES} sequences, ${steps} steps, ${replies} replies: every reply on the platform exactly once and in order (seed ${SEED}, ${seconds} s)`;
  console.log(`fault injection: ${figure}`);
  info.annotations.push({ type: 'fault-injection', description: figure });
  // The last word is the whole platform's: nothing more, nothing less.
  expect(await checkAll(request, written)).toBe('');
  expect((await storedReplies(request)).length).toBe(replies);
});

/**
 * Writes a reply into the composer and presses Enter, in one round trip to the
 * page (hundreds of replies would otherwise spend most of the run on the
 * driver): the box gets the text through an input event and Enter through a
 * key event, as the composer's own handlers receive them. Resolves once the box
 * has emptied, which it does once the reply is kept on the device: from then
 * on the reply counts as written.
 */
async function typeAndSend(page: Page, text: string): Promise<void> {
  const sent = await page.evaluate(async (value) => {
    const el = document.getElementById('TypeMsg') as HTMLTextAreaElement | null;
    if (!el || el.disabled) return 'no box';
    el.focus();
    el.value = value;
    el.setSelectionRange(value.length, value.length);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    const until = Date.now() + 20_000;
    while (el.value !== '' && Date.now() < until) await new Promise((r) => setTimeout(r, 5));
    return el.value === '' ? 'sent' : `box still holds ${JSON.stringify(el.value)}`;
  }, text);
  expect(sent).toBe('sent');
}

/** '' when every conversation holds exactly its written replies in order; otherwise what differs. */
async function checkAll(request: APIRequestContext, written: Map<string, string[]>): Promise<string> {
  const problems: string[] = [];
  for (const [conv, texts] of written) {
    const stored = (await storedReplies(request, conv)).map((r) => r.b);
    if (JSON.stringify(stored) !== JSON.stringify(texts)) problems.push(`${conv}: stored ${JSON.stringify(stored)} written ${JSON.stringify(texts)}`);
  }
  return problems.join('\n');
}

