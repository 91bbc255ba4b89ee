import { test, expect, type Page, type WebSocket as PwSocket } from '@playwright/test';
import { ADMIN, fillSignIn, pageErrors, sim, simOrigin } from './session';

const THEO = { email: 'theo@demo.quillmere.test', password: 'demo-agent-2' };
/** Waits for pages and connections are generous: this shared machine's load varies widely. */
const SLOW = { timeout: 30_000 };

test.describe.configure({ timeout: 180_000 });
const simPort = new URL(simOrigin).port;

/** The store members these tests read or call. */
interface TestStore {
  [member: string]: unknown;
  getTypingText(conversation: string): string;
  getCollisionStatus(conversation: string): { primaryTyperName: string };
  broadcastColleagueTyping(conversation: string, on: boolean): void;
}

declare global {
  interface Window {
    /** A store of the running page (test access through the mounted application). */
    __testStore(id: string): TestStore;
  }
}

/** Gives page.evaluate a way to reach the page's stores. */
async function exposeStores(page: Page): Promise<void> {
  await page.addInitScript(() => {
    window.__testStore = (id: string) => {
      const host = document.querySelector('#q-app') as unknown as { __vue_app__: { config: { globalProperties: { $pinia: { _s: Map<string, unknown> } } } } };
      return host.__vue_app__.config.globalProperties.$pinia._s.get(id) as never;
    };
  });
}

const global = <T>(page: Page, field: string) => page.evaluate((f) => window.__testStore('global')[f], field) as Promise<T>;
/** Signs in; the wait is generous because this machine's load varies widely. */
async function signIn(page: Page, user: { email: string; password: string }): Promise<void> {
  await page.goto('/#/signin');
  await fillSignIn(page, user);
  await expect(page).toHaveURL(/#\/chat$/, SLOW);
}

/** One field of the last frame the socket store published. */
const lastFrame = (page: Page, field: string) => page.evaluate((f) => (window.__testStore('wsstore').msg as Record<string, unknown>)[f], field);

/**
 * A signed-in page without conversation views: what happens there is the
 * core's own handling (the conversation pages keep their own counts).
 */
async function onQuietPage(page: Page): Promise<void> {
  await page.goto('/#/help');
  await expect(page.getByTestId('page-help')).toBeVisible(SLOW);
}

interface Watched {
  socket: PwSocket;
  sent: Record<string, unknown>[];
}

/** The next realtime socket the page opens, with the frames the page sends on it. */
function nextSocket(page: Page): Promise<Watched> {
  return page.waitForEvent('websocket', { predicate: (ws) => ws.url().includes('/ws/'), timeout: 30_000 }).then((socket) => {
    const sent: Record<string, unknown>[] = [];
    socket.on('framesent', (f) => {
      try {
        sent.push(JSON.parse(String(f.payload)));
      } catch {
        /* not JSON: not ours to check here */
      }
    });
    return { socket, sent };
  });
}

/** Signs in and waits until the socket the page opened is connected (on a page without conversation views when quiet). */
async function signInWithSocket(page: Page, user: { email: string; password: string }, quiet = false): Promise<Watched> {
  const opened = nextSocket(page);
  await signIn(page, user);
  const watched = await opened;
  if (quiet) await onQuietPage(page);
  await expect.poll(() => global(page, 'connected'), SLOW).toBe(true);
  return watched;
}

test.beforeEach(async ({ request, page }) => {
  await sim(request, '/__sim/up');
  await sim(request, '/__sim/reset');
  await exposeStores(page);
});

test('after sign-in the socket opens at the record address with the greeting, and comes back after a drop', async ({ page, request }) => {
  const errors = pageErrors(page);
  const { socket, sent } = await signInWithSocket(page, ADMIN);

  const [uid, instance, token] = await Promise.all([
    page.evaluate(() => (window.__testStore('global').gvars as { UID: string }).UID),
    global<string>(page, 'instance'),
    page.evaluate(() => localStorage.getItem('s_token')),
  ]);
  expect(instance).toMatch(/^[A-Za-z0-9]{20}$/);
  // The simulator names itself as the realtime host; a development build on http uses ws://.
  expect(socket.url()).toBe(`ws://127.0.0.1:${simPort}/ws/${instance}?s=${encodeURIComponent(token ?? '')}`);
  await expect.poll(() => sent.length).toBeGreaterThanOrEqual(2);
  expect(sent.slice(0, 2)).toEqual([
    { f: uid, i: instance, t: '#all#', b: 'Hello2 from global zizuvad' },
    { a: 'presence', uids: [] },
  ]);
  // The presence answer to that request is merged.
  await expect.poll(() => page.evaluate((id) => (window.__testStore('global').presenceMap as Record<string, string>)[id], uid)).toBe('online');

  // The platform drops the socket: the offline mark rises after 5 s, the socket returns after 7 s.
  await page.evaluate(() => {
    const store = window.__testStore('global') as unknown as {
      $subscribe(fn: (m: unknown, state: { wsOffline: boolean }) => void, o: { flush: 'sync' }): void;
    };
    const w = window as unknown as { __offlineSeen?: boolean };
    store.$subscribe((_m, state) => {
      if (state.wsOffline) w.__offlineSeen = true;
    }, { flush: 'sync' });
  });
  const second = nextSocket(page);
  const droppedAt = Date.now();
  await sim(request, '/__sim/drop-sockets');
  const again = await second;
  expect(Date.now() - droppedAt).toBeGreaterThanOrEqual(6_500);
  expect(await page.evaluate(() => (window as unknown as { __offlineSeen?: boolean }).__offlineSeen)).toBe(true);
  await expect.poll(() => again.sent[0]?.b, SLOW).toBe('Hello2 from global zizuvad');
  await expect.poll(() => global(page, 'connected'), SLOW).toBe(true);
  expect(await global(page, 'wsOffline')).toBe(false);
  expect(again.socket.url()).toBe(socket.url());
  expect(errors).toEqual([]);
});

test('a customer message pushed by the platform reaches the socket store and the unread title', async ({ page, request }) => {
  const errors = pageErrors(page);
  await signInWithSocket(page, ADMIN, true);
  // The start-up unread counts have arrived.
  await expect.poll(() => global<number>(page, 'unreadCount'), SLOW).toBeGreaterThan(0);
  const before = await global<number>(page, 'unreadCount');

  const text = 'Do you ship to Reykjavik?';
  const res = await request.post(simOrigin + '/__sim/inbound', { data: { channel: 'tw', handle: '+15550009999', text, name: 'Sigrun' } });
  expect(res.ok()).toBe(true);

  await expect.poll(() => lastFrame(page, 'b'), SLOW).toBe(text);
  expect(await global<number>(page, 'unreadCount')).toBe(before + 1);
  await expect(page).toHaveTitle(`(${before + 1}) New messages! - Quillmere`);
  expect(errors).toEqual([]);
});

test('a teammate typing in a conversation shows "<name> is typing..."', async ({ page, browser }, info) => {
  test.skip(info.project.name !== 'live', 'typing frames are handled the same in both modes; CI time is limited');
  const errors = pageErrors(page);
  await signInWithSocket(page, ADMIN);

  // Theo works in another browser profile (his own session and socket).
  const theoContext = await browser.newContext({ baseURL: info.project.use.baseURL });
  const theo = await theoContext.newPage();
  await exposeStores(theo);
  await signInWithSocket(theo, THEO);

  await theo.evaluate(() => window.__testStore('global').broadcastColleagueTyping('conv-42', true));
  // Read together: a typer counts for 6 s, and this machine can be slow between two reads.
  const typing = () =>
    page.evaluate(() => {
      const store = window.__testStore('global');
      return [store.getTypingText('conv-42'), store.getCollisionStatus('conv-42').primaryTyperName];
    });
  await expect.poll(typing, SLOW).toEqual(['Theo is typing...', 'Theo']);

  await theo.evaluate(() => window.__testStore('global').broadcastColleagueTyping('conv-42', false));
  await expect.poll(() => page.evaluate(() => window.__testStore('global').getTypingText('conv-42')), SLOW).toBe('');
  await theoContext.close();
  expect(errors).toEqual([]);
});

/** A small seeded generator, so that a failing run can be repeated. */
function prng(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/** 1 000 frames that are malformed, of the wrong types, huge, or missing fields. */
function badFrames(seed = 20250304): string[] {
  const rnd = prng(seed);
  const pick = <T>(list: T[]) => list[Math.floor(rnd() * list.length)];
  const kinds = ['typing', 'chat:typing', 'chat:viewing', 'msg_status', 'chat_read', 'presence', 'user:presence', 'channel_membership',
    'channel_deleted', 'contact_created', 'contacts_merged', 'reloadgvars', 'ping', 'pong', '', 'unknown'];
  const huge = () => 'x'.repeat(50_000 + Math.floor(rnd() * 100_000));
  const values = (): unknown => pick<() => unknown>([
    () => null, () => true, () => 0, () => -1, () => 1e308, () => '', () => '0', () => 'constructor', () => '__proto__',
    () => [], () => [null, 1, {}], () => ({}), () => ({ toString: 'x', valueOf: 1 }), () => 'u' + Math.floor(rnd() * 5),
    () => huge(), () => [huge()], () => 'é😀\u0000\ud800',
  ])();
  const fields = ['a', 'type', 'action', 'c', 'i', 'b', 'me', 's', 'f', 't', 'oc', 'chan', 'gr', 'is_group', 'seq', 'VC', 'presence',
    'removed', 'added', 'topic_id', 'id', 'chatId', 'userId', 'userName', 'state', 'typing', 'viewing', 'online', 'status', 'reason'];
  const frames: string[] = [];
  for (let n = 0; n < 1000; n++) {
    const shape = n % 10;
    if (shape === 0) frames.push(pick(['{', '{"a":', 'nul', '}{', '[', '"unterminated', '{"a":"typing",}', '\u0000', '', '{{}}']));
    else if (shape === 1) frames.push(JSON.stringify(pick<unknown>([[], [1, 2], 'text', 42, null, true, [{ a: 'presence' }]])));
    else if (shape === 2) frames.push('{"b":"' + huge() + '"');
    else {
      const frame: Record<string, unknown> = {};
      const count = 1 + Math.floor(rnd() * 8);
      for (let k = 0; k < count; k++) frame[pick(fields)] = values();
      // Kinds the core acts on, with the wrong shapes around them.
      if (rnd() < 0.6) frame[pick(['a', 'type', 'action'])] = pick(kinds);
      if (rnd() < 0.3) Object.assign(frame, { c: values(), i: values(), b: values() });
      frames.push(JSON.stringify(frame));
    }
  }
  return frames;
}

test('1 000 random and malformed frames leave the page working with no uncaught error', async ({ page, request }, info) => {
  test.setTimeout(300_000);
  test.skip(info.project.name !== 'live', 'the frame handling is the same code in both modes; CI time is limited');
  const errors = pageErrors(page);
  await signInWithSocket(page, ADMIN, true);

  const raw = badFrames();
  // In slices, so that no single control request grows too large.
  for (let k = 0; k < raw.length; k += 100) {
    const res = await request.post(simOrigin + '/__sim/push', { data: { to: ADMIN.email, raw: raw.slice(k, k + 100) } });
    expect(res.ok()).toBe(true);
  }
  // A last, well-formed frame marks the end of the flood.
  await sim(request, '/__sim/push', { to: ADMIN.email, frame: { a: 'flood-end' } });
  await expect.poll(() => lastFrame(page, 'a'), { timeout: 150_000 }).toBe('flood-end');

  expect(errors).toEqual([]);
  expect(await global(page, 'connected')).toBe(true);
  // Still signed in, still routing, still counting.
  await page.goto('/#/profile');
  await expect(page.getByTestId('page-profile')).toBeVisible(SLOW);
  // The count settles once the reloaded page has read its rows; take it when it holds still for a second.
  let before = -1;
  await expect
    .poll(
      async () => {
        const now = await global<number>(page, 'unreadCount');
        const settled = now === before;
        before = now;
        return settled;
      },
      { ...SLOW, intervals: [1000] },
    )
    .toBe(true);
  await sim(request, '/__sim/push', { to: ADMIN.email, frame: { c: 'conv-after', i: 'm-after', b: 'still here', f: '0' } });
  await expect.poll(() => global<number>(page, 'unreadCount'), SLOW).toBe(before + 1);
  expect(errors).toEqual([]);
});
