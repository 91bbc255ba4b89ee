import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { createStorageService, createOutboxService, NOT_STORED_TEXT, type OutboxServiceApi, type StorageServiceApi } from '../store';
import { freshIndexedDb } from '../store/testFixtures';
import { useThreadStore, type ThreadStore } from '../thread/threadStore';
import type { ConversationRow } from '../types';
import { createReplySender, OFFLINE_NOTICE, type Notice, type SenderEnv } from './sender';

const ORG = '64b000000000000000000001';
const ME = '64a000000000000000000001';
const SMS: ConversationRow = { id: '65c000000000000000000001', c: 'tw', tc: '+14155550100', oc: '+14155559999' };
const MAIL: ConversationRow = { id: '65c000000000000000000002', c: 'gm', tc: 'ann@example.com', oc: 'shop@example.com', sub: 'Order 42', tid: 'thr-9' };

type Reply = { status?: number; body: unknown } | Error | Promise<{ status?: number; body: unknown }>;

/**
 * One fake platform behind both send addresses: answers from a script, then
 * accepts with "real-<n>". Records what each request carried.
 */
function fakePlatform(script: Reply[] = []) {
  const requests: Array<{ url: string; fields: Record<string, string> }> = [];
  const fetch = vi.fn(async (url: string, init?: RequestInit) => {
    const fields: Record<string, string> = {};
    if (init?.body instanceof FormData) init.body.forEach((v, k) => (fields[k] = String(v)));
    else if (typeof init?.body === 'string') new URLSearchParams(init.body).forEach((v, k) => (fields[k] = v));
    requests.push({ url, fields });
    const reply = script.length ? script.shift()! : { body: { ok: true, mId: `real-${requests.length}`, id: `real-${requests.length}`, mid: `prov-${requests.length}` } };
    if (reply instanceof Error) throw reply;
    const { status = 200, body } = await reply;
    return new Response(JSON.stringify(body), { status });
  });
  return { fetch: fetch as unknown as typeof globalThis.fetch, requests, bodies: () => requests.map((r) => r.fields.b) };
}

let storage: StorageServiceApi;
let outbox: OutboxServiceApi;
let thread: ThreadStore;
let notices: Notice[];
let online: boolean;
let frames: Record<string, unknown>[];
let socketOpen: boolean;
let ids: number;

function setup(platform: ReturnType<typeof fakePlatform>, env: Partial<SenderEnv> = {}) {
  outbox = createOutboxService({ storage, getOrgId: () => ORG, fetch: platform.fetch, online: true });
  return createReplySender({
    fetch: platform.fetch,
    outbox,
    thread,
    notify: (n) => notices.push(n),
    t: (s) => s,
    browserOnline: () => online,
    userId: () => ME,
    sendWS: (f) => {
      if (socketOpen) frames.push(f);
      return socketOpen;
    },
    now: () => 1_700_000_000,
    newTempId: () => `tmp-${++ids}`,
    ...env,
  });
}

const bubble = (row: ConversationRow, id: string) => thread.messagesOf(row.id!)?.[id];

beforeEach(() => {
  freshIndexedDb();
  storage = createStorageService();
  setActivePinia(createPinia());
  thread = useThreadStore();
  thread.configure({ orgId: () => ORG, userId: () => ME, now: () => 1_700_000_000 });
  notices = [];
  online = true;
  frames = [];
  socketOpen = true;
  ids = 0;
});

afterEach(async () => {
  outbox?.dispose();
  (await storage.initDb())?.close();
  vi.unstubAllGlobals();
});

describe('a reply the platform takes', () => {
  it('shows a "tmp-" bubble at once, stores the reply before it leaves, and ends "sent" under the real id', async () => {
    const platform = fakePlatform();
    const sender = setup(platform);
    const handle = sender.send({ row: SMS, text: 'On its way!' });
    expect(bubble(SMS, 'tmp-1')).toMatchObject({ id: 'tmp-1', b: 'On its way!', s: ME, st: 'sending' });
    expect(await handle.stored).toBe(true);
    expect(await storage.getPendingOutboxMessages(ORG)).toHaveLength(1); // kept until the platform answers

    expect(await handle.delivered).toMatchObject({ kind: 'sent', realId: 'real-1' });
    expect(bubble(SMS, 'tmp-1')).toBeUndefined();
    expect(bubble(SMS, 'real-1')).toMatchObject({ st: 'sent', mi: 'prov-1', b: 'On its way!' });
    expect(await storage.getPendingOutboxMessages(ORG)).toEqual([]);
    expect(platform.requests).toEqual([
      { url: '/proc/sendexternal', fields: { id: 'tmp-1', c: SMS.id, b: 'On its way!', channel: 'tw', to: SMS.tc, oc: SMS.oc } },
    ]);
  });

  it('sends e-mail replies with the subject, recipient and thread, and the bubble carries the subject', async () => {
    const platform = fakePlatform();
    const sender = setup(platform);
    const handle = sender.send({ row: { ...MAIL, sub: 're: Order 42' }, text: 'Shipped.' });
    expect(bubble(MAIL, 'tmp-1')?.sub).toBe('re: Order 42');
    await handle.delivered;
    expect(platform.requests[0].fields).toMatchObject({ sub: 're: Order 42', to: 'ann@example.com', threadId: 'thr-9', channel: 'gm' });
    sender.send({ row: { ...MAIL, sub: '' }, text: 'No subject' });
    await vi.waitFor(() => expect(platform.requests).toHaveLength(2));
    expect(platform.requests[1].fields.sub).toBe('Re: Message');
  });

  it('keeps a status the socket already brought when its copy moved the bubble first', async () => {
    let answer!: (v: { body: unknown }) => void;
    const platform = fakePlatform([new Promise((r) => (answer = r))]);
    const sender = setup(platform);
    const handle = sender.send({ row: SMS, text: 'Hi' });
    await vi.waitFor(() => expect(platform.requests).toHaveLength(1));
    thread.handleThreadFrame({ c: SMS.id, i: 'real-9', ri: 'tmp-1' });
    thread.applyStatus({ c: SMS.id, i: 'real-9', st: 'delivered' });
    answer({ body: { ok: true, mId: 'real-9', mid: 'prov-9' } });
    await handle.delivered;
    expect(Object.keys(thread.messagesOf(SMS.id!)!)).toEqual(['real-9']);
    expect(bubble(SMS, 'real-9')).toMatchObject({ st: 'delivered', mi: 'prov-9', _sent: true });
  });

  it('answers the assistant conversation over the socket', async () => {
    const platform = fakePlatform();
    const sender = setup(platform);
    const handle = sender.send({ row: { id: 'ai-1', c: 'ai', g: 'grp-1' }, text: 'Summarise this' });
    expect((await handle.delivered).kind).toBe('socket');
    expect(frames).toEqual([{ i: 'tmp-1', c: 'ai-1', oc: 'ai-ge', tc: 'grp-1', b: 'Summarise this', l: 's' }]);
    expect(platform.requests).toEqual([]);
  });

  it('shows an assistant message the closed socket dropped as not sent, and Retry sends it under the same id', async () => {
    socketOpen = false;
    const platform = fakePlatform();
    const sender = setup(platform);
    const row: ConversationRow = { id: 'ai-1', c: 'ai' };
    const handle = sender.send({ row, text: 'Anything new?' });
    expect((await handle.delivered).kind).toBe('socket-failed');
    expect(bubble(row, 'tmp-1')).toMatchObject({ st: 'failed', _error: true, _retry: 'socket', b: 'Anything new?' });
    expect(bubble(row, 'tmp-1')?._sent).toBeUndefined();
    // Still closed: it stays not sent.
    expect(sender.retryAssistant(row, 'tmp-1', 'Anything new?')).toBe(false);
    expect(bubble(row, 'tmp-1')).toMatchObject({ st: 'failed', _retry: 'socket' });
    socketOpen = true;
    expect(sender.retryAssistant(row, 'tmp-1', 'Anything new?')).toBe(true);
    expect(frames).toEqual([{ i: 'tmp-1', c: 'ai-1', oc: 'ai-ge', tc: ME, b: 'Anything new?', l: 's' }]);
    expect(bubble(row, 'tmp-1')).toMatchObject({ st: 'sent', _sent: true });
    expect(bubble(row, 'tmp-1')?._retry).toBeUndefined();
    expect(platform.requests).toEqual([]);
  });
});

describe('a reply the platform refuses', () => {
  it.each([
    [{ err: 'Carrier rejected the message', err2: 'landline', code: 30007 }, 'Carrier rejected the message: landline', 'Error code 30007'],
    [{ err: 'Outside the 24-hour messaging window' }, 'Outside the 24-hour messaging window', undefined],
    [{ err2: 'only the second' }, 'only the second', undefined],
    [{}, 'Failed to send message', undefined],
  ])('%j shows "%s" on the bubble and in a notice', async (fields, shown, caption) => {
    const sender = setup(fakePlatform([{ body: { ok: false, ...fields } }]));
    const handle = sender.send({ row: SMS, text: 'Hello' });
    expect(await handle.delivered).toMatchObject({ kind: 'failed', error: shown });
    expect(bubble(SMS, 'tmp-1')).toMatchObject({ st: 'failed', err: shown, _error: true });
    expect(notices).toEqual([{ message: shown, caption, type: 'negative', timeout: 7000, close: true }]);
    // Kept for Retry or Discard, but never sent again by itself, nor counted as waiting.
    expect(bubble(SMS, 'tmp-1')?._retry).toBe('outbox');
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => [i.tempId, i.status, i.error])).toEqual([['tmp-1', 'failed', shown]]);
    expect(outbox.state.pendingCount).toBe(0);
    await outbox.flushOutbox();
    expect(await outbox.hasQueued(SMS.id!)).toBe(false);
  });

  it('does not hold the next reply of the conversation, and Retry sends the refused one with its own request', async () => {
    const platform = fakePlatform([{ body: { ok: false, err: 'Carrier rejected the message' } }]);
    const sender = setup(platform);
    expect((await sender.send({ row: SMS, text: 'refused', metaTag: 'HUMAN_AGENT' }).delivered).kind).toBe('failed');
    expect((await sender.send({ row: SMS, text: 'next' }).delivered).kind).toBe('sent');
    expect(platform.requests.map((r) => r.url)).toEqual(['/proc/sendexternal', '/proc/sendexternal']);

    const sent = new Promise<string[]>((resolve) => outbox.onMessageSent((tempId, realId) => resolve([tempId, realId])));
    expect(await outbox.retryMessage('tmp-1')).toBe(true);
    expect(await sent).toEqual(['tmp-1', 'real-3']);
    expect(platform.requests[2]).toEqual(platform.requests[0]);
    expect(await storage.getPendingOutboxMessages(ORG)).toEqual([]);
  });
});

describe('a reply that cannot reach the platform', () => {
  it('waits in the outbox when the request fails on the way, and the next reply of the conversation waits behind it', async () => {
    const platform = fakePlatform([new TypeError('Failed to fetch')]);
    const sender = setup(platform);
    expect((await sender.send({ row: SMS, text: 'first' }).delivered).kind).toBe('queued');
    expect(bubble(SMS, 'tmp-1')).toMatchObject({ st: 'sending', deliveryStatus: 'queued' });
    expect(outbox.state.pendingCount).toBe(1);

    // The platform answers again, but the first reply has not gone yet: the second
    // must not overtake it, so it is queued and the outbox sends both in order.
    const second = sender.send({ row: SMS, text: 'second' });
    expect((await second.delivered).kind).toBe('queued');
    await outbox.whenIdle();
    // Each goes out with its own request: the first may have reached the platform
    // already, and its temporary id lets the platform see the repeat.
    expect(platform.requests.map((r) => [r.url, r.fields.b, r.fields.id])).toEqual([
      ['/proc/sendexternal', 'first', 'tmp-1'],
      ['/proc/sendexternal', 'first', 'tmp-1'],
      ['/proc/sendexternal', 'second', 'tmp-2'],
    ]);
    expect(platform.requests[1]).toEqual(platform.requests[0]);
    expect(outbox.state.pendingCount).toBe(0);
  });

  const FB: ConversationRow = { id: '65c000000000000000000004', c: 'fb', tc: 'psid-77', oc: 'page-1' };
  it.each([
    ['an SMS reply with the row\'s own handle', SMS, { text: 'plain' }],
    ['an e-mail reply with subject and thread', MAIL, { text: 'Shipped.' }],
    [
      'a product card with its tag and social fields',
      FB,
      {
        text: '[Product Card] Trail Shell',
        metaTag: 'HUMAN_AGENT',
        extras: { meta_type: 'template', meta_product: { title: 'Trail Shell', price: '129' }, meta_quick_replies: [{ title: 'Buy', payload: 'BUY' }], me: 'https://cdn.example/s.jpg', h: { w: 10 } },
      },
    ],
  ])('%s, queued offline, is sent with everything it had', async (_name, row, reply) => {
    const direct = fakePlatform();
    await setup(direct).send({ row, ...reply }).delivered;

    online = false;
    const platform = fakePlatform();
    const sender = setup(platform);
    ids = 0;
    expect((await sender.send({ row, ...reply }).delivered).kind).toBe('queued');
    expect(platform.requests).toEqual([]);
    await outbox.flushOutbox();
    expect(platform.requests).toEqual(direct.requests);
  });

  it('goes straight to the outbox while the browser is offline, with the notice', async () => {
    online = false;
    const platform = fakePlatform();
    const sender = setup(platform);
    expect((await sender.send({ row: SMS, text: 'offline reply' }).delivered).kind).toBe('queued');
    expect(platform.requests).toEqual([]);
    expect(notices).toEqual([{ message: OFFLINE_NOTICE, type: 'warning', timeout: 2500 }]);
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => [i.body, i.to, i.channel, i.tempId])).toEqual([
      ['offline reply', SMS.tc, 'tw', 'tmp-1'],
    ]);
  });

  it('is marked not sent, and reported so, when it can be neither sent nor stored', async () => {
    vi.stubGlobal('indexedDB', undefined);
    storage = createStorageService();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const sender = setup(fakePlatform([new TypeError('Failed to fetch')]));
    const handle = sender.send({ row: SMS, text: 'nowhere to go' });
    expect(await handle.stored).toBe(false);
    expect((await handle.delivered).kind).toBe('not-stored');
    expect(bubble(SMS, 'tmp-1')).toMatchObject({ st: 'failed', err: NOT_STORED_TEXT });
  });

  it('sends the replies of one conversation one after the other, while other conversations go on', async () => {
    let answerFirst!: (v: { body: unknown }) => void;
    const platform = fakePlatform([new Promise((r) => (answerFirst = r))]);
    const sender = setup(platform);
    const first = sender.send({ row: SMS, text: 'one' });
    const second = sender.send({ row: SMS, text: 'two' });
    const other = sender.send({ row: { ...SMS, id: '65c000000000000000000003' }, text: 'elsewhere' });
    await other.delivered;
    expect(platform.bodies()).toEqual(['one', 'elsewhere']);
    answerFirst({ body: { ok: true, mId: 'real-a' } });
    await Promise.all([first.delivered, second.delivered]);
    expect(platform.bodies()).toEqual(['one', 'elsewhere', 'two']);
  });

  it('gives up waiting for an answer after the time-out and keeps the reply for the outbox', async () => {
    vi.useFakeTimers();
    try {
      // A request that never answers; only its abort ends it.
      const fetch = vi.fn(
        (_url: string, init?: RequestInit) =>
          new Promise<Response>((_, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
      );
      const sender = setup(fakePlatform(), { fetch: fetch as unknown as typeof globalThis.fetch, sendTimeoutMs: 1000 });
      const handle = sender.send({ row: SMS, text: 'slow' });
      await vi.waitFor(() => expect(fetch).toHaveBeenCalled());
      await vi.advanceTimersByTimeAsync(1000);
      expect((await handle.delivered).kind).toBe('queued');
    } finally {
      vi.useRealTimers();
    }
  });
});
