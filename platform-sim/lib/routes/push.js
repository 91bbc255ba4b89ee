'use strict';
// Web push bookkeeping. Subscriptions are stored per user, but no push is
// ever delivered: that needs the browsers' push services, which a loopback
// simulator does not reach, so the test calls say so.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { canSee } = require('../access');
const { userByEmail } = require('../state');

const NOT_DELIVERED = 'The platform simulator does not deliver web push messages.';
const preview = (endpoint) => `${endpoint.slice(0, 40)}...`;

function register(router, sim) {
  // An application server key pair made per run; only the public half is used.
  const { publicKey } = crypto.generateKeyPairSync('ec', { namedCurve: 'prime256v1' });
  const jwk = publicKey.export({ format: 'jwk' });
  const raw = Buffer.concat([Buffer.from([4]), Buffer.from(jwk.x, 'base64url'), Buffer.from(jwk.y, 'base64url')]);
  const vapidPublic = raw.toString('base64url');
  const devices = (uid) => {
    if (!sim.pushDevices.has(uid)) sim.pushDevices.set(uid, []);
    return sim.pushDevices.get(uid);
  };

  router.add('GET', '/proc/push?a=vapid_pub', (ctx) => {
    requireUser(ctx);
    return { ok: true, publicKey: vapidPublic };
  });

  router.add('POST', '/proc/push?a=sub', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const sub = await ctx.body();
    let url;
    try {
      url = new URL(String(sub.endpoint || ''));
    } catch {
      url = null;
    }
    if (!url || url.protocol !== 'https:' || !sub.keys || !sub.keys.p256dh || !sub.keys.auth) {
      return { ok: false, error: 'A subscription needs an https endpoint and its p256dh and auth keys.' };
    }
    const list = devices(user.id).filter((d) => d.endpoint !== sub.endpoint);
    list.push({ endpoint: sub.endpoint, keys: { p256dh: String(sub.keys.p256dh), auth: String(sub.keys.auth) }, ua: String(sub.ua || ''), created: Date.now() });
    sim.pushDevices.set(user.id, list);
    return { ok: true, device_count: list.length };
  });

  router.add('POST', '/proc/push?a=unsub', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const { endpoint } = await ctx.body();
    sim.pushDevices.set(user.id, devices(user.id).filter((d) => d.endpoint !== endpoint));
    return { ok: true };
  });

  router.add('GET', '/proc/push?a=list', (ctx) => {
    const user = requireUser(ctx);
    return { ok: true, devices: devices(user.id).map((d) => ({ endpoint_preview: preview(d.endpoint), created: d.created })) };
  });

  for (const [action, accepts] of [['test', 'query'], ['diag_test', 'json']]) {
    router.add('POST', `/proc/push?a=${action}`, accepts, (ctx) => {
      requireUser(ctx);
      return { ok: false, error: NOT_DELIVERED };
    });
  }

  // The last active heartbeat of each of a user's devices, from the socket or this endpoint.
  sim.recordHeartbeat = (uid, beat, via) => {
    if (!sim.activeDevices.has(uid)) sim.activeDevices.set(uid, new Map());
    const deviceId = String(beat.deviceId || 'dev_unknown');
    sim.activeDevices.get(uid).set(deviceId, {
      deviceId,
      status: beat.status,
      platform: beat.platform,
      activeChatId: beat.activeChatId ?? null,
      timestamp: beat.timestamp,
      via,
      at: Date.now(),
    });
  };

  router.add('POST', '/proc/push?a=ping_active', 'json', async (ctx) => {
    const user = requireUser(ctx);
    sim.recordHeartbeat(user.id, await ctx.body(), 'http');
    return { ok: true };
  });

  // Control: what the platform knows of its users' devices.
  router.add('GET', '/__sim/push-devices', (ctx) => {
    const wanted = ctx.query.user ? userByEmail(sim.state, String(ctx.query.user)) || { id: String(ctx.query.user) } : null;
    const subscriptions = [];
    for (const [user, list] of sim.pushDevices) {
      if (!wanted || wanted.id === user) for (const d of list) subscriptions.push({ user, ...d });
    }
    const heartbeats = [];
    for (const [user, beats] of sim.activeDevices) {
      if (!wanted || wanted.id === user) for (const b of beats.values()) heartbeats.push({ user, ...b });
    }
    return { ok: true, subscriptions, heartbeats };
  });

  // Mark-read from a notification's action.
  router.add('POST', '/proc/chat?a=mark_read', 'query', (ctx) => {
    const user = requireUser(ctx);
    const row = sim.state.conversations.get(String(ctx.query.id || ''));
    if (!row || !canSee(sim.state, user, row)) throw httpError(404, 'no such conversation');
    row.ur = 0;
    return { ok: true };
  });
}

module.exports = { register };
