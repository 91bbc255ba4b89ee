'use strict';
// The simulator's own control interface under "/__sim/" (JSON in, JSON out),
// for tests and demos. It keeps answering while the platform is "down".

const { httpError } = require('../router');
const { addInbound, userByEmail } = require('../state');
const { viewersOf } = require('../access');
const { seedBulk } = require('../bulk');

const kindsOf = (f) => [f.a, f.type, f.action, f.b].filter((v) => typeof v === 'string');

// The realtime frame that announces a new customer message to the organisation.
function newMessageFrame(row, message) {
  return {
    t: '#all#',
    c: row.id,
    i: message.id,
    b: message.b,
    ...(message.me ? { me: message.me } : {}),
    d: message.d,
    f: '0',
    os: message.os,
    chan: row.c,
    channel: row.c,
    oc: row.oc,
    tc: row.tc,
    n: row.n,
    x: row.x,
    g: [].concat(row.g || []),
    gr: [].concat(row.gr || row.g || []),
  };
}

function register(router, sim) {
  const post = (path, fn) => router.add('POST', path, fn);

  // `held`: requests and socket attempts taken while down and not answered yet.
  router.add('GET', '/__sim/health', () => ({
    ok: true,
    down: sim.down,
    held: { requests: sim.heldRequests.size, sockets: sim.realtime.heldCount() },
  }));

  // { stall: true } holds socket upgrades unanswered instead of refusing them;
  // { blackhole: true } also takes every HTTP request and never answers it.
  post('/__sim/down', async (ctx) => {
    const { stall, blackhole } = await ctx.body();
    sim.down = true;
    sim.blackhole = blackhole === true;
    sim.stall = stall === true || sim.blackhole;
    const dropped = sim.realtime.dropAll();
    const how = sim.blackhole ? 'requests and sockets taken, never answered' : `HTTP answers withheld, sockets ${sim.stall ? 'held' : 'refused'}`;
    sim.log(`platform is down (${how})`);
    return { ok: true, down: true, stall: sim.stall, blackhole: sim.blackhole, dropped };
  });

  post('/__sim/up', () => {
    sim.down = false;
    sim.stall = false;
    sim.blackhole = false;
    // Requests taken while silent are cut (their callers see a network error);
    // held socket attempts go on.
    for (const req of sim.heldRequests) req.socket.destroy();
    sim.heldRequests.clear();
    const released = sim.realtime.releaseHeld();
    sim.log('platform is up');
    return { ok: true, down: false, released };
  });

  router.add('GET', '/__sim/requests', (ctx) => {
    const prefix = ctx.query.path || '';
    return { ok: true, requests: sim.requests.filter((r) => r.path.startsWith(prefix)) };
  });
  router.add('DELETE', '/__sim/requests', () => {
    sim.requests.length = 0;
    return { ok: true };
  });

  post('/__sim/reset', () => {
    sim.reset();
    sim.log('state reseeded from fixtures');
    return { ok: true };
  });

  // { email, on }: makes a user a super user (or not) until the next reset,
  // for the developer pages only super users reach.
  post('/__sim/super', async (ctx) => {
    const { email, on } = await ctx.body();
    const u = userByEmail(sim.state, String(email ?? ''));
    if (!u) throw httpError(404, `no user ${email}`);
    u.super = on !== false;
    return { ok: true, id: u.id, super: u.super };
  });

  post('/__sim/drop-sockets', () => ({ ok: true, dropped: sim.realtime.dropAll() }));

  post('/__sim/inbound', async (ctx) => {
    const body = await ctx.body();
    const { row, message, created } = addInbound(sim.state, body);
    // Only the users who may see the conversation hear of it.
    const delivered = sim.realtime.sendToUsers(sim.state.org.id, viewersOf(sim.state, row), newMessageFrame(row, message));
    return { ok: true, created, conversation: row, message, delivered };
  });

  // { to: a user id or e-mail, or "#all#"/absent for the organisation; and
  // frame: {...}, or frames: [{...}, …] sent in order, or raw: ["text", …]
  // sent exactly as given (malformed input for client tests) }
  post('/__sim/push', async (ctx) => {
    const { to, frame, frames, raw } = await ctx.body();
    const isObject = (f) => !!f && typeof f === 'object' && !Array.isArray(f);
    let out;
    if (frame !== undefined) {
      if (!isObject(frame)) throw httpError(400, 'frame must be a JSON object');
      out = [frame];
    } else if (frames !== undefined) {
      if (!Array.isArray(frames) || !frames.every(isObject)) throw httpError(400, 'frames must be a list of JSON objects');
      out = frames;
    } else if (raw !== undefined) {
      if (!Array.isArray(raw) || !raw.every((t) => typeof t === 'string')) throw httpError(400, 'raw must be a list of texts');
      out = raw;
    } else throw httpError(400, 'frame, frames or raw is required');
    let target = to ? String(to) : '#all#';
    if (target.includes('@')) {
      const u = userByEmail(sim.state, target);
      if (!u) throw httpError(404, `no user ${target}`);
      target = u.id;
    }
    let delivered = 0;
    for (const f of out) delivered = sim.realtime.send(sim.state.org.id, target, f);
    return { ok: true, delivered, frames: out.length };
  });

  // A session for a demo user without the sign-in exchange: { email } -> { token, uid }.
  post('/__sim/login', async (ctx) => {
    const { email } = await ctx.body();
    const u = userByEmail(sim.state, email);
    if (!u) throw httpError(404, `no user ${email}`);
    return { ok: true, token: sim.sessions.create(u.id, sim.state.org.id), uid: u.id };
  });

  // Frames the clients sent, optionally of one kind (in `a`, `type`, `action` or `b`).
  router.add('GET', '/__sim/frames', (ctx) => {
    const kind = ctx.query.kind || '';
    return { ok: true, frames: sim.frames.filter((e) => !kind || kindsOf(e.frame).includes(kind)) };
  });
  router.add('DELETE', '/__sim/frames', () => {
    sim.frames.length = 0;
    return { ok: true };
  });

  // { count } more conversations in the demo organisation (at most 50 000 per call).
  post('/__sim/seed-bulk', async (ctx) => {
    const { count } = await ctx.body();
    const n = Number(count);
    if (!Number.isInteger(n) || n < 1 || n > 50_000) throw httpError(400, 'count must be a whole number from 1 to 50000');
    return { ok: true, added: n, total: seedBulk(sim.state, n) };
  });

  router.add('GET', '/__sim/conversation', (ctx) => {
    const row = sim.state.conversations.get(ctx.query.id || '');
    if (!row) throw httpError(404, `no conversation ${ctx.query.id}`);
    return { ok: true, conversation: row, messages: sim.state.messages.get(row.id) };
  });
}

module.exports = { register, newMessageFrame };
