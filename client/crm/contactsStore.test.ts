import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { computed, effectScope, nextTick } from 'vue';
import { fakeFetch, settle } from '../core/stores/fake-fetch';
import { useWsStore } from '../core/socket/wsstore';
import { useGlobalStore } from '../core/stores/global';
import { READ_ALL_PATH, patchListedContact, removeListedContact, upsertListedContact, useContactsStore } from './contactsStore';
import { useContactLive } from './list/useContactLive';

const LIST = [
  { id: 'c1', n: 'Ann', t: 'VIP' },
  { id: 'c2', n: 'Bo' },
];

beforeEach(() => {
  setActivePinia(createPinia());
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => vi.unstubAllGlobals());

describe('read-all', () => {
  test.each<[string, unknown]>([
    ['an object', { ok: true, contacts: LIST }],
    ['an HTML error page', '<html><body>Bad gateway</body></html>'],
    ['a network failure', new TypeError('Failed to fetch')],
    ['a 500 answer', new Response(JSON.stringify(LIST), { status: 500 })],
  ])('%s leaves an empty list', async (_n, answer) => {
    fakeFetch({ [READ_ALL_PATH]: answer });
    const store = useContactsStore();
    store.contacts = LIST;
    await store.readAll();
    expect(store.contacts).toEqual([]);
    expect(store.loading).toBe(false);
  });

  test('a list is kept, entries that are not records dropped', async () => {
    fakeFetch({ [READ_ALL_PATH]: [...LIST, 'x', null, [1]] });
    const store = useContactsStore();
    await store.readAll();
    expect(store.contacts).toEqual(LIST);
    expect(store.prepared.map((p) => [...p.tags])).toEqual([['VIP'], []]);
  });

  test('field definitions drop the state field "ds"', async () => {
    fakeFetch({ '/proc2/contacts?a=cfr': { ok: true, input: [{ n: 'f', l: 'First' }, { n: 'ds', l: 'State' }, 'bad'], y: 3 } });
    const store = useContactsStore();
    await store.readFields();
    expect(store.fields).toEqual([{ n: 'f', l: 'First' }]);
  });
});

describe('delete', () => {
  test.each<[string, unknown]>([
    ['a network failure', new TypeError('Failed to fetch')],
    ['an HTTP error', new Response('{"ok":false}', { status: 500 })],
    ['ok false', { ok: false, err: 'locked' }],
  ])('%s puts the contact back where it was and reports the error', async (_n, answer) => {
    fakeFetch({ '/proc2/contacts?a=d': answer });
    const store = useContactsStore();
    store.contacts = [...LIST, { id: 'c3', n: 'Cy' }];
    const done = store.deleteContact('c2');
    expect(store.contacts.map((c) => c.id)).toEqual(['c1', 'c3']);
    expect(await done).not.toBe('');
    expect(store.contacts.map((c) => c.id)).toEqual(['c1', 'c2', 'c3']);
  });

  test('an accepted delete keeps the contact off the list', async () => {
    const net = fakeFetch({ '/proc2/contacts?a=d': { ok: true } });
    const store = useContactsStore();
    store.contacts = LIST;
    expect(await store.deleteContact('c1')).toBe('');
    expect(store.contacts.map((c) => c.id)).toEqual(['c2']);
    expect(net.calls[0].url).toBe('/proc2/contacts?a=d&i=c1');
  });
});

describe('live updates', () => {
  function setup() {
    // Each read waits until the test releases it, so reads in flight can be counted.
    let reads = 0;
    const waiting: Array<() => void> = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) => {
        if (url !== READ_ALL_PATH) throw new TypeError('Failed to fetch ' + url);
        reads++;
        await new Promise<void>((resolve) => waiting.push(resolve));
        return new Response(JSON.stringify(LIST));
      }),
    );
    const release = async () => {
      waiting.shift()?.();
      await settle();
    };
    const global = useGlobalStore();
    global.gvars = { UID: 'u1', OS: 'org1', UOS: 'org1' };
    const ws = useWsStore();
    const store = useContactsStore();
    const scope = effectScope();
    scope.run(() => useContactLive());
    const push = async (f: Record<string, unknown>) => {
      ws.msg = f;
      await nextTick();
    };
    return { global, ws, store, scope, push, reads: () => reads, release };
  }

  test('a created contact is inserted once; a burst of frames makes one read in flight and one after it', async () => {
    const env = setup();
    const created = { type: 'contact_created', os: 'org1', contact: { id: 'c9', n: 'New' } };
    await env.push(created);
    await env.push({ ...created });
    expect(env.store.contacts.filter((c) => c.id === 'c9')).toHaveLength(1);
    await env.push({ type: 'contact_updated', id: 'c9', k: 'ow', ow: ['u2'] });
    expect(env.store.contacts[0]).toMatchObject({ id: 'c9', ow: ['u2'] });
    await env.push({ type: 'contacts_merged', action: 'reload_chats' });
    await env.push({ a: 'reload_chats' });
    await settle();
    expect(env.reads()).toBe(1);
    await env.release();
    expect(env.reads()).toBe(2);
    await env.release();
    expect(env.reads()).toBe(2);
    env.scope.stop();
  });

  test('frames of another organisation or without a contact change nothing and read nothing', async () => {
    const env = setup();
    await env.push({ type: 'contact_created', os: 'org2', contact: { id: 'c9' } });
    await env.push({ type: 'contact_created', os: 'org1' });
    await env.push({ type: 'contacts_merged', os: 'org2' });
    await settle();
    expect(env.store.contacts).toEqual([]);
    expect(env.reads()).toBe(0);
    env.scope.stop();
  });

  test('an organisation change re-reads the contacts', async () => {
    const env = setup();
    env.global.gvars = { ...env.global.gvars, UOS: 'org2', OS: 'org2' };
    await nextTick();
    await settle();
    expect(env.reads()).toBe(1);
    env.scope.stop();
  });
});

describe('list changes from the editor, the add form and the merge dialog', () => {
  // The page draws the list through computed values over the shallowly watched array:
  // a change made in place would be on the list but never on screen.
  test('each change is seen by what the page computes from the list', () => {
    const store = useContactsStore();
    store.contacts = LIST.map((c) => ({ ...c }));
    const names = computed(() => store.contacts.map((c) => c.n).join(','));
    expect(names.value).toBe('Ann,Bo');
    upsertListedContact(store, { id: 'c3', n: 'Cy' });
    expect(names.value).toBe('Cy,Ann,Bo');
    upsertListedContact(store, { id: 'c1', n: 'Anna' });
    expect(names.value).toBe('Cy,Anna,Bo');
    patchListedContact(store, 'c2', { n: 'Bob' });
    expect(names.value).toBe('Cy,Anna,Bob');
    removeListedContact(store, 'c3');
    expect(names.value).toBe('Anna,Bob');
  });
});
