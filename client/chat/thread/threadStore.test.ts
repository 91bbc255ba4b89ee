import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { MessageRecord } from '../types';
import { useThreadStore, PREFETCH_RETRY_MS, type ThreadStoreDeps } from './threadStore';

const ORG = '64b000000000000000000001';
const ME = '64a000000000000000000001';
const C = '65c000000000000000000001';

type Answer = unknown | (() => unknown);

/** A platform answering message pages from a queue per conversation; `null` is a network failure. */
function fakePlatform() {
  const answers = new Map<string, Answer[]>();
  const calls: string[] = [];
  const gates: Array<() => void> = [];
  let holding = false;
  const fetch = vi.fn(async (url: string) => {
    calls.push(url);
    if (holding) await new Promise<void>((r) => gates.push(r));
    const chat = new URL(url, 'http://x').searchParams.get('h_id') ?? '';
    const queue = answers.get(chat) ?? [];
    const next = queue.length > 1 ? queue.shift() : queue[0];
    const body = typeof next === 'function' ? (next as () => unknown)() : next;
    if (body === null || body === undefined) throw new TypeError('Failed to fetch');
    return new Response(JSON.stringify(body), { status: 200 });
  });
  return {
    fetch: fetch as unknown as typeof globalThis.fetch,
    calls,
    answer: (chat: string, ...list: Answer[]) => answers.set(chat, list),
    hold: () => (holding = true),
    release: () => {
      holding = false;
      gates.splice(0).forEach((r) => r());
    },
  };
}

function setup(extra: Partial<ThreadStoreDeps> = {}) {
  setActivePinia(createPinia());
  const platform = fakePlatform();
  const cached: Record<string, MessageRecord[]> = {};
  const saved: Array<[string, MessageRecord[]]> = [];
  const storage = {
    getCachedMessages: vi.fn(async (id: string) => (cached[id] ?? []) as never[]),
    saveCachedMessages: vi.fn(async (id: string, list: readonly MessageRecord[]) => (saved.push([id, [...list]]), true)),
  };
  const store = useThreadStore();
  store.configure({
    fetch: platform.fetch,
    storage,
    orgId: () => ORG,
    userId: () => ME,
    userLang: () => 'en',
    now: () => 1_700_000_000,
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    ...extra,
  });
  return { store, platform, cached, saved, storage };
}

const ids = (list: MessageRecord[]) => list.map((m) => m.id);
type Store = ReturnType<typeof setup>['store'];

beforeEach(() => {
  vi.useRealTimers();
});

describe('loading a conversation', () => {
  it('shows the cached messages first, then the platform page, without writing the cache', async () => {
    const { store, platform, cached, storage } = setup();
    cached[C] = [{ id: 'old', b: 'cached', d: 10 }];
    platform.hold();
    const loading = store.loadConversation(C);
    await vi.waitFor(() => expect(ids(store.sortedMessages(C))).toEqual(['old']));
    expect(store.isLoading(C)).toBe(true);
    platform.answer(C, { ok: true, result: [{ i: 'm1', b: 'Hi%21', d: 20, s: ORG }, { i: 'm2', b: 'yo', d: 20, s: ME }] });
    platform.release();
    await loading;
    expect(store.sortedMessages(C).map((m) => [m.id, m.b, m.s])).toEqual([['m1', 'Hi!', undefined], ['m2', 'yo', ME]]);
    expect(store.isLoading(C)).toBe(false);
    expect(storage.saveCachedMessages).not.toHaveBeenCalled();
    expect(platform.calls).toEqual([`/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${C}`]);
  });

  it('shares one request between concurrent openers', async () => {
    const { store, platform } = setup();
    platform.answer(C, { ok: true, result: [{ i: 'm1', d: 1 }] });
    platform.hold();
    const a = store.loadConversation(C);
    const b = store.loadConversation(C);
    const c = store.prefetch(C);
    platform.release();
    await Promise.all([a, b, c]);
    expect(platform.calls).toHaveLength(1);
  });

  it('does not load a conversation whose messages are present unless forced', async () => {
    const { store, platform } = setup();
    platform.answer(C, { ok: true, result: [{ i: 'm1', d: 1 }] });
    await store.loadConversation(C);
    await store.loadConversation(C);
    expect(platform.calls).toHaveLength(1);
    await store.loadConversation(C, { force: true });
    expect(platform.calls).toHaveLength(2);
  });

  it('leaves the thread as it was when the answer fails or has no result, and does not retry', async () => {
    const { store, platform } = setup();
    platform.answer(C, { ok: true, result: [{ i: 'm1', d: 1 }] }, { ok: false, err: 'boom' }, null);
    await store.loadConversation(C);
    await store.loadConversation(C, { force: true });
    await store.loadConversation(C, { force: true });
    expect(ids(store.sortedMessages(C))).toEqual(['m1']);
    expect(platform.calls).toHaveLength(3);
  });

  it('keeps unsent bubbles when the page replaces the messages', async () => {
    const { store, platform } = setup();
    store.addOptimistic(C, { id: 'tmp-a', b: 'still sending', s: ME });
    platform.answer(C, { ok: true, result: [{ i: 'm1', d: 1 }] });
    await store.loadConversation(C, { force: true });
    expect(ids(store.sortedMessages(C))).toEqual(['m1', 'tmp-a']);
  });

  // The page may have been read before these were stored; the thread must not lose them.
  it.each([
    ['a reply the send answer confirmed', (store: Store) => store.confirmSent(C, 'tmp-a', 'real-a'), ['m1', 'real-a']],
    ['a reply the socket moved to its real id', (store: Store) => store.handleThreadFrame({ c: C, i: 'real-a', ri: 'tmp-a', b: 'sent during the reload', s: ME }), ['m1', 'real-a']],
    ['a customer message the socket brought', (store: Store) => store.receiveMessage(C, { i: 'in-1', b: 'still there?', d: 5 }), ['m1', 'in-1', 'tmp-a']],
  ])('keeps %s while the page was on its way', async (_, during, expected) => {
    const { store, platform } = setup();
    store.addOptimistic(C, { id: 'tmp-a', b: 'sent during the reload', s: ME, d: 10 });
    platform.answer(C, { ok: true, result: [{ i: 'm1', d: 1 }] });
    platform.hold();
    const reload = store.loadConversation(C, { force: true });
    during(store);
    platform.release();
    await reload;
    expect(ids(store.sortedMessages(C))).toEqual(expected);
    expect(store.messagesOf(C)?.['real-a'] ?? store.messagesOf(C)?.['tmp-a']).toMatchObject({ b: 'sent during the reload' });
  });

  it('drops a message the page no longer holds once no load is on its way', async () => {
    const { store, platform } = setup();
    platform.answer(C, { ok: true, result: [{ i: 'm1', d: 1 }] }, { ok: true, result: [{ i: 'm1', d: 1 }] });
    await store.loadConversation(C);
    store.receiveMessage(C, { i: 'gone', b: 'deleted on the platform', d: 5 });
    await store.loadConversation(C, { force: true });
    expect(ids(store.sortedMessages(C))).toEqual(['m1']);
  });

  it('marks a conversation known empty, which prefetch then skips', async () => {
    const { store, platform } = setup();
    platform.answer(C, { ok: true, result: [] });
    await store.loadConversation(C);
    expect(store.isKnownEmpty(C)).toBe(true);
    await store.prefetch(C);
    expect(platform.calls).toHaveLength(1);
  });

  it('adds the messages of the other conversations of a grouped e-mail row', async () => {
    const { store, platform } = setup();
    platform.answer(C, { ok: true, result: [{ i: 'a', d: 1 }] });
    platform.answer('other', { ok: true, result: [{ i: 'b', d: 2 }] });
    await store.loadConversation(C, { constituentIds: [C, 'other'] });
    expect(ids(store.sortedMessages(C))).toEqual(['a', 'b']);
  });
});

describe('prefetch', () => {
  it('retries a failed request once after a second and writes what it got to the device', async () => {
    vi.useFakeTimers();
    const { store, platform, saved } = setup();
    platform.answer(C, null, { ok: true, result: [{ i: 'm1', b: 'caf%C3%A9', d: 1 }] });
    const p = store.prefetch(C);
    await vi.advanceTimersByTimeAsync(PREFETCH_RETRY_MS - 1);
    expect(platform.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await p;
    expect(platform.calls).toHaveLength(2);
    expect(saved.map(([id, list]) => [id, list.map((m) => [m.id, m.b])])).toEqual([[C, [['m1', 'café']]]]);
  });

  it('gives up after the one retry', async () => {
    vi.useFakeTimers();
    const { store, platform, saved } = setup();
    platform.answer(C, null);
    const p = store.prefetch(C);
    await vi.advanceTimersByTimeAsync(PREFETCH_RETRY_MS * 5);
    await p;
    expect(platform.calls).toHaveLength(2);
    expect(saved).toEqual([]);
    expect(store.messagesOf(C)).toBeUndefined();
  });
});

describe('the composer\'s bubbles', () => {
  it('confirmSent moves the bubble to the real id and marks it sent', () => {
    const { store } = setup();
    store.setShown(C);
    store.addOptimistic(C, { id: 'tmp-x', b: 'hello', s: ME });
    expect(store.sortedMessages(C)[0]).toMatchObject({ id: 'tmp-x', st: 'sending', d: 1_700_000_000 });
    store.confirmSent(C, 'tmp-x', 'real-1', { mi: 'SM1' });
    expect(store.messagesOf(C)).toEqual({ 'real-1': expect.objectContaining({ id: 'real-1', st: 'sent', _sent: true, mi: 'SM1', b: 'hello' }) });
  });

  it('confirmSent after the socket already brought the real message keeps one record and its further status', () => {
    const { store } = setup();
    store.addOptimistic(C, { id: 'tmp-x', b: 'hello', s: ME });
    store.receiveMessage(C, { i: 'real-1', c: C, b: 'hello', s: ME, st: 'delivered' });
    store.confirmSent(C, 'tmp-x', 'real-1');
    expect(Object.keys(store.messagesOf(C)!)).toEqual(['real-1']);
    expect(store.messagesOf(C)!['real-1'].st).toBe('delivered');
  });

  it('markFailed shows the error on the bubble', () => {
    const { store } = setup();
    store.addOptimistic(C, { id: 'tmp-x', b: 'hello', s: ME });
    store.markFailed(C, 'tmp-x', 'Invalid number: not a mobile');
    expect(store.messagesOf(C)!['tmp-x']).toMatchObject({ st: 'failed', _error: true, err: 'Invalid number: not a mobile' });
  });

  it('two bubbles written in the same second keep the order they were written', () => {
    const { store } = setup();
    store.addOptimistic(C, { id: 'tmp-b', b: 'first', s: ME });
    store.addOptimistic(C, { id: 'tmp-a', b: 'second', s: ME });
    expect(store.sortedMessages(C).map((m) => m.b)).toEqual(['first', 'second']);
  });

  it('a conversation that got its real id takes its messages along', () => {
    const { store } = setup();
    store.setShown('sig-abc');
    store.addOptimistic('sig-abc', { id: 'tmp-x', b: 'hello', s: ME });
    store.renameConversation('sig-abc', C);
    expect(ids(store.sortedMessages(C))).toEqual(['tmp-x']);
    expect(store.messagesOf('sig-abc')).toBeUndefined();
    expect(store.shownId).toBe(C);
  });
});

describe('realtime thread events', () => {
  async function loaded(result: MessageRecord[]) {
    const env = setup();
    env.platform.answer(C, { ok: true, result });
    await env.store.loadConversation(C);
    return env.store;
  }

  it('msg_status finds a message by id, else by provider id', async () => {
    const store = await loaded([{ i: 'a', s: ME, mi: 'SMa', d: 1 }, { i: 'b', s: ME, d: 2 }]);
    store.handleThreadFrame({ type: 'msg_status', c: C, i: 'b', st: 'delivered', std: 5 });
    store.handleThreadFrame({ a: 'msg_status', c: C, mid: 'SMa', st: 'failed', err: 'Carrier rejected' });
    expect(store.messagesOf(C)!.b).toMatchObject({ st: 'delivered', std: 5 });
    expect(store.messagesOf(C)!.a).toMatchObject({ st: 'failed', err: 'Carrier rejected' });
  });

  it('a "read" without message id marks every outbound message read, and only those', async () => {
    const store = await loaded([
      { i: 'in1', d: 1 }, { i: 'in2', s: ORG, d: 2 }, { i: 'out1', s: ME, st: 'delivered', d: 3 }, { i: 'out2', s: 'system', d: 4 },
    ]);
    expect(store.handleThreadFrame({ action: 'msg_status', c: C, st: 'read' })).toBe(true);
    const m = store.messagesOf(C)!;
    expect([m.in1.st, m.in2.st, m.out1.st, m.out2.st]).toEqual([undefined, undefined, 'read', 'read']);
  });

  it('ignores events of conversations that are not loaded and of unknown messages', async () => {
    const store = await loaded([{ i: 'a', s: ME, d: 1 }]);
    const before = store.messagesOf(C);
    expect(store.handleThreadFrame({ type: 'msg_status', c: 'other', st: 'read' })).toBe(false);
    expect(store.handleThreadFrame({ type: 'msg_status', c: C, i: 'zzz', st: 'read' })).toBe(false);
    expect(store.handleThreadFrame({ type: 'msg_transcript', c: C, i: 'zzz', tr: 'x' })).toBe(false);
    expect(store.messagesOf(C)).toBe(before);
  });

  it('a transcript for a voice note still under its temporary id moves it to the real id', async () => {
    const store = await loaded([{ i: 'a', d: 1 }]);
    store.addOptimistic(C, { id: 'tmp-voice', s: ME, me: 'blob:local', meta_type: 'audio_note', tr_status: 'transcribing' });
    store.handleThreadFrame({ type: 'msg_transcript', c: C, i: 'real-voice', tr: 'Please call me back', tr_status: 'done', tr_lang: 'en' });
    const m = store.messagesOf(C)!;
    expect(m['tmp-voice']).toBeUndefined();
    expect(m['real-voice']).toMatchObject({ id: 'real-voice', tr: 'Please call me back', tr_status: 'done', meta_type: 'audio_note' });
  });

  it('a transcript is matched by media address for a customer voice note', async () => {
    const store = await loaded([{ i: 'v1', d: 1, me: 'https://media/ME9f3.ogg', tr_status: 'transcribing' }]);
    store.handleThreadFrame({ type: 'msg_update', c: C, mid: 'ME9f3', tr: 'hola', tr_lang: 'es', tr_en: 'hello' });
    expect(store.messagesOf(C)!.v1).toMatchObject({ tr: 'hola', tr_en: 'hello' });
    expect(store.rememberedTranslations.get('v1')).toBe('hello');
  });

  it('rpi and ri replace a pending id; ri stores the frame\'s message when the old id is unknown', async () => {
    const store = await loaded([{ i: 'a', d: 1 }]);
    store.addOptimistic(C, { id: 'tmp-1', b: 'one', s: ME });
    store.handleThreadFrame({ c: C, i: 'r1', rpi: 'tmp-1' });
    store.handleThreadFrame({ c: C, i: 'r2', ri: 'tmp-unknown', b: 'from another window', s: ME, d: 5 });
    store.handleThreadFrame({ c: C, i: 'r3', rpi: 'tmp-unknown-too' });
    expect(Object.keys(store.messagesOf(C)!).sort()).toEqual(['a', 'r1', 'r2']);
    expect(store.messagesOf(C)!.r1).toMatchObject({ id: 'r1', b: 'one' });
    expect(store.messagesOf(C)!.r2).toMatchObject({ id: 'r2', b: 'from another window' });
  });

  it('a reply streamed in three messages with the same id and growing seq shows as one message', async () => {
    const store = await loaded([{ i: 'a', d: 1 }]);
    expect(store.receiveMessage(C, { i: 's1', c: C, b: 'Hello', s: 'bot', seq: 1 })).toBe(false);
    expect(store.receiveMessage(C, { i: 's1', c: C, b: ', how can', s: 'bot', seq: 2 })).toBe(true);
    expect(store.receiveMessage(C, { i: 's1', c: C, b: '%20I help?', s: 'bot', seq: 3 })).toBe(true);
    expect(store.sortedMessages(C).map((m) => [m.id, m.b, m.seq])).toEqual([['a', undefined, undefined], ['s1', 'Hello, how can I help?', 3]]);
  });

  it('a new message joins a loaded thread or the shown one, not others', () => {
    const { store } = setup();
    store.setShown(C);
    store.receiveMessage(C, { i: 'n1', c: C, b: 'hi', s: ORG, d: 9 });
    store.receiveMessage('elsewhere', { i: 'n2', c: 'elsewhere', b: 'hi' });
    expect(store.messagesOf(C)!.n1).toMatchObject({ b: 'hi', ur: 1, d: 9 });
    expect(store.messagesOf(C)!.n1.s).toBeUndefined();
    expect(store.messagesOf('elsewhere')).toBeUndefined();
    expect(store.scrollRequest.chatId).toBe(C);
  });

  it('only a message that becomes the newest scrolls the shown thread down', () => {
    const { store } = setup();
    store.setShown(C);
    store.receiveMessage(C, { i: 'n1', c: C, b: 'now', d: 100 });
    const after = store.scrollRequest.n;
    store.receiveMessage(C, { i: 'late', c: C, b: 'delivered late', d: 50 });
    expect(store.scrollRequest.n).toBe(after);
    store.receiveMessage(C, { i: 'n2', c: C, b: 'newer', d: 150 });
    expect(store.scrollRequest.n).toBe(after + 1);
  });
});
