import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { createStorageService, clearCacheOnSignout, type StorageServiceApi } from './StorageService';
import { createOutboxService, type OutboxDeps, type OutboxServiceApi } from './OutboxService';
import { bubblePatchFor, markBubbleSent, NOT_STORED_TEXT } from './bubbles';
import { flushWhenSocketConnects } from './index';
import { fakePlatform, freshIndexedDb, heldReply, type PlatformReply } from './testFixtures';
import type { MessageRecord } from '../types';

const ORG = 'org-a';
const NOW = 1_700_000_000_000;

let storage: StorageServiceApi;
let events: EventTarget;
const services: OutboxServiceApi[] = [];

function outbox(platform: ReturnType<typeof fakePlatform>, deps: Partial<OutboxDeps> = {}) {
  const service = createOutboxService({
    storage,
    getOrgId: () => ORG,
    fetch: platform.fetch,
    events,
    online: true,
    now: () => NOW,
    ...deps,
  });
  services.push(service);
  return service;
}

const reply = (tempId: string, body: string, chatId = 'chat-1') => ({ chatId, body, to: '+15550001', channel: 'tw', tempId });

beforeEach(() => {
  freshIndexedDb();
  storage = createStorageService({ now: () => NOW });
  events = new EventTarget();
});

afterEach(async () => {
  for (const s of services.splice(0)) s.dispose();
  (await storage.initDb())?.close();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('sending what waited offline', () => {
  it('sends two replies written offline in the order written once the browser is online again', async () => {
    const platform = fakePlatform();
    const box = outbox(platform, { online: false });
    const thread: Record<string, MessageRecord> = {
      'tmp-1': { id: 'tmp-1', b: 'first', st: 'sending', deliveryStatus: 'queued' },
      'tmp-2': { id: 'tmp-2', b: 'second', st: 'sending', deliveryStatus: 'queued' },
    };
    const sent: unknown[][] = [];
    const statuses: boolean[] = [];
    box.onMessageSent((tempId, realId, ...rest) => {
      sent.push([tempId, realId, ...rest]);
      markBubbleSent(thread, tempId, realId);
    });
    box.onStatusChange((online) => statuses.push(online));

    // Both written within the same millisecond: the order written must still hold.
    expect((await box.queueMessage(reply('tmp-1', 'first'))).queued).toBe(true);
    expect((await box.queueMessage({ ...reply('tmp-2', ''), body: undefined, text: 'second' })).queued).toBe(true);
    expect(box.state.pendingCount).toBe(2);
    await box.flushOutbox();
    expect(platform.requests).toEqual([]); // nothing is sent while offline

    events.dispatchEvent(new Event('online'));
    expect(box.state.isFlushing).toBe(true);
    await box.whenIdle();

    expect(statuses).toEqual([true]);
    expect(platform.requests).toEqual([
      { url: '/proc/chat?a=w', method: 'POST', encoding: 'multipart', fields: { a: 'w', to: '+15550001', b: 'first', cid: 'chat-1', c: 'tw' } },
      { url: '/proc/chat?a=w', method: 'POST', encoding: 'multipart', fields: { a: 'w', to: '+15550001', b: 'second', cid: 'chat-1', c: 'tw' } },
    ]);
    expect(sent).toEqual([
      ['tmp-1', 'real-1', 'chat-1', ORG, 'first'],
      ['tmp-2', 'real-2', 'chat-1', ORG, 'second'],
    ]);
    expect(thread).toEqual({
      'real-1': { id: 'real-1', b: 'first', st: 'sent', deliveryStatus: 'sent' },
      'real-2': { id: 'real-2', b: 'second', st: 'sent', deliveryStatus: 'sent' },
    });
    expect(box.state.pendingCount).toBe(0);
    expect(box.state.isFlushing).toBe(false);
    expect(await storage.getPendingOutboxMessages(ORG)).toEqual([]);
  });

  it.each<[string, PlatformReply, string]>([
    ['an error status', { status: 500, body: { err: 'boom' } }, 'boom'],
    ['an error status without a reason', { status: 502, body: '<html>Bad gateway</html>' }, 'HTTP 502'],
    ['ok false with status 200', { body: { ok: false, err: 'channel disconnected', err2: 'reconnect it' } }, 'channel disconnected: reconnect it'],
    ['ok false with only error', { body: { ok: false, error: 'Unknown recipient' } }, 'Unknown recipient'],
  ])('keeps a reply refused with %s as failed, with the reason, and still sends the next one', async (_label, refusal, reason) => {
    const platform = fakePlatform([refusal, { body: { ok: true, id: 'real-2' } }]);
    const box = outbox(platform);
    const sent: string[] = [];
    const failed: string[][] = [];
    box.onMessageSent((tempId) => sent.push(tempId));
    box.onMessageFailed((...args) => failed.push(args));
    await box.queueMessage(reply('tmp-1', 'first'));
    await box.queueMessage(reply('tmp-2', 'second'));

    await box.flushOutbox();

    expect(platform.bodies()).toEqual(['first', 'second']);
    expect(sent).toEqual(['tmp-2']);
    expect(failed).toEqual([['tmp-1', 'chat-1', reason]]);
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => [i.tempId, i.status, i.error])).toEqual([['tmp-1', 'failed', reason]]);
    expect([box.state.pendingCount, box.state.failedCount]).toEqual([0, 1]);

    // Neither the next flush nor a new reply of the conversation waits for it or sends it.
    await box.queueMessage(reply('tmp-3', 'third'));
    expect(await box.hasQueued('chat-1', 'tmp-3')).toBe(false);
    await box.flushOutbox();
    expect(platform.bodies()).toEqual(['first', 'second', 'third']);
  });

  it('sends a refused reply again on Retry, and forgets it on Discard', async () => {
    const platform = fakePlatform([{ body: { ok: false, err: 'no' } }, { body: { ok: false, err: 'no' } }]);
    const box = outbox(platform);
    const sent: string[] = [];
    box.onMessageSent((tempId, realId) => sent.push(`${tempId}>${realId}`));
    await box.queueMessage(reply('tmp-1', 'kept'));
    await box.queueMessage(reply('tmp-2', 'given up'));
    await box.flushOutbox();
    expect(box.state.failedCount).toBe(2);

    expect(await box.retryMessage('tmp-1')).toBe(true);
    await box.whenIdle();
    expect(sent).toEqual(['tmp-1>real-3']);
    expect(await box.discardMessage('tmp-2')).toBe(true);
    expect(await storage.getPendingOutboxMessages(ORG)).toEqual([]);
    expect([box.state.pendingCount, box.state.failedCount]).toEqual([0, 0]);
    expect(platform.bodies()).toEqual(['kept', 'given up', 'kept']);
    expect(await box.retryMessage('tmp-2')).toBe(false);
  });

  it('sends an item with the request it was written for, and an item stored by an older client with the outbox request', async () => {
    const first = outbox(fakePlatform(), { online: false });
    const card: Array<[string, string]> = [
      ['id', 'tmp-card'],
      ['c', 'chat-1'],
      ['b', '[Product Card] Trail Shell'],
      ['channel', 'fb'],
      ['to', 'psid-1'],
      ['oc', 'page-1'],
      ['meta_tag', 'HUMAN_AGENT'],
      ['meta_type', 'template'],
      ['meta_product', '{"title":"Trail Shell","price":"129"}'],
    ];
    await first.queueMessage({ ...reply('tmp-card', '[Product Card] Trail Shell'), request: { url: '/proc/sendexternal', fields: card } });
    // An item as clients stored it before items kept their own request.
    const db = await storage.initDb();
    await db!.put('outbox', { tempId: 'tmp-old', chatId: 'chat-2', orgId: ORG, body: 'old', to: '+15550002', channel: 'tw', queuedAt: NOW + 5, retryCount: 0, status: 'queued' });
    first.dispose();

    // A new page life reads both back from the database.
    const platform = fakePlatform([{ body: { ok: true, mId: 'm-card', id: 'other' } }, { body: { ok: true, id: 'm-old' } }]);
    const box = outbox(platform);
    const sent: string[][] = [];
    box.onMessageSent((tempId, realId, chatId) => sent.push([tempId, realId, chatId]));
    await box.flushOutbox();
    expect(platform.requests).toEqual([
      { url: '/proc/sendexternal', method: 'POST', encoding: 'form', fields: Object.fromEntries(card) },
      { url: '/proc/chat?a=w', method: 'POST', encoding: 'multipart', fields: { a: 'w', to: '+15550002', b: 'old', cid: 'chat-2', c: 'tw' } },
    ]);
    expect(sent).toEqual([['tmp-card', 'm-card', 'chat-1'], ['tmp-old', 'm-old', 'chat-2']]);
  });

  it('treats an answer to its own request without ok true as a refusal', async () => {
    const box = outbox(fakePlatform([{ body: { id: 'looks-like-an-id' } }]));
    await box.queueMessage({ ...reply('tmp-1', 'x'), request: { url: '/proc/sendexternal', fields: [['id', 'tmp-1'], ['c', 'chat-1'], ['b', 'x']] } });
    await box.flushOutbox();
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => i.status)).toEqual(['failed']);
  });

  it('moves a conversation the client made up to the id the platform answers, with every later item of it', async () => {
    const temp = 'ch-aaaaaaaaaaaaaaaaaaaaa';
    const platform = fakePlatform([{ body: { ok: true, mId: 'm-1', chatId: 'conv-real', channel: 'tw' } }]);
    const box = outbox(platform, { online: false });
    const renamed: string[][] = [];
    const sent: string[][] = [];
    box.onConversationRenamed((...args) => renamed.push(args));
    box.onMessageSent((tempId, realId, chatId) => sent.push([tempId, realId, chatId]));
    const fields = (id: string, b: string): Array<[string, string]> => [['id', id], ['c', temp], ['b', b], ['to', '+15550001'], ['channel', 'tw']];
    await box.queueMessage({ ...reply('tmp-1', 'first', temp), request: { url: '/proc/sendexternal', fields: fields('tmp-1', 'first') } });
    await box.queueMessage({ ...reply('tmp-2', 'second', temp), request: { url: '/proc/sendexternal', fields: fields('tmp-2', 'second') } });
    await box.queueMessage(reply('tmp-3', 'third', temp));

    events.dispatchEvent(new Event('online'));
    await box.whenIdle();
    expect(renamed).toEqual([[temp, 'conv-real', 'tw']]);
    expect(sent).toEqual([['tmp-1', 'm-1', 'conv-real'], ['tmp-2', 'real-2', 'conv-real'], ['tmp-3', 'real-3', 'conv-real']]);
    expect(platform.requests.map((r) => r.fields.c === 'tw' ? r.fields.cid : r.fields.c)).toEqual([temp, 'conv-real', 'conv-real']);
  });

  it('stops at a network failure and sends everything, in order, on the next online event', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const platform = fakePlatform([new TypeError('Failed to fetch')]);
    const box = outbox(platform);
    await box.queueMessage(reply('tmp-1', 'first'));
    await box.queueMessage(reply('tmp-2', 'second'));

    await box.flushOutbox();
    expect(platform.bodies()).toEqual(['first']);
    expect(box.state.pendingCount).toBe(2);
    expect(warn).toHaveBeenCalledWith('OutboxService flush item failed, will retry later:', expect.any(TypeError));

    events.dispatchEvent(new Event('online'));
    await box.whenIdle();
    expect(platform.bodies()).toEqual(['first', 'first', 'second']);
    expect(box.state.pendingCount).toBe(0);
  });

  it.each<[string, PlatformReply, string]>([
    ['id', { body: { ok: true, id: 'abc', msg_id: 'ignored' } }, 'abc'],
    ['msg_id', { body: { msg_id: 77 } }, '77'],
    ['an empty answer', { body: {} }, `msg_${NOW}`],
    ['an answer that is not JSON', { body: '<html>ok</html>' }, `msg_${NOW}`],
  ])('takes the real id from %s', async (_label, answer, realId) => {
    const box = outbox(fakePlatform([answer]));
    const ids: string[] = [];
    box.onMessageSent((_tempId, id) => ids.push(id));
    await box.queueMessage(reply('tmp-1', 'hello'));
    await box.flushOutbox();
    expect(ids).toEqual([realId]);
  });

  it('leaves the channel field out when the item has none', async () => {
    const platform = fakePlatform();
    const box = outbox(platform);
    await storage.saveOutboxMessage({ chatId: 'c', body: 'x', tempId: 't' }, ORG);
    // A stored item whose channel was lost (written by an older client).
    const db = await storage.initDb();
    await db!.put('outbox', { ...(await db!.get('outbox', 't'))!, channel: '' });
    await box.flushOutbox();
    expect(platform.requests[0].fields).toEqual({ a: 'w', to: '', b: 'x', cid: 'c' });
  });
});

describe('what is never sent', () => {
  it('sends nothing without an organisation, and never the items of another organisation', async () => {
    const platform = fakePlatform();
    let org = 'org-b';
    const box = outbox(platform, { getOrgId: () => org });
    await box.queueMessage(reply('tmp-b', 'for b'));

    org = 'default';
    await box.flushOutbox();
    org = ORG;
    await box.flushOutbox();
    expect(platform.requests).toEqual([]);
    expect(box.state.pendingCount).toBe(0);

    org = 'org-b';
    await box.flushOutbox();
    expect(platform.bodies()).toEqual(['for b']);
  });
});

describe('sign-out', () => {
  it('leaves no cached rows after sign-out while queued replies still go out for their organisation', async () => {
    const before = outbox(fakePlatform(), { online: false });
    clearCacheOnSignout(storage, events);
    await storage.saveCachedChats([{ id: 'chat-1', n: 'Ann' }], ORG);
    await before.queueMessage(reply('tmp-1', 'written before sign-out'));

    events.dispatchEvent(new Event('quillmere-signout'));
    await vi.waitFor(async () => expect(await storage.getCachedChats(ORG)).toEqual([]));
    (await storage.initDb())!.close();

    // A new start of the client, signed in to the same organisation.
    storage = createStorageService();
    const platform = fakePlatform();
    const after = outbox(platform);
    expect(await storage.getCachedChats(ORG)).toEqual([]);
    await after.refreshPendingCount();
    expect(after.state.pendingCount).toBe(1);
    await after.flushOutbox();
    expect(platform.requests.map((r) => [r.fields.cid, r.fields.b])).toEqual([['chat-1', 'written before sign-out']]);
    expect(after.state.pendingCount).toBe(0);
  });
});

describe('a reply that cannot be stored', () => {
  it.each([
    ['IndexedDB is unavailable', async () => vi.stubGlobal('indexedDB', undefined)],
    ['the write fails', async () => (await storage.initDb())!.close()],
  ])('is reported as not queued when %s, and the chat goes on without cache', async (_label, breakDb) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await breakDb();
    const platform = fakePlatform();
    const box = outbox(platform, { online: false });

    const result = await box.queueMessage(reply('tmp-1', 'do not lose me'));

    expect(result).toMatchObject({ queued: false, reason: 'not-stored', item: { tempId: 'tmp-1', body: 'do not lose me' } });
    expect(bubblePatchFor(result)).toMatchObject({ st: 'failed', err: NOT_STORED_TEXT });
    expect(box.state.pendingCount).toBe(0);
    expect(await storage.saveCachedChats([{ id: 'a' }], ORG)).toBe(false);
    expect(await storage.getCachedChats(ORG)).toEqual([]);
    events.dispatchEvent(new Event('online'));
    await box.whenIdle();
    expect(platform.requests).toEqual([]);
  });

  it('is reported as not queued without an organisation', async () => {
    const box = outbox(fakePlatform(), { getOrgId: () => '' });
    const result = await box.queueMessage(reply('tmp-1', 'nowhere to go'));
    expect(result).toMatchObject({ queued: false, reason: 'no-organisation' });
    expect(await storage.getPendingOutboxMessages()).toEqual([]);
  });

  it('shows a stored reply as waiting', async () => {
    const result = await outbox(fakePlatform()).queueMessage(reply('tmp-1', 'kept'));
    expect(bubblePatchFor(result)).toEqual({ st: 'sending', deliveryStatus: 'queued' });
  });
});

describe('flush triggers', () => {
  it('flushes when the socket connects although the browser said it was online all along', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const platform = fakePlatform([new TypeError('Failed to fetch')]);
    const box = outbox(platform);
    await box.queueMessage(reply('tmp-1', 'first'));
    await box.flushOutbox(); // the platform is down: the item stays
    const connected = ref(false);
    const scope = effectScope();
    scope.run(() => flushWhenSocketConnects(connected, box));

    connected.value = true;
    await nextTick();
    await box.whenIdle();
    expect(platform.bodies()).toEqual(['first', 'first']);
    expect(box.state.pendingCount).toBe(0);
    scope.stop();
  });

  it('treats a socket connection while the browser reports offline as coming online', async () => {
    const platform = fakePlatform();
    const box = outbox(platform, { online: false });
    const statuses: boolean[] = [];
    box.onStatusChange((online) => statuses.push(online));
    await box.queueMessage(reply('tmp-1', 'first'));

    await box.notifySocketConnected();

    expect(statuses).toEqual([true]);
    expect(box.state.isOnline).toBe(true);
    expect(platform.bodies()).toEqual(['first']);
  });

  it('stops the offline state and the listeners on the offline event', async () => {
    const box = outbox(fakePlatform());
    const statuses: boolean[] = [];
    const remove = box.onStatusChange((online) => statuses.push(online));
    events.dispatchEvent(new Event('offline'));
    remove();
    events.dispatchEvent(new Event('online'));
    await box.whenIdle();
    expect(statuses).toEqual([false]);
    expect(box.state.isOnline).toBe(true);
  });
});

describe('concurrent flushes', () => {
  it('sends each item once when the browser, the socket and the page all trigger a flush at once', async () => {
    const first = heldReply({ ok: true, id: 'real-1' });
    const platform = fakePlatform([first.reply]);
    const box = outbox(platform, { online: false });
    const sent: string[] = [];
    box.onMessageSent((tempId) => sent.push(tempId));
    const remove = vi.spyOn(storage, 'removeOutboxMessage');
    await box.queueMessage(reply('tmp-1', 'first'));
    await box.queueMessage(reply('tmp-2', 'second'));

    events.dispatchEvent(new Event('online'));
    const triggers = [box.notifySocketConnected(), box.flushOutbox(), box.flushOutbox()];
    await vi.waitFor(() => expect(platform.requests).toHaveLength(1));
    // A reply queued while the first send is in flight goes out in the same flush.
    await box.queueMessage(reply('tmp-3', 'third'));
    void box.flushOutbox();
    first.release();
    await Promise.all(triggers);
    await box.whenIdle();

    expect(platform.bodies()).toEqual(['first', 'second', 'third']);
    expect(sent).toEqual(['tmp-1', 'tmp-2', 'tmp-3']);
    expect(remove.mock.calls.map(([id]) => id)).toEqual(['tmp-1', 'tmp-2', 'tmp-3']);
    expect(box.state.pendingCount).toBe(0);
  });

  it('does not send again a reply the platform accepted when its removal failed', async () => {
    const platform = fakePlatform();
    const box = outbox(platform);
    const sent: string[] = [];
    box.onMessageSent((tempId) => sent.push(tempId));
    const remove = vi.spyOn(storage, 'removeOutboxMessage').mockResolvedValueOnce(false);
    await box.queueMessage(reply('tmp-1', 'first'));

    await box.flushOutbox();
    expect(sent).toEqual(['tmp-1']);
    expect(await storage.getPendingOutboxMessages(ORG)).toHaveLength(1); // still in the database
    expect(box.state.pendingCount).toBe(0); // but not waiting any more

    await box.flushOutbox();
    expect(platform.bodies()).toEqual(['first']);
    expect(sent).toEqual(['tmp-1']);
    expect(remove).toHaveBeenCalledTimes(2);
    expect(await storage.getPendingOutboxMessages(ORG)).toEqual([]);
  });
});

describe('replies held during their own send', () => {
  it('are stored but neither counted nor flushed, and hold back the later items of their conversation only', async () => {
    const platform = fakePlatform();
    const box = outbox(platform);
    expect((await box.holdMessage(reply('tmp-1', 'direct', 'chat-1'))).queued).toBe(true);
    await box.queueMessage(reply('tmp-2', 'behind it', 'chat-1'));
    await box.queueMessage(reply('tmp-3', 'elsewhere', 'chat-2'));
    expect(box.state.pendingCount).toBe(2);
    expect(await box.hasQueued('chat-1', 'tmp-2')).toBe(false); // only the held one is older
    expect(await box.hasQueued('chat-1')).toBe(true);
    expect(await box.hasQueued('chat-2', 'tmp-3')).toBe(false);

    await box.flushOutbox();
    expect(platform.bodies()).toEqual(['elsewhere']);

    // Its own send failed at the network level: it waits like the others, before them.
    await box.release('tmp-1', 'queued');
    expect(box.state.pendingCount).toBe(2);
    await box.flushOutbox();
    expect(platform.bodies()).toEqual(['elsewhere', 'direct', 'behind it']);
    expect(box.state.pendingCount).toBe(0);
  });

  it('leave the outbox when their own send was taken', async () => {
    const platform = fakePlatform();
    const box = outbox(platform);
    await box.holdMessage(reply('tmp-1', 'direct'));
    await box.release('tmp-1', 'sent');
    await box.release('tmp-1', 'queued'); // a second release changes nothing
    expect(await storage.getPendingOutboxMessages(ORG)).toEqual([]);
    await box.flushOutbox();
    expect(platform.requests).toEqual([]);
  });

  it('stay, marked failed with the reason, when their own send was refused, and are never sent by a flush', async () => {
    const platform = fakePlatform();
    const box = outbox(platform);
    await box.holdMessage(reply('tmp-1', 'direct'));
    await box.release('tmp-1', 'refused', 'Carrier rejected the message');
    await box.release('tmp-1', 'queued');
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => [i.status, i.error])).toEqual([['failed', 'Carrier rejected the message']]);
    await box.flushOutbox();
    expect(platform.requests).toEqual([]);
    expect([box.state.pendingCount, box.state.failedCount]).toEqual([0, 1]);
  });

  it('come back as ordinary queued replies in a new page life', async () => {
    const box = outbox(fakePlatform());
    await box.holdMessage(reply('tmp-1', 'interrupted by a reload'));
    const platform = fakePlatform();
    await outbox(platform).flushOutbox();
    expect(platform.requests.map((r) => [r.url, r.fields.b])).toEqual([['/proc/chat?a=w', 'interrupted by a reload']]);
  });
});

describe('bubbles', () => {
  it('lets a message already delivered under its real id win over the temporary bubble', () => {
    const thread: Record<string, MessageRecord> = {
      'tmp-1': { id: 'tmp-1', b: 'hi', st: 'sending' },
      'real-1': { id: 'real-1', b: 'hi', st: 'delivered' },
    };
    expect(markBubbleSent(thread, 'tmp-1', 'real-1')).toBe(true);
    expect(thread).toEqual({ 'real-1': { id: 'real-1', b: 'hi', st: 'delivered' } });
    expect(markBubbleSent(thread, 'tmp-1', 'real-1')).toBe(false);
  });
});
