/*
 * Quillmere service worker: keeps the app shell and a few start-up answers for
 * offline starts, shows the platform's web pushes as notifications (with reply
 * and mark-read actions), keeps the application badge and talks to pages by
 * messages.
 *
 * The whole worker is one function of its global scope, so unit tests can run
 * this very file against a fake scope and drive its events.
 */
'use strict';

(function quillmereWorker(sw) {
  const CACHE_NAME = 'quillmere-offline-v2';
  const APP_SHELL_KEY = '/__app_shell__';
  const PRECACHE = ['/', '/chat', '/favicon.ico', '/favicon.svg', '/notify.mp3'];
  const DIAG_CHANNEL = 'quillmere-push-diag';
  const REPLY_SENT_PREFIX = 'reply-sent-';
  const REPLY_SENT_CLOSE_MS = 3000;

  const CACHEABLE_PREFIXES = ['/_mainapp/', '/assets/', '/icons/', '/img/', '/audio/', '/guides/', '/js/langs/', '/js/translate/', '/favicon'];
  const CACHEABLE_PATHS = ['/notify.mp3', '/getvars', '/amiloggedin'];
  const CACHEABLE_ACTIONS = ['a=init', 'a=list', 'a=get'];

  const DEFAULT_ACTIONS = [
    { action: 'reply', title: 'Reply', type: 'text', placeholder: 'Type a reply...' },
    { action: 'mark_read', title: 'Mark as Read' },
    { action: 'open', title: 'Open Chat' },
  ];

  // The conversation the page says is open; lives as long as this worker instance.
  let swActiveChatId = null;

  // Served from the desktop program's embedded bundle, the page registers the
  // worker with the live platform origin in `api`: the worker has no request
  // layer, and its own origin is not the platform.
  const platformBase = (() => {
    try {
      const given = new URL(sw.location.href).searchParams.get('api');
      if (given && /^https?:\/\//i.test(given)) return new URL(given).origin;
    } catch (e) {
      /* fall back to the worker's own origin */
    }
    return sw.location.origin;
  })();
  const platformUrl = (path) => new URL(path, platformBase).href;

  const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
  const present = (v) => v !== undefined && v !== null && v !== '';
  const firstPresent = (...values) => values.find(present);

  // ---- push payloads --------------------------------------------------------

  function defaultPayload(now) {
    return {
      title: 'New Message',
      body: 'You have received a new message.',
      icon: '/favicon.ico',
      badge: '/favicon.svg',
      tag: 'quillmere-notification',
      data: { type: 'chat', targetUrl: '/chat', timestamp: now },
    };
  }

  /** The payload laid over the defaults; a text that is not a JSON object becomes the body. */
  function parsePayload(text, now) {
    const payload = defaultPayload(now);
    if (typeof text !== 'string' || text === '') return payload;
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (e) {
      parsed = undefined;
    }
    if (!isObject(parsed)) {
      payload.body = text;
      return payload;
    }
    for (const [key, value] of Object.entries(parsed)) {
      if (key === 'data' && !isObject(value)) continue;
      payload[key] = value;
    }
    // Fields the platform sent empty fall back to the defaults; the tag has its own fallback.
    const defaults = defaultPayload(now);
    for (const key of ['title', 'body', 'icon', 'badge']) if (!present(payload[key])) payload[key] = defaults[key];
    return payload;
  }

  function notificationTag(payload) {
    const data = payload.data;
    return present(payload.tag) ? String(payload.tag) : `quillmere-${data.type || 'msg'}-${data.chatId || 'general'}`;
  }

  /** The conversation and contact a payload is about. */
  function targetOf(payload) {
    const data = payload.data;
    const chatId = firstPresent(data.chatId, data.id, data.c);
    const contactId = firstPresent(data.contactId, data.crmId);
    return { chatId: present(chatId) ? String(chatId) : '', contactId: present(contactId) ? String(contactId) : '' };
  }

  function notificationData(payload, now) {
    const data = payload.data;
    const { chatId, contactId } = targetOf(payload);
    const targetUrl = firstPresent(data.targetUrl, payload.targetUrl) || '/chat';
    return {
      ...data,
      chatId: chatId || undefined,
      channel: firstPresent(data.channel, data.channelId),
      contactName: firstPresent(data.contactName, data.name) || payload.title,
      contactId: contactId || undefined,
      to: firstPresent(data.to, data.tc),
      url: targetUrl,
      targetUrl,
      timestamp: now,
    };
  }

  function notificationOptions(payload, now) {
    return {
      body: String(payload.body),
      icon: payload.icon,
      badge: payload.badge,
      tag: notificationTag(payload),
      renotify: true,
      requireInteraction: false,
      silent: false,
      data: notificationData(payload, now),
      actions: Array.isArray(payload.actions) && payload.actions.length > 0 ? payload.actions : DEFAULT_ACTIONS,
    };
  }

  const asCount = (v) => {
    if (typeof v === 'number' && Number.isFinite(v)) return v;
    if (typeof v === 'string' && /^\s*\d+\s*$/.test(v)) return Number(v);
    return undefined;
  };

  /** The badge a payload asks for, or undefined when it names none. */
  function payloadBadge(payload) {
    const data = payload.data;
    return [payload.badgeCount, payload.unreadCount, data.badgeCount, data.unreadCount].map(asCount).find((n) => n !== undefined);
  }

  function isDiagPing(payload) {
    return payload.type === 'diag_ping' || payload.data.type === 'diag_ping';
  }

  /** Whether a window shows the conversation (by the page's word or by its address). */
  function showsConversation(client, target, activeChatId) {
    if (!target.chatId) return false;
    if (!(client.focused || client.visibilityState === 'visible')) return false;
    if (activeChatId !== null && activeChatId === target.chatId) return true;
    const url = String(client.url || '');
    const id = target.chatId;
    if (url.includes('c=' + id) || url.includes('/chat?id=' + id) || url.includes('/chat/' + id)) return true;
    const cid = target.contactId;
    return Boolean(cid) && (url.includes('contact=' + cid) || url.includes('cid=' + cid));
  }

  // ---- badge ---------------------------------------------------------------

  /** Sets the application badge (0 clears it) where the browser offers one; never raises. */
  async function setBadge(count) {
    const nav = sw.navigator;
    const n = Math.max(0, Math.floor(Number(count))) || 0;
    try {
      if (n > 0) {
        if (nav && typeof nav.setAppBadge === 'function') await nav.setAppBadge(n);
      } else if (nav && typeof nav.clearAppBadge === 'function') await nav.clearAppBadge();
      else if (nav && typeof nav.setAppBadge === 'function') await nav.setAppBadge(0);
    } catch (e) {
      /* badges are a nicety: a refusal changes nothing else */
    }
  }

  async function shownNotifications() {
    try {
      return await sw.registration.getNotifications();
    } catch (e) {
      return [];
    }
  }

  // ---- messages to pages ------------------------------------------------------

  async function windowClients() {
    try {
      return await sw.clients.matchAll({ type: 'window', includeUncontrolled: true });
    } catch (e) {
      return [];
    }
  }

  async function tellWindows(message) {
    for (const client of await windowClients()) {
      try {
        client.postMessage(message);
      } catch (e) {
        /* a window that went away */
      }
    }
  }

  function announceDiagPing(nonce) {
    const message = { type: 'quillmere:diag_ping_received', nonce, timestamp: Date.now() };
    try {
      if (typeof sw.BroadcastChannel === 'function') {
        const channel = new sw.BroadcastChannel(DIAG_CHANNEL);
        channel.postMessage(message);
        channel.close();
      }
    } catch (e) {
      /* the window messages below still carry it */
    }
    return tellWindows(message);
  }

  // ---- events ---------------------------------------------------------------

  async function precache() {
    let cache;
    try {
      cache = await sw.caches.open(CACHE_NAME);
    } catch (e) {
      return;
    }
    await Promise.all(
      PRECACHE.map(async (path) => {
        try {
          const res = await sw.fetch(path, { credentials: 'include' });
          if (!res.ok) return;
          if (path === '/' || path === '/chat') await cache.put(APP_SHELL_KEY, res.clone());
          await cache.put(path, res);
        } catch (e) {
          /* an address that cannot be fetched now is simply not kept */
        }
      }),
    );
  }

  async function dropOtherCaches() {
    try {
      const names = await sw.caches.keys();
      await Promise.all(names.filter((n) => n !== CACHE_NAME).map((n) => sw.caches.delete(n)));
    } catch (e) {
      /* an old cache left behind costs space, nothing else */
    }
  }

  async function store(key, res) {
    try {
      const cache = await sw.caches.open(CACHE_NAME);
      await cache.put(key, res);
    } catch (e) {
      /* a full or unavailable cache: the answer is still served */
    }
  }

  async function lookup(key) {
    try {
      const cache = await sw.caches.open(CACHE_NAME);
      return (await cache.match(key)) || undefined;
    } catch (e) {
      return undefined;
    }
  }

  function isCacheable(url) {
    const path = url.pathname;
    if (CACHEABLE_PREFIXES.some((p) => path.startsWith(p)) || CACHEABLE_PATHS.includes(path)) return true;
    if (path === '/proc/chat' || path === '/proc2/process') {
      const query = url.search.replace(/^\?/, '');
      return query === '' || CACHEABLE_ACTIONS.some((a) => query.includes(a));
    }
    return false;
  }

  function offlineAnswer(text) {
    return new Response(text, { status: 503, statusText: 'Service Unavailable', headers: { 'Content-Type': 'text/plain' } });
  }

  async function navigate(request) {
    try {
      const res = await sw.fetch(request);
      if (res.ok) {
        const copy = res.clone();
        const shell = res.clone();
        await Promise.all([store(request, copy), store(APP_SHELL_KEY, shell)]);
      }
      return res;
    } catch (e) {
      for (const key of [request, APP_SHELL_KEY, '/chat', '/']) {
        const hit = await lookup(key);
        if (hit) return hit;
      }
      return offlineAnswer('Offline and no cached app shell available');
    }
  }

  async function networkFirst(request, path) {
    try {
      const res = await sw.fetch(request);
      if (res.ok) await store(request, res.clone());
      return res;
    } catch (e) {
      const hit = await lookup(request);
      return hit || offlineAnswer('Offline and resource not in cache: ' + path);
    }
  }

  function onFetch(event) {
    const request = event.request;
    if (request.method !== 'GET') return;
    let url;
    try {
      url = new URL(request.url);
    } catch (e) {
      return;
    }
    if (url.origin !== sw.location.origin) return;
    const path = url.pathname;
    if (path === '/sw.js' || path.startsWith('/signout') || path.startsWith('/proc/push')) return;
    // A caller that asked for no stored answer (a session check) must hear the network itself.
    if (request.cache === 'no-store') return;
    if (request.mode === 'navigate') event.respondWith(navigate(request));
    else if (isCacheable(url)) event.respondWith(networkFirst(request, path));
  }

  async function onPush(event) {
    let text = '';
    try {
      text = event.data ? event.data.text() : '';
    } catch (e) {
      text = '';
    }
    const now = Date.now();
    const payload = parsePayload(text, now);
    const options = notificationOptions(payload, now);

    const wanted = payloadBadge(payload);
    if (wanted !== undefined) await setBadge(wanted);
    else await setBadge((await shownNotifications()).length + 1);

    if (isDiagPing(payload)) await announceDiagPing(firstPresent(payload.nonce, payload.data.nonce));

    const target = targetOf(payload);
    const windows = await windowClients();
    if (windows.some((c) => showsConversation(c, target, swActiveChatId))) {
      await tellWindows({ type: 'quillmere:suppress_push_active_chat', chatId: target.chatId, data: options.data });
      return;
    }
    await sw.registration.showNotification(String(payload.title), options);
  }

  function contactNameOf(data) {
    return firstPresent(data.contactName, data.name, data.contact, data.title) || 'Customer';
  }

  async function sendReply(data, text) {
    // A URL-encoded form, as the platform takes this address from everything but the outbox.
    const form = new URLSearchParams();
    form.append('c', String(data.chatId || ''));
    form.append('b', text);
    if (present(data.channel)) form.append('channel', String(data.channel));
    if (present(data.to)) form.append('to', String(data.to));
    if (present(data.contactId)) form.append('contactId', String(data.contactId));
    let ok = false;
    try {
      const res = await sw.fetch(platformUrl('/proc/chat?a=w'), {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8' },
        body: form.toString(),
        credentials: 'include',
      });
      ok = res.ok;
    } catch (e) {
      ok = false;
    }
    if (!ok) {
      await sw.registration.showNotification('Unable to Send Reply', {
        body: 'Unable to send reply. Click here to open Quillmere and retry.',
        tag: 'reply-error',
        data: { ...data, targetUrl: data.targetUrl || '/chat' },
      });
      return;
    }
    await sw.registration.showNotification('Reply Sent', {
      body: 'Reply sent to ' + contactNameOf(data),
      tag: REPLY_SENT_PREFIX + Date.now(),
      silent: true,
    });
    await new Promise((resolve) => setTimeout(resolve, REPLY_SENT_CLOSE_MS));
    for (const n of await shownNotifications()) if (String(n.tag || '').startsWith(REPLY_SENT_PREFIX)) n.close();
  }

  async function markRead(data) {
    try {
      const res = await sw.fetch(platformUrl('/proc/chat?a=mark_read&id=' + encodeURIComponent(String(data.chatId || ''))), {
        method: 'POST',
        credentials: 'include',
      });
      if (!res.ok) console.error('[sw] mark_read error:', res.status);
    } catch (e) {
      console.error('[sw] mark_read error:', e);
    }
  }

  async function openTarget(data) {
    const target = new URL(data.url || data.targetUrl || '/chat', sw.location.origin).href;
    const origin = new URL(target).origin;
    const existing = (await windowClients()).find((c) => {
      try {
        return new URL(c.url).origin === origin;
      } catch (e) {
        return false;
      }
    });
    if (existing) {
      try {
        await existing.focus();
      } catch (e) {
        /* focusing may be refused; the message still routes the page */
      }
      existing.postMessage({ type: 'quillmere:navigate', targetUrl: target, data });
    } else {
      try {
        await sw.clients.openWindow(target);
      } catch (e) {
        /* no window can be opened from here */
      }
    }
    const remaining = (await shownNotifications()).length;
    await setBadge(remaining <= 1 ? 0 : remaining - 1);
  }

  async function onNotificationClick(event) {
    const notification = event.notification;
    notification.close();
    const data = isObject(notification.data) ? notification.data : {};
    const reply = typeof event.reply === 'string' ? event.reply.trim() : '';
    if (event.action === 'reply' && reply !== '') return sendReply(data, reply);
    if (event.action === 'mark_read') return markRead(data);
    return openTarget(data);
  }

  async function onNotificationClose() {
    await setBadge((await shownNotifications()).length);
  }

  function onMessage(event) {
    const message = event.data;
    if (!isObject(message)) return undefined;
    if (message.type === 'quillmere:set_active_chat') {
      swActiveChatId = present(message.chatId) ? String(message.chatId) : null;
      return undefined;
    }
    if (message.type === 'quillmere:set-badge') return setBadge(message.count);
    return undefined;
  }

  sw.addEventListener('install', (event) => {
    sw.skipWaiting();
    event.waitUntil(precache());
  });
  sw.addEventListener('activate', (event) => {
    event.waitUntil(Promise.all([sw.clients.claim(), dropOtherCaches()]));
  });
  sw.addEventListener('fetch', onFetch);
  sw.addEventListener('push', (event) => event.waitUntil(onPush(event)));
  sw.addEventListener('notificationclick', (event) => event.waitUntil(onNotificationClick(event)));
  sw.addEventListener('notificationclose', (event) => event.waitUntil(onNotificationClose()));
  sw.addEventListener('message', (event) => {
    const pending = onMessage(event);
    if (pending && typeof event.waitUntil === 'function') event.waitUntil(pending);
  });
})(self);
