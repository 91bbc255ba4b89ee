import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeWindow, loadWorker } from './testWorker';

const DEFAULT_ACTION_IDS = ['reply', 'mark_read', 'open'];

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('service worker: showing a push', () => {
  it.each([
    {
      name: 'a text that is not JSON becomes the body under the default title',
      payload: 'Your order shipped',
      title: 'New Message',
      body: 'Your order shipped',
      tag: 'quillmere-notification',
      actions: DEFAULT_ACTION_IDS,
    },
    { name: 'an empty push shows the defaults', payload: undefined, title: 'New Message', body: 'You have received a new message.', tag: 'quillmere-notification', actions: DEFAULT_ACTION_IDS },
    { name: 'JSON that is not an object is text too', payload: '42', title: 'New Message', body: '42', tag: 'quillmere-notification', actions: DEFAULT_ACTION_IDS },
    {
      name: 'payload fields replace the defaults',
      payload: JSON.stringify({ title: 'Ann Lee', body: 'Is it in stock?', tag: 'conv-1', actions: [{ action: 'open', title: 'Open' }] }),
      title: 'Ann Lee',
      body: 'Is it in stock?',
      tag: 'conv-1',
      actions: ['open'],
    },
    {
      name: 'without a tag the kind and conversation make one; an empty action list means the defaults',
      payload: JSON.stringify({ title: 'Ann', tag: null, actions: [], data: { chatId: 'c9' } }),
      title: 'Ann',
      body: 'You have received a new message.',
      tag: 'quillmere-msg-c9',
      actions: DEFAULT_ACTION_IDS,
    },
  ])('$name', async ({ payload, title, body, tag, actions }) => {
    const w = loadWorker();
    await w.push(payload);
    expect(w.visible()).toHaveLength(1);
    const [n] = w.visible();
    expect(n.title).toBe(title);
    expect(n.options.body).toBe(body);
    expect(n.tag).toBe(tag);
    expect(n.options).toMatchObject({ renotify: true, requireInteraction: false, silent: false, icon: '/favicon.ico', badge: '/favicon.svg' });
    expect((n.options.actions as { action: string }[]).map((a) => a.action)).toEqual(actions);
  });

  it('offers a text reply among the default actions', async () => {
    const w = loadWorker();
    await w.push('hi');
    expect(w.visible()[0].options.actions?.[0]).toEqual({ action: 'reply', title: 'Reply', type: 'text', placeholder: 'Type a reply...' });
  });

  it('gathers the conversation, channel, contact and target into the notification data', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    const w = loadWorker();
    await w.push(JSON.stringify({ title: 'Ann', targetUrl: '/chat?id=c1', data: { id: 'c1', channelId: 'tw', crmId: 'k1', tc: '+15550100', extra: 'kept' } }));
    expect(w.visible()[0].data).toMatchObject({
      chatId: 'c1',
      channel: 'tw',
      contactId: 'k1',
      to: '+15550100',
      contactName: 'Ann',
      url: '/chat?id=c1',
      targetUrl: '/chat?id=c1',
      timestamp: 1_700_000_000_000,
      extra: 'kept',
    });
  });

  it.each([
    { name: 'a badge count of 0 clears the badge', payload: { badgeCount: 0, unreadCount: 4 }, set: null },
    { name: 'the payload count comes before the data counts', payload: { unreadCount: 3, data: { badgeCount: 8 } }, set: 3 },
    { name: 'the data count is used when the payload has none', payload: { data: { unreadCount: 5 } }, set: 5 },
    { name: 'without a count, the notifications shown plus one', payload: { title: 'x' }, set: 3 },
  ])('$name', async ({ payload, set }) => {
    const w = loadWorker();
    await w.scope.registration.showNotification('a', { tag: 'a' });
    await w.scope.registration.showNotification('b', { tag: 'b' });
    await w.push(JSON.stringify(payload));
    if (set === null) {
      expect(w.badge.clear).toHaveBeenCalledTimes(1);
      expect(w.badge.set).not.toHaveBeenCalled();
    } else {
      expect(w.badge.set).toHaveBeenCalledWith(set);
    }
  });

  it('a refused badge does not stop the notification', async () => {
    const w = loadWorker();
    w.badge.set.mockRejectedValue(new Error('not allowed'));
    await w.push(JSON.stringify({ badgeCount: 2 }));
    expect(w.visible()).toHaveLength(1);
  });

  it('announces a diagnostic ping on the channel and to every window, and still shows it', async () => {
    const w = loadWorker();
    const page = fakeWindow('https://app.test/#/profile', false);
    w.windows.push(page);
    await w.push(JSON.stringify({ title: 'Diagnostic', data: { type: 'diag_ping', nonce: 'n0nce123' } }));
    const expected = { type: 'quillmere:diag_ping_received', nonce: 'n0nce123', timestamp: expect.any(Number) };
    expect(w.broadcasts).toEqual([{ channel: 'quillmere-push-diag', message: expected }]);
    expect(page.messages).toEqual([expected]);
    expect(w.visible()).toHaveLength(1);
  });
});

describe('service worker: a push for the conversation on screen', () => {
  const forC1 = JSON.stringify({ title: 'Ann', body: 'hello', data: { chatId: 'c1', contactId: 'k7' } });

  it.each([
    { name: 'its address in a visible window', url: 'https://app.test/#/chat/c1', visible: true, suppressed: true },
    { name: 'its query address', url: 'https://app.test/chat?id=c1', visible: true, suppressed: true },
    { name: 'its contact in the address', url: 'https://app.test/#/crm?contact=k7', visible: true, suppressed: true },
    { name: 'a hidden window', url: 'https://app.test/#/chat/c1', visible: false, suppressed: false },
    { name: 'another conversation', url: 'https://app.test/#/chat/c2', visible: true, suppressed: false },
  ])('$name (suppressed: $suppressed)', async ({ url, visible, suppressed }) => {
    const w = loadWorker();
    const page = fakeWindow(url, visible);
    const other = fakeWindow('https://app.test/#/crm', false);
    w.windows.push(page, other);
    await w.push(forC1);
    expect(w.visible()).toHaveLength(suppressed ? 0 : 1);
    const message = { type: 'quillmere:suppress_push_active_chat', chatId: 'c1', data: expect.objectContaining({ chatId: 'c1' }) };
    if (suppressed) {
      expect(page.messages).toEqual([message]);
      expect(other.messages).toEqual([message]);
    } else {
      expect(page.messages).toEqual([]);
    }
  });

  it('follows the conversation the page says is open, until it says none is', async () => {
    const w = loadWorker();
    const page = fakeWindow('https://app.test/#/chat', true);
    w.windows.push(page);
    await w.dispatch('message', { data: { type: 'quillmere:set_active_chat', chatId: 'c1' } });
    await w.push(forC1);
    expect(w.visible()).toHaveLength(0);
    await w.dispatch('message', { data: { type: 'quillmere:set_active_chat', chatId: null } });
    await w.push(forC1);
    expect(w.visible()).toHaveLength(1);
  });

  it('a focused window counts even when reported hidden; a push without a conversation is always shown', async () => {
    const w = loadWorker();
    const page = fakeWindow('https://app.test/#/chat/c1', false);
    page.focused = true;
    w.windows.push(page);
    await w.push(forC1);
    expect(w.visible()).toHaveLength(0);
    await w.push(JSON.stringify({ title: 'General' }));
    expect(w.visible()).toHaveLength(1);
  });
});

describe('service worker: notification clicks', () => {
  const data = { chatId: 'c 1', channel: 'tw', to: '+15550100', contactId: 'k1', contactName: 'Ann Lee', targetUrl: '/chat?id=c1', url: '/chat?id=c1' };
  const notification = (d: Record<string, unknown> = data) => ({ data: d, close: vi.fn() });

  it('sends a typed reply to the platform and confirms it, closing the confirmation after three seconds', async () => {
    vi.useFakeTimers();
    const w = loadWorker();
    const n = notification();
    const done = w.dispatch('notificationclick', { notification: n, action: 'reply', reply: '  On its way!  ' });
    await vi.advanceTimersByTimeAsync(0);
    expect(n.close).toHaveBeenCalled();
    const [address, init] = w.fetch.mock.calls[0];
    expect(address).toBe('https://app.test/proc/chat?a=w');
    expect(init).toMatchObject({ method: 'POST', credentials: 'include', headers: { 'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8' } });
    expect(Object.fromEntries(new URLSearchParams(String(init?.body)))).toEqual({ c: 'c 1', b: 'On its way!', channel: 'tw', to: '+15550100', contactId: 'k1' });
    expect(w.visible()).toHaveLength(1);
    expect(w.visible()[0]).toMatchObject({ title: 'Reply Sent', options: { body: 'Reply sent to Ann Lee', silent: true } });
    expect(w.visible()[0].tag).toMatch(/^reply-sent-\d+$/);
    await vi.advanceTimersByTimeAsync(3000);
    await done;
    expect(w.visible()).toHaveLength(0);
  });

  it.each([
    { name: 'a refused reply', answer: () => Promise.resolve(new Response('no', { status: 500 })) },
    { name: 'a reply without network', answer: () => Promise.reject(new TypeError('Failed to fetch')) },
  ])('$name tells the user and keeps the way back to the conversation', async ({ answer }) => {
    const w = loadWorker();
    w.fetch.mockImplementation(answer);
    await w.dispatch('notificationclick', { notification: notification({ chatId: 'c1', name: 'Bo' }), action: 'reply', reply: 'hi' });
    expect(w.visible()).toHaveLength(1);
    const [n] = w.visible();
    expect(n).toMatchObject({ title: 'Unable to Send Reply', tag: 'reply-error' });
    expect(n.options.body).toBe('Unable to send reply. Click here to open Quillmere and retry.');
    expect(n.data).toMatchObject({ chatId: 'c1', targetUrl: '/chat' });
  });

  it('a reply without text opens the conversation like a plain click', async () => {
    const w = loadWorker();
    await w.dispatch('notificationclick', { notification: notification(), action: 'reply', reply: '   ' });
    expect(w.fetch).not.toHaveBeenCalled();
    expect(w.scope.clients.openWindow).toHaveBeenCalledWith('https://app.test/chat?id=c1');
  });

  it('marks the conversation read without opening anything', async () => {
    const w = loadWorker();
    await w.dispatch('notificationclick', { notification: notification(), action: 'mark_read' });
    expect(w.fetch).toHaveBeenCalledWith('https://app.test/proc/chat?a=mark_read&id=c%201', { method: 'POST', credentials: 'include' });
    expect(w.scope.clients.openWindow).not.toHaveBeenCalled();
  });

  it('a failed mark-read is only logged', async () => {
    const w = loadWorker();
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    w.fetch.mockRejectedValue(new TypeError('Failed to fetch'));
    await w.dispatch('notificationclick', { notification: notification(), action: 'mark_read' });
    expect(log).toHaveBeenCalledWith('[sw] mark_read error:', expect.any(TypeError));
  });

  it('a plain click focuses a window of the origin and tells it where to go, then lowers the badge', async () => {
    const w = loadWorker();
    const foreign = fakeWindow('https://elsewhere.test/');
    const page = fakeWindow('https://app.test/#/crm', false);
    w.windows.push(foreign, page);
    for (const tag of ['a', 'b', 'c']) await w.scope.registration.showNotification(tag, { tag });
    await w.dispatch('notificationclick', { notification: notification(), action: '' });
    expect(page.focus).toHaveBeenCalled();
    expect(page.messages).toEqual([{ type: 'quillmere:navigate', targetUrl: 'https://app.test/chat?id=c1', data }]);
    expect(foreign.messages).toEqual([]);
    expect(w.scope.clients.openWindow).not.toHaveBeenCalled();
    expect(w.badge.set).toHaveBeenLastCalledWith(2);
  });

  it('without a window of the origin a new one opens at /chat by default, and the last notification clears the badge', async () => {
    const w = loadWorker();
    await w.dispatch('notificationclick', { notification: notification({}) });
    expect(w.scope.clients.openWindow).toHaveBeenCalledWith('https://app.test/chat');
    expect(w.badge.clear).toHaveBeenCalled();
  });

  it('from the embedded bundle, replies and mark-read go to the live platform', async () => {
    const w = loadWorker('http://bundle.localhost:5000/sw.js?api=' + encodeURIComponent('https://live.example.test'));
    // A refused reply ends at once (an accepted one keeps its confirmation for three seconds).
    w.fetch.mockResolvedValue(new Response('', { status: 401 }));
    await w.dispatch('notificationclick', { notification: notification(), action: 'mark_read' });
    await w.dispatch('notificationclick', { notification: notification(), action: 'reply', reply: 'ok' });
    expect(w.fetch.mock.calls.map((c) => c[0])).toEqual([
      'https://live.example.test/proc/chat?a=mark_read&id=c%201',
      'https://live.example.test/proc/chat?a=w',
    ]);
  });

  it('closing a notification sets the badge to those left', async () => {
    const w = loadWorker();
    await w.scope.registration.showNotification('a', { tag: 'a' });
    await w.dispatch('notificationclose', { notification: notification() });
    expect(w.badge.set).toHaveBeenLastCalledWith(1);
    w.visible()[0].close();
    await w.dispatch('notificationclose', { notification: notification() });
    expect(w.badge.clear).toHaveBeenCalled();
  });

  it.each([
    { count: 4, set: 4 },
    { count: '2.7', set: 2 },
    { count: 0, set: null },
    { count: -3, set: null },
    { count: 'lots', set: null },
  ])('a page setting the badge to $count', async ({ count, set }) => {
    const w = loadWorker();
    await w.dispatch('message', { data: { type: 'quillmere:set-badge', count } });
    if (set === null) expect(w.badge.clear).toHaveBeenCalled();
    else expect(w.badge.set).toHaveBeenCalledWith(set);
  });
});

describe('service worker: cache', () => {
  const ok = (text: string) => new Response(text, { status: 200 });

  async function installed() {
    const w = loadWorker();
    w.fetch.mockImplementation(async (input) => {
      const path = String(input);
      if (path === '/favicon.ico') return new Response('missing', { status: 404 });
      if (path === '/notify.mp3') throw new TypeError('Failed to fetch');
      return ok('page ' + path);
    });
    await w.dispatch('install');
    return w;
  }

  const cached = async (w: ReturnType<typeof loadWorker>, key: string) => {
    const res = await (await w.caches.open('quillmere-offline-v2')).match(key);
    return res ? res.text() : undefined;
  };

  it('pre-caches the answers it can get, the shell among them, and takes over at once', async () => {
    const w = await installed();
    expect(w.scope.skipWaiting).toHaveBeenCalled();
    for (const [path] of w.fetch.mock.calls) expect(w.fetch).toHaveBeenCalledWith(path, { credentials: 'include' });
    expect(await cached(w, '/chat')).toBe('page /chat');
    expect(await cached(w, '/favicon.svg')).toBe('page /favicon.svg');
    expect(['page /', 'page /chat']).toContain(await cached(w, '/__app_shell__'));
    expect(await cached(w, '/favicon.ico')).toBeUndefined();
    expect(await cached(w, '/notify.mp3')).toBeUndefined();
  });

  it('on activation claims the pages and deletes caches of other names', async () => {
    const w = await installed();
    await w.caches.open('quillmere-offline-v1');
    await w.dispatch('activate');
    expect(w.scope.clients.claim).toHaveBeenCalled();
    expect(await w.caches.keys()).toEqual(['quillmere-offline-v2']);
  });

  const get = (path: string, mode: RequestMode = 'cors', init: RequestInit = {}) => {
    const request = new Request('https://app.test' + path, init);
    // Request objects cannot be built in navigate mode; the worker reads only these fields.
    return { url: request.url, method: request.method, mode, cache: init.cache ?? 'default', clone: () => request.clone() };
  };

  it('an offline navigation to an address never visited gets the stored shell', async () => {
    const w = await installed();
    w.fetch.mockRejectedValue(new TypeError('Failed to fetch'));
    const { response } = await w.dispatch('fetch', { request: get('/campaigns/never-seen', 'navigate') });
    expect(await response?.text()).toMatch(/^page \/(chat)?$/);
  });

  it('an online navigation refreshes the shell; with no shell at all an offline one fails plainly', async () => {
    const w = loadWorker();
    w.fetch.mockResolvedValueOnce(ok('fresh shell'));
    await w.dispatch('fetch', { request: get('/chat', 'navigate') });
    expect(await cached(w, '/__app_shell__')).toBe('fresh shell');

    const empty = loadWorker();
    empty.fetch.mockRejectedValue(new TypeError('Failed to fetch'));
    const { response } = await empty.dispatch('fetch', { request: get('/chat', 'navigate') });
    expect(response?.status).toBe(503);
    expect(await response?.text()).toBe('Offline and no cached app shell available');
  });

  it.each([
    { path: '/assets/index-1a2b.js', handled: true },
    { path: '/favicon.svg', handled: true },
    { path: '/js/translate/chat_de.json', handled: true },
    { path: '/getvars', handled: true },
    { path: '/proc/chat', handled: true },
    { path: '/proc/chat?a=listchat&p=1', handled: true },
    { path: '/proc2/process?a=init', handled: true },
    { path: '/proc/chat?a=w', handled: false },
    { path: '/proc2/getvars', handled: false },
    { path: '/proc/push?a=list', handled: false },
    { path: '/signout?reason=x', handled: false },
    { path: '/sw.js', handled: false },
  ])('GET $path is kept for offline use: $handled', async ({ path, handled }) => {
    const w = loadWorker();
    w.fetch.mockResolvedValue(ok('answer'));
    const { response } = await w.dispatch('fetch', { request: get(path) });
    expect(response !== undefined).toBe(handled);
    if (handled) expect(await cached(w, 'https://app.test' + path)).toBe('answer');
  });

  it('leaves other origins, other methods and callers that want no stored answer to the network', async () => {
    const w = loadWorker();
    const requests = [
      { url: 'https://cdn.test/assets/x.js', method: 'GET', mode: 'cors', cache: 'default' },
      { ...get('/assets/x.js'), method: 'POST' },
      get('/amiloggedin', 'cors', { cache: 'no-store' }),
    ];
    for (const request of requests) expect((await w.dispatch('fetch', { request })).response).toBeUndefined();
  });

  it('offline, a kept resource comes from the cache and a missing one fails with its path', async () => {
    const w = loadWorker();
    w.fetch.mockResolvedValueOnce(ok('v1'));
    await w.dispatch('fetch', { request: get('/assets/app.js') });
    w.fetch.mockRejectedValue(new TypeError('Failed to fetch'));
    expect(await (await w.dispatch('fetch', { request: get('/assets/app.js') })).response?.text()).toBe('v1');
    const missing = (await w.dispatch('fetch', { request: get('/assets/other.js') })).response;
    expect(missing?.status).toBe(503);
    expect(await missing?.text()).toBe('Offline and resource not in cache: /assets/other.js');
  });
});
