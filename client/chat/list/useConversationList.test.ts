import { afterEach, describe, expect, test, vi } from 'vitest';
import { effectScope, nextTick } from 'vue';
import type { ConversationRow } from '../types';
import { createListRealtime, type RealtimeEnv } from './listRealtime';
import { KEEP_HEAD_MS, useConversationList, type ListEnv } from './useConversationList';
import { cachedRow, fakeEnv, fakePlatform, held, idOf, makeRows, pagedList, type Route } from './testPlatform';

const flush = async () => {
  for (let k = 0; k < 10; k++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
  await nextTick();
};

const scopes: ReturnType<typeof effectScope>[] = [];
afterEach(() => {
  for (const s of scopes.splice(0)) s.stop();
  vi.useRealTimers();
});

function mount(routes: Record<string, Route>, over: Partial<ListEnv> = {}) {
  const platform = fakePlatform(routes);
  const fx = fakeEnv(platform.fetch, over);
  const scope = effectScope();
  scopes.push(scope);
  const list = scope.run(() => useConversationList(fx.env))!;
  return { list, platform, ...fx };
}

const ids = (rows: ConversationRow[]) => rows.map((r) => r.id);

describe('start and paging', () => {
  test('rows kept on the device show at once; the first page replaces them and its head is kept again', async () => {
    const all = makeRows(120);
    const page1 = held();
    const { list, cached, saved } = mount({ 'a=listchat': (url) => (url.includes('&p=1&') ? page1.promise.then(() => pagedList(() => all)(url)) : pagedList(() => all)(url)) });
    cached.push(cachedRow(makeRows(1, 999)[0]));
    const started = list.start();
    await flush();
    expect(ids(list.sortedChats.value)).toEqual([idOf(999)]);
    expect(list.provisional.value).toBe(true);
    page1.release(undefined);
    await started;
    expect(list.sortedChats.value).toHaveLength(50);
    expect(list.sortedChats.value.some((r) => r.id === idOf(999))).toBe(false);
    expect(saved.at(-1)).toMatchObject({ org: 'org-1' });
    expect(saved.at(-1)!.rows).toHaveLength(50);
  });

  test('a failed first page keeps the rows from the device and ends paging', async () => {
    const { list, cached } = mount({ 'a=listchat': () => new TypeError('offline') });
    cached.push(...makeRows(2).map(cachedRow));
    await list.start();
    expect(list.sortedChats.value).toHaveLength(2);
    expect(list.moreAllowed.value).toBe(false);
  });

  test('pages of 50 then 100 until a short page; requests carry status and inboxes; no overlap', async () => {
    const all = makeRows(180);
    const { list, platform } = mount({ 'a=listchat': pagedList(() => all) });
    await list.start();
    const done = vi.fn();
    await list.moreChats(0, done);
    expect(done).toHaveBeenLastCalledWith(false);
    await list.moreChats(0, done);
    expect(done).toHaveBeenLastCalledWith(true); // 30 rows: a short page
    expect(list.rows.value).toHaveLength(180);
    expect(new Set(ids(list.rows.value)).size).toBe(180);
    expect(platform.callsTo('a=listchat')).toEqual([
      '/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=1&igs=ib-main,ib-sales',
      '/proc2/chat?a=listchat&lf=50&l=100&p=2&ds=1&igs=ib-main,ib-sales',
      '/proc2/chat?a=listchat&lf=50&l=100&p=3&ds=1&igs=ib-main,ib-sales',
    ]);
    await list.moreChats(0, done);
    expect(platform.callsTo('a=listchat')).toHaveLength(3);
  });

  test('the assistant page asks for c=ai; the first page waits for inboxes only 500 ms', async () => {
    vi.useFakeTimers();
    const { list, platform } = mount({ 'a=listchat': pagedList(() => []) }, { aiMode: () => true, groups: () => ({}) });
    await list.start();
    expect(platform.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(500);
    expect(platform.callsTo('a=listchat')).toEqual(['/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=1&c=ai']);
  });

  test('an answer for a list that was reloaded meanwhile is dropped', async () => {
    const first = held();
    let calls = 0;
    const { list } = mount({
      'a=listchat': () => (++calls === 1 ? first.promise : { ok: true, result: makeRows(3, 500) }),
    });
    const started = list.start();
    await flush();
    await list.onDispositionChange(4);
    await flush();
    first.release({ ok: true, result: makeRows(3, 100) });
    await started;
    expect(ids(list.rows.value)).toEqual(ids(makeRows(3, 500)));
  });

  test('more pages are refused while a page is in flight', async () => {
    const page2 = held();
    const { list, platform } = mount({ 'a=listchat': (url) => (url.includes('&p=2&') ? page2.promise : pagedList(() => makeRows(200))(url)) });
    await list.start();
    const a = list.moreChats(0, () => {});
    await list.moreChats(0, () => {});
    expect(platform.callsTo('&p=2&')).toHaveLength(1);
    page2.release({ ok: true, result: [] });
    await a;
  });
});

describe('inboxes and filters', () => {
  test('every inbox deselected: empty list, paging stops, one active filter; reset restores every inbox', async () => {
    const { list, frames, platform } = mount({ 'a=listchat': pagedList(() => makeRows(60)) });
    await list.start();
    expect(frames[0]).toEqual({ r: 'igs', igs: ['ib-main', 'ib-sales'] });
    list.clearAllInboxes();
    await flush();
    expect(list.sortedChats.value).toEqual([]);
    expect(list.moreAllowed.value).toBe(false);
    expect(list.activeFilterCount.value).toBe(1);
    expect(frames.at(-1)).toEqual({ r: 'igs', igs: [] });
    const before = platform.callsTo('a=listchat').length;
    list.resetAllFilters();
    await flush();
    expect(list.filters.inboxes).toEqual(['ib-main', 'ib-sales']);
    expect(list.activeFilterCount.value).toBe(0);
    expect(list.sortedChats.value).toHaveLength(50);
    expect(platform.callsTo('a=listchat').length).toBe(before + 1);
  });

  test('IGA narrows the first selection to the inboxes it shares with the available ones', async () => {
    const { list } = mount({ 'a=listchat': pagedList(() => []) }, { iga: () => ['ib-sales', 'gone'] });
    await list.start();
    expect(list.filters.inboxes).toEqual(['ib-sales']);
  });

  test('resetting an unchanged status and full inbox selection does not reload', async () => {
    const { list, platform } = mount({ 'a=listchat': pagedList(() => makeRows(3)) });
    await list.start();
    list.filters.unreadOnly = true;
    list.resetAllFilters();
    await flush();
    expect(platform.callsTo('a=listchat')).toHaveLength(1);
    expect(list.filters.unreadOnly).toBe(false);
  });
});

describe('search', () => {
  test('a one-character term asks nothing; chats mode shows the server rows; a failure clears them', async () => {
    let fail = false;
    const { list, platform } = mount({
      'a=listchat': pagedList(() => makeRows(5)),
      'qchat=': () => (fail ? new TypeError('offline') : [{ id: idOf(77), c: 'tw', n: 'Parcel person', b: 'about my parcel', d: 1 }]),
    });
    await list.start();
    list.onSearchResults('chat', ' p ');
    await flush();
    expect(platform.callsTo('qchat=')).toEqual([]);
    list.onSearchResults('chat', 'parcel');
    await flush();
    expect(ids(list.sortedChats.value)).toEqual([idOf(77)]);
    fail = true;
    list.onSearchResults('chat', 'parcel ');
    await flush();
    expect(list.searchResults.value).toEqual([]);
    list.onSearchClear();
    expect(list.sortedChats.value).toHaveLength(5);
  });

  test('contacts mode asks the contact search and keeps the rows it names', async () => {
    const { list, platform } = mount({
      'a=listchat': pagedList(() => makeRows(5)),
      '/proc2/contacts?q=': () => [{ i: 'contact-x', h_id: idOf(2) }],
    });
    await list.start();
    list.onSearchResults('contacts', 'Customer');
    await flush();
    expect(platform.callsTo('/proc2/contacts?q=Customer')).toHaveLength(1);
    expect(ids(list.sortedChats.value)).toEqual([idOf(2)]);
  });
});

describe('selection and read marks', () => {
  test('ids that are neither platform nor client ids are not selectable', async () => {
    const { list } = mount({ 'a=listchat': pagedList(() => makeRows(3)) });
    await list.start();
    await list.selectChat('tmp-123');
    expect(list.selectedId.value).toBe('');
  });

  test('opening marks read on the platform and tells each member of the row', async () => {
    const rows = makeRows(3, 1, { ur: 2, gr: ['ib-main', 'u-theo'] });
    const { list, platform, frames, env } = mount({ 'a=listchat': pagedList(() => rows), 'a=markread': () => ({ ok: true }), 'a=rms': () => ({ ok: true, result: [] }) });
    await list.start();
    frames.length = 0;
    await list.selectChat(idOf(2));
    expect(list.rows.value[1].ur).toBe(0);
    expect(platform.callsTo('a=markread')).toEqual([`/proc2/chat?a=markread&c=${idOf(2)}`]);
    expect(frames.map((f) => f.t)).toEqual(['ib-main', 'u-theo']);
    expect(frames[0]).toMatchObject({ f: 'u-me', i: 'instance-0000000001', type: 'chat_read', action: 'chat_read', a: 'chat_read', b: 'chat_read', c: idOf(2), constituentIds: [idOf(2)], ur: 0 });
    expect(env.showInAddress).toHaveBeenCalledWith(idOf(2));
    expect(platform.callsTo('a=rms')).toHaveLength(1);
  });

  test('a conversation without members sends one receipt to everyone', async () => {
    const { list, frames } = mount({ 'a=listchat': pagedList(() => makeRows(1, 1, { gr: undefined, g: undefined, ur: 1 })), 'a=markread': () => ({ ok: true }), 'a=rms': () => ({ ok: true, result: [] }) });
    await list.start();
    frames.length = 0;
    await list.selectChat(idOf(1));
    expect(frames.map((f) => f.t)).toEqual(['#all#']);
  });

  test('an unlisted conversation is looked up with r=1 and put first, read', async () => {
    const missing = { ...makeRows(1, 900)[0], ur: 4, b: 'hi%21' };
    const { list, platform } = mount({
      'a=listchat': pagedList(() => makeRows(3)),
      [`qchat=${idOf(900)}&r=1`]: () => [missing],
      'a=markread': () => ({ ok: true }),
      'a=rms': () => ({ ok: true, result: [] }),
    });
    await list.start();
    await list.selectChat(idOf(900));
    expect(platform.callsTo('&r=1')).toHaveLength(1);
    expect(list.rows.value[0]).toMatchObject({ id: idOf(900), ur: 0, b: 'hi!' });
  });

  test('a grouped e-mail row marks every constituent read and loads every thread', async () => {
    const mail = (n: number, sub: string, ur: number): ConversationRow => ({ id: idOf(n), c: 'gm', tc: 'ava@x.io', sub, b: sub, d: 1_760_000_000 - n, ur, g: 'ib-main' });
    const { list, platform } = mount({
      'a=listchat': () => ({ ok: true, result: [mail(1, 'Re: Invoice [#42]', 1), mail(2, 'invoice', 2)] }),
      'a=markread': () => ({ ok: true }),
      'a=rms': () => ({ ok: true, result: [] }),
    });
    await list.start();
    expect(list.sortedChats.value).toHaveLength(1);
    expect(list.unreadCount.value).toBe(3);
    await list.selectChat(idOf(1));
    expect(platform.callsTo('a=markread')).toEqual([`/proc2/chat?a=markread&c=${idOf(1)},${idOf(2)}`]);
    expect(list.unreadCount.value).toBe(0);
    expect(platform.callsTo('a=rms').map((u) => u.slice(-24))).toEqual([idOf(1), idOf(2)]);
  });

  test('mark as unread sets one unread, asks the platform and says so; the shown row is not read again', async () => {
    const { list, platform, env } = mount({ 'a=listchat': pagedList(() => makeRows(2)), 'a=unread': () => ({ ok: true }), 'a=markread': () => ({ ok: true }), 'a=rms': () => ({ ok: true, result: [] }) });
    await list.start();
    await list.selectChat(idOf(1));
    list.onMarkUnread(list.sortedChats.value[0]);
    list.markShownReadIfUnread();
    expect(list.rows.value[0].ur).toBe(1);
    expect(platform.callsTo('a=unread')).toEqual([`/proc2/chat?a=unread&c=${idOf(1)}`]);
    expect(env.notify).toHaveBeenCalledWith({ message: 'Conversation marked as unread', type: 'info', timeout: 2000 });
  });

  test('the store gets the list unread total once the list has loaded, once per burst of changes', async () => {
    const { list, counts } = mount({ 'a=listchat': pagedList(() => makeRows(3, 1, { ur: 2 })), 'a=markread': () => ({}) });
    expect(counts).toEqual([]);
    await list.start();
    await flush();
    expect(counts).toEqual([6]);
    list.markRead(idOf(1));
    await nextTick();
    list.markRead(idOf(2));
    await flush();
    expect(counts).toEqual([6, 2]);
  });
});

describe('contact hand-off', () => {
  test('opens the newest conversation of the requested channel family', async () => {
    const rows = [
      { ...makeRows(1, 1)[0], c: 'wa', tc: '14155550001', d: 300 },
      { ...makeRows(1, 2)[0], c: 'sms', tc: '+1 415 555 0001', d: 200 },
      { ...makeRows(1, 3)[0], c: 'tw', tc: '4155550001', d: 250 },
    ];
    const { list } = mount({ 'a=listchat': () => ({ ok: true, result: rows }), 'a=markread': () => ({}), 'a=rms': () => ({ ok: true, result: [] }) });
    await list.start();
    await list.handoffContactToChat({ phone: '4155550001', channel: 'tx' });
    expect(list.selectedId.value).toBe(idOf(3));
  });

  test('unknown in the list: the contact search is asked; with no match the new-conversation dialog opens', async () => {
    const { list, platform, env } = mount({ 'a=listchat': (url) => (url.includes('&r=20&') ? { ok: true, result: [] } : { ok: true, result: [] }) });
    await list.start();
    await list.handoffContactToChat({ contactId: 'c-77', email: 'x@y.z', name: 'Xena' });
    expect(platform.callsTo('a=listchat&r=20&x=c-77')).toHaveLength(1);
    expect(env.openNewChat).toHaveBeenCalledWith({ contactId: 'c-77', channel: 'gm', prefill: { name: 'Xena', phone: undefined, email: 'x@y.z' } });
  });
});

describe('realtime', () => {
  function mountLive(rows: ConversationRow[], over: Partial<RealtimeEnv> = {}) {
    let served = rows;
    const mounted = mount({ 'a=listchat': (url) => pagedList(() => served)(url), 'a=markread': () => ({}), 'a=rms': () => ({ ok: true, result: [] }) });
    const env: RealtimeEnv = {
      userId: () => 'u-me',
      orgId: () => 'org-1',
      hasFocus: () => true,
      triggerNewUnreadMessage: vi.fn(),
      showNotice: vi.fn(),
      showSystemNotification: vi.fn(),
      ...over,
    };
    const live = createListRealtime(mounted.list, env);
    return { ...mounted, live, env, serve: (next: ConversationRow[]) => (served = next) };
  }

  test('an inbound message moves its row to the top with one more unread and rings', async () => {
    const { list, live, env } = mountLive(makeRows(5));
    await list.start();
    live.handleFrame({ c: idOf(4), i: 'm1', b: 'Need a refund now', d: 1_760_000_100, f: '0', os: 'org-1' });
    expect(list.sortedChats.value[0]).toMatchObject({ id: idOf(4), ur: 1, b: 'Need a refund now' });
    // The row first, the sound and notice in the next task.
    expect(env.triggerNewUnreadMessage).not.toHaveBeenCalled();
    await flush();
    expect(env.triggerNewUnreadMessage).toHaveBeenCalledWith(1);
    expect(env.showNotice).toHaveBeenCalledWith({ chatId: idOf(4), name: 'Customer 4', text: 'Need a refund now', style: 'customer' });
  });

  test('a message for an unknown conversation makes a row first, then page 1 is merged without duplicates', async () => {
    const rows = makeRows(3);
    const { list, live, serve, platform } = mountLive(rows);
    await list.start();
    serve([{ ...makeRows(1, 50)[0], n: 'Nia Server', d: 1_760_000_100, ur: 1 }, ...rows]);
    live.handleFrame({ c: idOf(50), i: 'm1', b: 'hello', d: 1_760_000_100, n: 'Nia', oc: '14155550100' });
    expect(list.sortedChats.value[0]).toMatchObject({ id: idOf(50), n: 'Nia', c: 'tw', ur: 1 });
    await flush();
    expect(platform.callsTo('a=listchat')).toHaveLength(2);
    expect(list.rows.value.filter((r) => r.id === idOf(50))).toHaveLength(1);
    expect(list.rows.value[0].n).toBe('Nia Server');
    expect(list.rows.value).toHaveLength(4);
  });

  test('the shown conversation with focus: no unread, no notice; without focus: unread and a system notification', async () => {
    let focus = true;
    const { list, live, env } = mountLive(makeRows(3), { hasFocus: () => focus });
    await list.start();
    await list.selectChat(idOf(2));
    live.handleFrame({ c: idOf(2), i: 'm1', b: 'one', d: 1_760_000_100 });
    await flush();
    expect(list.rows.value.find((r) => r.id === idOf(2))!.ur).toBe(0);
    expect(env.showNotice).not.toHaveBeenCalled();
    expect(env.triggerNewUnreadMessage).not.toHaveBeenCalled();
    focus = false;
    live.handleFrame({ c: idOf(2), i: 'm2', b: 'two', d: 1_760_000_101 });
    await flush();
    expect(list.rows.value.find((r) => r.id === idOf(2))!.ur).toBe(1);
    expect(env.showSystemNotification).toHaveBeenCalledTimes(1);
  });

  test('live changes reach the device a little later, newest first, only the rows that changed', async () => {
    vi.useFakeTimers();
    const { list, live, saved } = mountLive(makeRows(3));
    await list.start();
    const writes = saved.length;
    live.handleFrame({ c: idOf(3), i: 'm1', b: 'moved up', d: 1_760_000_100 });
    live.handleFrame({ c: idOf(2), i: 'm2', b: 'and me', d: 1_760_000_050 });
    expect(saved).toHaveLength(writes);
    await vi.advanceTimersByTimeAsync(KEEP_HEAD_MS);
    expect(saved).toHaveLength(writes + 1);
    expect(saved.at(-1)!.rows.map((r) => [r.id, r.b])).toEqual([
      [idOf(3), 'moved up'],
      [idOf(2), 'and me'],
    ]);
    live.handleFrame({ type: 'chat_read', c: idOf(1) }); // nothing to clear: no change, no write
    live.handleFrame({ c: idOf(1), i: 'm3', b: 'me too', d: 1_760_000_200 });
    await vi.advanceTimersByTimeAsync(KEEP_HEAD_MS);
    expect(saved.slice(writes + 1).map((w) => w.rows.map((r) => [r.id, r.b]))).toEqual([[[idOf(1), 'me too']]]);
    // A new row (page 1 is merged in again, its times winning): the head is written whole.
    live.handleFrame({ c: 'new-conversation', i: 'm4', b: 'hello', n: 'Newcomer' });
    await vi.advanceTimersByTimeAsync(KEEP_HEAD_MS);
    expect(saved.at(-1)!.rows.map((r) => r.id)).toEqual(['new-conversation', idOf(1), idOf(2), idOf(3)]);
  });

  test('a new message and a read receipt mark their rows changed; a reload marks every row', async () => {
    const { list, live } = mountLive(makeRows(3, 1, { ur: 1 }));
    await list.start();
    const [one, two, three] = list.rows.value;
    const marks = () => [one, two, three].map(list.loader.rowVersion);
    const before = marks();
    live.handleFrame({ c: idOf(2), i: 'm1', b: 'news', d: 1_760_000_100 });
    live.handleFrame({ type: 'chat_read', c: idOf(3) });
    const after = marks();
    expect(after.map((m, k) => m !== before[k])).toEqual([false, true, true]);
    expect(list.sortedChats.value.map((r) => [r.id, r.b, r.ur])).toEqual([
      [idOf(2), 'news', 2],
      [idOf(1), 'message 1', 1],
      [idOf(3), 'message 3', 0],
    ]);
    list.loader.touch();
    expect(marks().every((m, k) => m !== after[k])).toBe(true);
  });

  test('read receipts from teammates clear the named rows; presence merges', async () => {
    const { list, live } = mountLive(makeRows(3, 1, { ur: 1 }));
    await list.start();
    live.handleFrame({ type: 'chat_read', c: idOf(1), constituentIds: [idOf(1), idOf(3)] });
    expect(list.unreadCount.value).toBe(1);
    live.handleFrame({ a: 'presence', presence: { 'u-theo': 'online' } });
    live.handleFrame({ a: 'presence', presence: { 'u-ada': 'offline' } });
    expect(live.presence.value).toEqual({ 'u-theo': 'online', 'u-ada': 'offline' });
  });

  test('a reload command replaces the list with page 1', async () => {
    const { list, live, serve } = mountLive(makeRows(3));
    await list.start();
    serve(makeRows(2, 100));
    live.handleFrame({ b: 'reload_chats' });
    await flush();
    expect(ids(list.rows.value)).toEqual(ids(makeRows(2, 100)));
  });
});

describe('reloads keep what is shown', () => {
  // Each way of reloading the list, driven against a list whose second row is open.
  type Reload = (list: ReturnType<typeof mount>['list'], live: ReturnType<typeof createListRealtime>) => unknown;
  const reloads: [string, Reload][] = [
    ['a Status change', (list) => list.onDispositionChange(4)],
    ['an Inbox change', (list) => list.onInboxesChange(['ib-sales'])],
    ['a reset that reloads', (list) => (list.onDispositionChange(2), list.resetAllFilters())],
    ['a reload command', (_list, live) => live.handleFrame({ b: 'reload_chats' })],
    ['merged contacts', (_list, live) => live.handleFrame({ type: 'contacts_merged', primaryId: 'p', secondaryId: 's' })],
  ];

  function mountOpen(answer: (url: string) => unknown) {
    let first = true;
    const mounted = mount({
      'a=listchat': (url) => (first ? ((first = false), pagedList(() => makeRows(3))(url)) : answer(url)),
      'a=markread': () => ({}),
      'a=rms': () => ({ ok: true, result: [] }),
    });
    const live = createListRealtime(mounted.list, { userId: () => 'u-me', orgId: () => 'org-1', hasFocus: () => true });
    return { ...mounted, live };
  }

  test.each(reloads)('%s shows the old rows until the new page arrives, then keeps the open row beside it', async (_name, reload) => {
    const page = held();
    const { list, live } = mountOpen(() => page.promise);
    await list.start();
    await list.selectChat(idOf(2));
    const open = list.selectedRow.value;
    void reload(list, live);
    await flush();
    expect(ids(list.rows.value)).toEqual(ids(makeRows(3)));
    expect(list.selectedRow.value).toBe(open);
    page.release({ ok: true, result: makeRows(2, 500, { ds: 4, g: 'ib-sales', gr: ['ib-sales'] }) });
    await flush();
    expect(ids(list.rows.value).sort()).toEqual([idOf(2), ...ids(makeRows(2, 500))].sort());
    expect(list.selectedId.value).toBe(idOf(2));
    expect(list.selectedRow.value).toBe(open);
  });

  test.each(reloads.slice(0, 3))('%s that fails (offline) keeps the shown list', async (_name, reload) => {
    const { list, live } = mountOpen(() => new TypeError('offline'));
    await list.start();
    await list.selectChat(idOf(2));
    void reload(list, live);
    await flush();
    expect(ids(list.rows.value)).toEqual(ids(makeRows(3)));
    expect(list.loading.value).toBe(false);
    expect(list.selectedRow.value?.id).toBe(idOf(2));
  });

  test('a new page holding the open conversation gives it the fresh row, with no duplicate', async () => {
    const { list } = mountOpen(() => ({ ok: true, result: [{ ...makeRows(1, 2)[0], b: 'fresh preview' }] }));
    await list.start();
    await list.selectChat(idOf(2));
    list.onDispositionChange(0);
    await flush();
    expect(ids(list.rows.value)).toEqual([idOf(2)]);
    expect(list.selectedRow.value?.b).toBe('fresh preview');
  });

  test('every inbox cleared empties the list, yet the open conversation stays open', async () => {
    const { list } = mountOpen(() => ({ ok: true, result: [] }));
    await list.start();
    await list.selectChat(idOf(3));
    list.clearAllInboxes();
    await flush();
    expect(ids(list.rows.value)).toEqual([idOf(3)]);
    expect(list.sortedChats.value).toEqual([]);
    expect(list.selectedRow.value?.id).toBe(idOf(3));
  });

  test('a conversation opened from a server search stays open when the search is cleared', async () => {
    const found = makeRows(1, 700)[0];
    const { list } = mount({ 'a=listchat': pagedList(() => makeRows(3)), 'qchat=': () => [found], 'a=markread': () => ({}), 'a=rms': () => ({ ok: true, result: [] }) });
    await list.start();
    list.onSearchResults('chat', 'customer 700');
    await flush();
    expect(ids(list.sortedChats.value)).toEqual([idOf(700)]);
    await list.selectChat(idOf(700));
    list.onSearchClear();
    expect(list.selectedRow.value?.id).toBe(idOf(700));
    expect(list.sortedChats.value.some((r) => r.id === idOf(700))).toBe(true);
  });
});

describe('opening messages', () => {
  test('opening asks for the messages; choosing the open conversation again forces a new read', async () => {
    const openMessages = vi.fn();
    const { list, platform } = mount({ 'a=listchat': pagedList(() => makeRows(3)), 'a=markread': () => ({}) }, { openMessages });
    await list.start();
    await list.selectChat(idOf(1));
    await list.selectChat(idOf(1));
    await list.selectChat(idOf(2));
    expect(openMessages.mock.calls).toEqual([
      [idOf(1), { constituentIds: [idOf(1)], force: false }],
      [idOf(1), { constituentIds: [idOf(1)], force: true }],
      [idOf(2), { constituentIds: [idOf(2)], force: false }],
    ]);
    // The page's opening is the thread store's: the list itself neither prefetches nor writes messages.
    expect(platform.callsTo('a=rms')).toEqual([]);
  });
});
