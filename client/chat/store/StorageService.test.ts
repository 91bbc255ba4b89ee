import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openDB } from 'idb';
import { reactive } from 'vue';
import { ORG_SWITCH_EVENT, announceAndWait } from '../../core/stores/localData';
import { SIGNOUT_EVENT } from '../../core/stores/signout';
import { clearCacheOnSignout, createStorageService, DB_NAME, plainCopy, type StorageServiceApi } from './StorageService';
import { freshIndexedDb } from './testFixtures';

const ORG = 'org-a';
const OTHER = 'org-b';
const NOW = 1_700_000_000_000;

let storage: StorageServiceApi;

beforeEach(() => {
  freshIndexedDb();
  storage = createStorageService({ now: () => NOW });
});

afterEach(async () => {
  (await storage.initDb())?.close();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('database', () => {
  it('creates the four stores with their indexes', async () => {
    const db = await storage.initDb();
    expect(db?.version).toBe(2);
    const layout = Object.fromEntries(
      [...db!.objectStoreNames].map((name) => {
        const store = db!.transaction(name).store;
        return [name, { key: store.keyPath, indexes: [...store.indexNames].sort() }];
      }),
    );
    expect(layout).toEqual({
      chats: { key: 'id', indexes: ['orgId', 'unreadCount', 'updatedAt'] },
      messages: { key: 'id', indexes: ['chatId', 'deliveryStatus', 'orgId', 'timestamp'] },
      contacts: { key: 'id', indexes: ['email', 'name', 'orgId', 'phone'] },
      outbox: { key: 'tempId', indexes: ['chatId', 'orgId', 'queuedAt', 'status'] },
    });
  });

  it('adds the organisation index to stores of an older version and keeps their records', async () => {
    const old = await openDB(DB_NAME, 1, {
      upgrade(db) {
        const chats = db.createObjectStore('chats', { keyPath: 'id' });
        chats.createIndex('updatedAt', 'updatedAt');
        db.createObjectStore('outbox', { keyPath: 'tempId' });
      },
    });
    await old.put('chats', { id: 'c1', orgId: ORG, updatedAt: 5, n: 'Kept' });
    await old.put('outbox', { tempId: 'tmp-1', orgId: ORG, chatId: 'c1', body: 'hi', queuedAt: 1 });
    old.close();

    expect((await storage.getCachedChats(ORG)).map((r) => r.n)).toEqual(['Kept']);
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => i.tempId)).toEqual(['tmp-1']);
    const db = await storage.initDb();
    expect([...db!.transaction('chats').store.indexNames].sort()).toEqual(['orgId', 'unreadCount', 'updatedAt']);
  });

  it('opens once and shares the connection', async () => {
    const [a, b] = await Promise.all([storage.initDb(), storage.initDb()]);
    expect(a).not.toBeNull();
    expect(a).toBe(b);
  });
});

describe('conversation rows', () => {
  it('keys rows by id, _id or i, scopes them to the organisation and reads them newest first', async () => {
    const rows = [
      { id: 'a', n: 'Ann', lm: 300 },
      { _id: 'b', n: 'Bob', lastModified: 500 },
      { i: 'c', n: 'Cy' }, // no time of its own: now
      { n: 'No id' },
    ];
    expect(await storage.saveCachedChats(rows, ORG)).toBe(true);
    expect(await storage.saveCachedChats([{ id: 'z', n: 'Other org' }], OTHER)).toBe(true);

    const cached = await storage.getCachedChats(ORG);
    expect(cached.map((r) => [r.id, r.n, r.orgId, r.updatedAt])).toEqual([
      ['c', 'Cy', ORG, NOW],
      ['b', 'Bob', ORG, 500],
      ['a', 'Ann', ORG, 300],
    ]);
  });

  it('writes only the first 100 rows of a page', async () => {
    const rows = Array.from({ length: 120 }, (_, n) => ({ id: `r${n}`, lm: n }));
    await storage.saveCachedChats(rows, ORG);
    const ids = (await storage.getCachedChats(ORG)).map((r) => r.id);
    expect(ids).toHaveLength(100);
    expect(ids).toContain('r99');
    expect(ids).not.toContain('r100');
  });

  it.each([[''], ['default'], ['  ']])('has no organisation for the id %j', async (org) => {
    expect(await storage.saveCachedChats([{ id: 'a' }], org)).toBe(false);
    expect(await storage.getCachedChats(org)).toEqual([]);
  });

  it('stores a reactive row and keeps what can be copied of one that cannot be copied whole', async () => {
    const cyclic: Record<string, unknown> = { id: 'cyc', n: 'Loop', ur: 2, online: false, p: null, g: ['i1'] };
    cyclic.self = cyclic;
    const rows = [reactive({ id: 'rx', n: 'Reactive', tags: ['t1'] }), cyclic];
    expect(await storage.saveCachedChats(rows, ORG)).toBe(true);

    const byId = Object.fromEntries((await storage.getCachedChats(ORG)).map((r) => [r.id, r]));
    expect(byId.rx).toMatchObject({ n: 'Reactive', tags: ['t1'] });
    expect(byId.cyc).toEqual({ id: 'cyc', n: 'Loop', ur: 2, online: false, p: null, g: ['i1'], orgId: ORG, updatedAt: NOW });
  });
});

describe('messages', () => {
  it('keeps the last 50 messages with their defaults and reads them oldest first', async () => {
    const messages = Array.from({ length: 55 }, (_, n) => ({ id: `m${n}`, b: `text ${n}`, d: 1_000 + n }));
    expect(await storage.saveCachedMessages('chat-1', messages, ORG)).toBe(true);
    const cached = await storage.getCachedMessages('chat-1', ORG);
    expect(cached).toHaveLength(50);
    expect(cached[0]).toMatchObject({ id: 'm5', chatId: 'chat-1', orgId: ORG, deliveryStatus: 'sent', timestamp: 1_005_000 });
    expect(cached.map((m) => m.id)).toEqual(messages.slice(5).map((m) => m.id));
  });

  it.each([
    ['explicit timestamp', { timestamp: 42 }, 42],
    ['numeric t', { t: 7, d: 1_000 }, 7],
    ['target id in t', { t: 'user-9', d: 1_000 }, 1_000_000],
    ['time in milliseconds', { d: 1_700_000_000_123 }, 1_700_000_000_123],
    ['no time at all', {}, NOW],
  ])('takes the time from %s', async (_label, fields, expected) => {
    await storage.saveCachedMessages('chat-1', [{ id: 'm', ...fields }], ORG);
    expect((await storage.getCachedMessages('chat-1'))[0].timestamp).toBe(expected);
  });

  it('gives a message without id a temporary one and keeps its own delivery status', async () => {
    await storage.saveCachedMessages('chat-1', [{ b: 'draft', deliveryStatus: 'queued' }], ORG);
    const [only] = await storage.getCachedMessages('chat-1', ORG);
    expect(only.id).toMatch(new RegExp(`^temp_${NOW}_`));
    expect(only.deliveryStatus).toBe('queued');
  });

  it('hides messages of another organisation but not those stored without one', async () => {
    await storage.saveCachedMessages('chat-1', [{ id: 'mine', d: 1 }], ORG);
    await storage.saveCachedMessages('chat-1', [{ id: 'theirs', d: 2 }], OTHER);
    await storage.saveCachedMessages('chat-1', [{ id: 'own-org', d: 3, os: OTHER }]);
    await storage.saveCachedMessages('chat-1', [{ id: 'unscoped', d: 4 }]);
    await storage.saveCachedMessages('chat-2', [{ id: 'elsewhere', d: 5 }], ORG);

    expect((await storage.getCachedMessages('chat-1', ORG)).map((m) => m.id)).toEqual(['mine', 'unscoped']);
    expect((await storage.getCachedMessages('chat-1')).map((m) => m.id)).toEqual(['mine', 'theirs', 'own-org', 'unscoped']);
  });
});

describe('outbox items', () => {
  it('stores items with their defaults, in the order written even within one millisecond', async () => {
    const first = await storage.saveOutboxMessage({ chatId: 'c1', body: 'one', to: '+15550001', tempId: 'tmp-1' }, ORG);
    const second = await storage.saveOutboxMessage({ chatId: 'c1', body: 'two' }, ORG);
    await storage.saveOutboxMessage({ chatId: 'c9', body: 'theirs', tempId: 'tmp-9' }, OTHER);

    expect(first).toEqual({
      tempId: 'tmp-1', chatId: 'c1', orgId: ORG, body: 'one', to: '+15550001',
      channel: 'sms', queuedAt: NOW, retryCount: 0, status: 'queued',
    });
    expect(second?.tempId).toMatch(new RegExp(`^temp_msg_${NOW}`));
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => i.body)).toEqual(['one', 'two']);
    expect(await storage.getPendingOutboxMessages()).toHaveLength(3);

    expect(await storage.removeOutboxMessage('tmp-1')).toBe(true);
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => i.body)).toEqual(['two']);
  });

  it('changes an item in place: its place in the queue stays, a cleared reason goes, an unknown item is null', async () => {
    await storage.saveOutboxMessage({ chatId: 'c1', body: 'one', tempId: 'tmp-1' }, ORG);
    await storage.saveOutboxMessage({ chatId: 'c1', body: 'two', tempId: 'tmp-2' }, ORG);
    const failed = await storage.updateOutboxMessage('tmp-1', { status: 'failed', error: 'refused' });
    expect(failed).toMatchObject({ tempId: 'tmp-1', status: 'failed', error: 'refused', queuedAt: NOW });
    const again = await storage.updateOutboxMessage('tmp-1', { status: 'queued', error: undefined });
    expect(again && 'error' in again).toBe(false);
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => [i.tempId, i.status])).toEqual([['tmp-1', 'queued'], ['tmp-2', 'queued']]);
    expect(await storage.updateOutboxMessage('tmp-none', { status: 'failed' })).toBeNull();
  });

  it('refuses an item without organisation, which could never be sent', async () => {
    expect(await storage.saveOutboxMessage({ chatId: 'c1', body: 'lost?' }, 'default')).toBeNull();
    expect(await storage.getPendingOutboxMessages()).toEqual([]);
  });
});

describe('clearing', () => {
  it('forgets one deleted conversation with its messages and leaves the others', async () => {
    await storage.saveCachedChats([{ id: 'c1', n: 'A' }, { id: 'c2', n: 'B' }], ORG);
    await storage.saveCachedMessages('c1', [{ id: 'm1', b: 'x' }, { id: 'm2', b: 'y' }], ORG);
    await storage.saveCachedMessages('c2', [{ id: 'm3', b: 'z' }], ORG);
    expect(await storage.removeCachedChat('c1')).toBe(true);
    expect((await storage.getCachedChats(ORG)).map((r) => r.id)).toEqual(['c2']);
    expect(await storage.getCachedMessages('c1', ORG)).toEqual([]);
    expect((await storage.getCachedMessages('c2', ORG)).map((m) => m.id)).toEqual(['m3']);
  });

  it('empties rows and messages on sign-out and keeps the outbox', async () => {
    const events = new EventTarget();
    clearCacheOnSignout(storage, events);
    await storage.saveCachedChats([{ id: 'a' }], ORG);
    await storage.saveCachedMessages('a', [{ id: 'm' }], ORG);
    await storage.saveOutboxMessage({ chatId: 'a', body: 'still going out', tempId: 'tmp-1' }, ORG);

    events.dispatchEvent(new Event('quillmere-signout'));

    await vi.waitFor(async () => expect(await storage.getCachedChats(ORG)).toEqual([]));
    expect(await storage.getCachedMessages('a')).toEqual([]);
    expect((await storage.getPendingOutboxMessages(ORG)).map((i) => i.tempId)).toEqual(['tmp-1']);
  });

  it.each([SIGNOUT_EVENT, ORG_SWITCH_EVENT])('hands its wipe to the announcer of %s, who waits for it', async (name) => {
    const events = new EventTarget();
    clearCacheOnSignout(storage, events);
    await storage.saveCachedChats([{ id: 'a' }], ORG);
    await announceAndWait(name, events);
    expect(await storage.getCachedChats(ORG)).toEqual([]);
  });
});

describe('without a usable database', () => {
  const neutral = async (s: StorageServiceApi) => ({
    saveChats: await s.saveCachedChats([{ id: 'a' }], ORG),
    chats: await s.getCachedChats(ORG),
    saveMessages: await s.saveCachedMessages('a', [{ id: 'm' }], ORG),
    messages: await s.getCachedMessages('a', ORG),
    queued: await s.saveOutboxMessage({ chatId: 'a', body: 'hi' }, ORG),
    pending: await s.getPendingOutboxMessages(ORG),
    removed: await s.removeOutboxMessage('tmp-1'),
    updated: await s.updateOutboxMessage('tmp-1', { status: 'failed' }),
    cleared: await s.clearCache(),
  });
  const NEUTRAL = {
    saveChats: false, chats: [], saveMessages: false, messages: [], queued: null, pending: [], removed: false, updated: null, cleared: false,
  };

  it.each([
    ['IndexedDB is missing', () => vi.stubGlobal('indexedDB', undefined)],
    ['opening is refused', () => vi.stubGlobal('indexedDB', { open: () => { throw new DOMException('denied', 'SecurityError'); } })],
  ])('every operation resolves to its neutral value when %s', async (_label, breakDb) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    breakDb();
    const broken = createStorageService();
    expect(await broken.initDb()).toBeNull();
    expect(await neutral(broken)).toEqual(NEUTRAL);
    expect(log).toHaveBeenCalledWith('StorageService: IndexedDB open failed:', expect.anything());
  });

  it('every operation resolves to its neutral value when the connection is gone', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    (await storage.initDb())!.close();
    expect(await neutral(storage)).toEqual(NEUTRAL);
    expect(log).toHaveBeenCalledWith('StorageService saveOutboxMessage error:', expect.anything());
  });

  it('copies what it can of a record', () => {
    const big = { id: 'x', n: 1n, nested: { ok: true } };
    expect(plainCopy(big)).toEqual({ id: 'x', nested: { ok: true } });
  });
});
