'use strict';
// Internal team chat: direct messages between two users and topic messages,
// stored per conversation and paged like customer threads; message frames
// (`oc` "it") fanned out only to the topic's members or the peer, with `rpi`
// back to the sender; read marks per user; topic membership changes
// ("/proc2/chat?a=ugr" on a topic id) with `channel_membership` frames; the
// rejoin request ("/proc2/chat?a=s"). Routes shared with customer chat answer
// for internal ids and hand everything else to the route registered before.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId, nowSec, userById } = require('../state');
const { pageOf } = require('./chat');

const HOUR = 3600;

// The id both users compute for their direct conversation.
const dmId = (a, b) => crypto.createHash('md5').update([String(a), String(b)].sort().join(':')).digest('hex').slice(0, 24);

function positiveInt(value, fallback, name) {
  if (value === undefined || value === '') return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 1) throw httpError(400, `${name} must be a positive whole number`);
  return n;
}

// Demo talk: [from, to (user key or topic name), text, hours ago].
const DEMO = [
  ['manager', 'admin', 'Morning Ada, the Sales inbox had 14 new leads overnight.', 30],
  ['admin', 'manager', 'Great, can you split them between Theo and yourself?', 29.5],
  ['manager', 'admin', 'Done. Theo takes the wholesale ones.', 29],
  ['agent', 'agent2', 'Theo, do you know if the Bayside Cafe order shipped?', 20],
  ['agent2', 'agent', 'Yes, tracking went out yesterday afternoon.', 19.8],
  ['admin', 'agent', 'Aggie, thanks for handling the returns backlog so quickly.', 6],
  ['General', 'admin', 'Reminder: team meeting Thursday at 10:00.', 48],
  ['General', 'agent2', 'Could someone cover the Saturday chat shift?', 10],
  ['General', 'agent', 'I can take Saturday morning.', 9.5],
  ['Managers', 'manager', 'Quarterly targets draft is in the shared folder.', 26],
  ['Managers', 'admin', 'Thanks, I will review it tonight.', 25],
];

// Shared channels connected from outside, seeded once per state: their entry
// in the organisation's channel list ("/proc2/chan?a=r"; no inbox, as they
// belong to the team chat), members, and talk readable and written like a
// topic's. [from, text, hours ago].
const SHARED = [
  {
    c: 'slack', chan_type: 'slack', n: 'Bayside Cafe (Slack Connect)', oc: 'C05BAYSIDE1',
    talk: [['manager', 'Bayside asked whether the spring menu cards can ship by Friday.', 7], ['agent', 'They can, I booked the courier for Thursday.', 6.5]],
  },
  {
    c: 'msteams', chan_type: 'msteams', n: 'Northwind Tours (Teams)', oc: '19:northwind-external@thread.tacv2',
    talk: [['admin', 'Northwind confirmed the group booking for 40 guests.', 28], ['agent2', 'I will send them the invoice this afternoon.', 27]],
  },
];

function sharedChannels(sim) {
  const s = sim.state;
  if (s.sharedChannels) return s.sharedChannels;
  const members = s.users.slice(0, 4).map((u) => u.id);
  s.sharedChannels = SHARED.map((spec, k) => {
    const d = nowSec() - (40 + k) * 24 * HOUR;
    const channel = { id: newId(d), c: spec.c, n: spec.n, oc: spec.oc, is_shared: true, chan_type: spec.chan_type, gr: members.slice(), st: 'Active', d, s: s.org.id, fr: '' };
    s.channels.push(channel);
    // Read and written like a topic: its members, never private.
    return { id: channel.id, n: channel.n, members: members.slice(), private: false, shared: channel, talk: spec.talk };
  });
  return s.sharedChannels;
}

function internalState(sim) {
  const s = sim.state;
  if (s.internalChat) return s.internalChat;
  const chat = { messages: new Map(), dms: new Map(), reads: new Map() };
  s.internalChat = chat;
  const keyed = { admin: s.users[0], manager: s.users[1], agent: s.users[2], agent2: s.users[3] };
  const now = nowSec();
  for (const [a, b, text, hoursAgo] of DEMO) {
    const d = Math.floor(now - hoursAgo * HOUR);
    const topic = s.topics.find((t) => t.n === a);
    if (topic) {
      store(sim, { c: topic.id, from: keyed[b].id, b: text, d, topic });
    } else if (keyed[a] && keyed[b]) {
      store(sim, { c: dmId(keyed[a].id, keyed[b].id), from: keyed[a].id, to: keyed[b].id, b: text, d });
    }
  }
  for (const ch of sharedChannels(sim)) {
    for (const [from, text, hoursAgo] of ch.talk) store(sim, { c: ch.id, from: keyed[from].id, b: text, d: Math.floor(now - hoursAgo * HOUR), topic: ch });
  }
  // The demo history counts as read by everyone.
  for (const u of s.users) for (const [c, list] of chat.messages) readsOf(chat, u.id).set(c, Math.max(...list.map((m) => m.d)));
  return chat;
}

function readsOf(chat, uid) {
  if (!chat.reads.has(uid)) chat.reads.set(uid, new Map());
  return chat.reads.get(uid);
}

function store(sim, { c, from, to, b, me, h, d, topic }) {
  const chat = sim.state.internalChat;
  if (!topic && !chat.dms.has(c)) chat.dms.set(c, { id: c, users: [from, to] });
  const message = { id: newId(d), c, b: b || '', d, s: from, f: from, os: sim.state.org.id, oc: 'it', t: topic ? c : to, st: 'sent' };
  if (me) {
    message.me = me;
    message.h = h ?? 0;
  }
  if (!chat.messages.has(c)) chat.messages.set(c, []);
  chat.messages.get(c).push(message);
  return message;
}

const topicById = (sim, id) => sim.state.topics.find((t) => t.id === id) || sharedChannels(sim).find((t) => t.id === id) || null;
const isMember = (topic, uid) => topic.members.includes(uid);
// Administrators read open topics they are not in; private ones only their members.
const mayRead = (topic, user) => isMember(topic, user.id) || (!topic.private && isAdmin(user));

function register(router, sim) {
  const state = () => sim.state;
  const os = () => state().org.id;
  const nameOf = (uid) => (userById(state(), uid) || {}).name || 'Teammate';

  // The route another module registered for the same action, or null.
  const previous = (action) => {
    const found = router.match('GET', '/proc2/chat', action);
    return found ? found.handler : null;
  };
  const pass = (handler, ctx) => {
    if (!handler) throw httpError(404, 'no such conversation');
    return handler(ctx);
  };

  function dmOf(chat, id, uid) {
    const dm = chat.dms.get(id);
    if (dm) return dm.users.includes(uid) ? dm : null;
    return null;
  }

  function unreadFor(chat, uid, c) {
    const mark = readsOf(chat, uid).get(c) || 0;
    return (chat.messages.get(c) || []).filter((m) => m.s !== uid && m.d > mark).length;
  }

  function rowsFor(user) {
    const chat = internalState(sim);
    const out = [];
    for (const t of [...state().topics, ...sharedChannels(sim)]) {
      if (!mayRead(t, user)) continue;
      const list = chat.messages.get(t.id) || [];
      const last = list[list.length - 1];
      out.push({
        id: t.id, c: 'it', t: 'i', n: t.n, g: t.id, gr: t.members.slice(), tc: t.id, desc: t.desc || '', private: !!t.private, creator: t.creator || '',
        ur: unreadFor(chat, user.id, t.id), s: last ? last.s : '', d: last ? last.d : parseInt(t.id.slice(0, 8), 16), b: last ? last.b || '[Attachment]' : '',
        ...(t.shared ? { c: t.shared.c, t: 'sc', is_shared: true, chan_type: t.shared.chan_type } : {}),
      });
    }
    for (const dm of chat.dms.values()) {
      if (!dm.users.includes(user.id)) continue;
      const list = chat.messages.get(dm.id) || [];
      const last = list[list.length - 1];
      if (!last) continue;
      const peer = dm.users.find((u) => u !== user.id) || user.id;
      out.push({ id: dm.id, c: 'it', n: nameOf(peer), g: dm.users.slice(), gr: dm.users.slice(), tc: peer, ur: unreadFor(chat, user.id, dm.id), s: last.s, d: last.d, b: last.b || '[Attachment]' });
    }
    return out.sort((a, b) => b.d - a.d);
  }

  // The organisation's channel list carries the shared channels too.
  const chanList = router.match('GET', '/proc2/chan', 'r');
  if (chanList) {
    router.add('GET', '/proc2/chan?a=r', (ctx) => {
      sharedChannels(sim);
      return chanList.handler(ctx);
    });
  }

  const listPrev = previous('listchat');
  router.add('GET', '/proc2/chat?a=listchat', (ctx) => {
    if (ctx.query.c !== 'it') return pass(listPrev, ctx);
    const user = requireUser(ctx);
    const p = positiveInt(ctx.query.p, 1, 'p');
    return { ok: true, result: pageOf(rowsFor(user), p, positiveInt(ctx.query.lf, 50, 'lf'), positiveInt(ctx.query.l, 100, 'l')) };
  });

  const rmsPrev = previous('rms');
  router.add('GET', '/proc2/chat?a=rms', (ctx) => {
    const id = String(ctx.query.h_id || '');
    const chat = internalState(sim);
    const topic = topicById(sim, id);
    const known = topic || chat.dms.has(id);
    if (!known) {
      if (state().conversations.has(id)) return pass(rmsPrev, ctx);
      // A direct conversation nobody has written in yet.
      requireUser(ctx);
      return { ok: true, result: [] };
    }
    const user = requireUser(ctx);
    if (topic ? !mayRead(topic, user) : !dmOf(chat, id, user.id)) return { ok: false, err: 'Access denied' };
    const all = (chat.messages.get(id) || []).slice().sort((a, b) => b.d - a.d);
    const p = positiveInt(ctx.query.p, 1, 'p');
    return { ok: true, result: pageOf(all, p, positiveInt(ctx.query.lf, 50, 'lf'), positiveInt(ctx.query.l, 100, 'l')).reverse() };
  });

  const markPrev = previous('markread');
  router.add('GET', '/proc2/chat?a=markread', (ctx) => {
    const user = requireUser(ctx);
    const chat = internalState(sim);
    const ids = String(ctx.query.c || '').split(',').filter(Boolean);
    const internal = ids.filter((id) => topicById(sim, id) || chat.dms.has(id));
    for (const id of internal) readsOf(chat, user.id).set(id, nowSec());
    if (internal.length === ids.length) return { ok: true, marked: internal.length };
    return pass(markPrev, ctx);
  });

  // Membership, name, description and privacy of a topic. Members and
  // administrators may change it; every old and new member hears of it.
  const ugrPrev = previous('ugr');
  router.add('GET', '/proc2/chat?a=ugr', (ctx) => {
    const topic = topicById(sim, String(ctx.query.c || ''));
    if (!topic) return pass(ugrPrev, ctx);
    const user = requireUser(ctx);
    if (!isMember(topic, user.id) && !isAdmin(user)) throw httpError(403, 'Only members and administrators can change this topic');
    const q = ctx.query;
    const before = topic.members.slice();
    if (q.gr !== undefined) {
      const list = [...new Set(String(q.gr).split(',').map((s) => s.trim()).filter(Boolean))];
      const unknown = list.filter((id) => !userById(state(), id));
      if (unknown.length) throw httpError(400, `unknown users: ${unknown.join(',')}`);
      topic.members = list;
    }
    if (q.n !== undefined && String(q.n).trim()) topic.n = String(q.n).trim().slice(0, 100);
    if (q.desc !== undefined) topic.desc = String(q.desc).trim().slice(0, 150);
    if (q.private !== undefined) topic.private = q.private === '1' || q.private === 'true';
    const added = topic.members.filter((id) => !before.includes(id));
    const removed = before.filter((id) => !topic.members.includes(id));
    const frame = { type: 'channel_membership', a: 'channel_membership', c: topic.id, n: topic.n, gr: topic.members.slice(), added, removed, by: user.id, os: os(), private: !!topic.private, desc: topic.desc || '' };
    sim.realtime.sendToUsers(os(), [...new Set([...before, ...topic.members])], frame);
    return { ok: true, gr: topic.members.slice(), added, removed };
  });

  // A text posted to a topic by the platform on the user's behalf (the rejoin
  // request): stored and told to the members, also when the sender is not one.
  const sendPrev = previous('s');
  router.add('GET', '/proc2/chat?a=s', (ctx) => {
    const topic = topicById(sim, String(ctx.query.c || ''));
    if (!topic || ctx.query.channel !== 'it') return pass(sendPrev, ctx);
    const user = requireUser(ctx);
    const body = String(ctx.query.b ?? '').trim();
    if (!body) throw httpError(400, 'b is required');
    internalState(sim);
    const message = store(sim, { c: topic.id, from: user.id, b: body.slice(0, 2000), d: nowSec(), topic });
    sim.realtime.sendToUsers(os(), topic.members.filter((id) => id !== user.id), { ...message, i: message.id, is_group: true, n: nameOf(user.id), gr: topic.members.slice() });
    return { ok: true, id: message.id };
  });

  // A message frame from a client socket. Only a topic's members may write
  // to it; a direct message goes to the one peer its id belongs to.
  sim.internalFrame = (client, frame) => {
    const chat = internalState(sim);
    const c = typeof frame.c === 'string' ? frame.c : '';
    const temp = typeof frame.i === 'string' ? frame.i : '';
    const text = typeof frame.b === 'string' ? frame.b : '';
    const media = typeof frame.me === 'string' && frame.me ? frame.me : '';
    const refuse = (err) => sim.realtime.sendToUsers(os(), [client.uid], { a: 'error', type: 'error', c, ri: temp, err });
    if (!c || !temp || (!text.trim() && !media)) return refuse('A message needs c, i and b or me');
    const topic = topicById(sim, c);
    let peers;
    if (topic) {
      if (!isMember(topic, client.uid)) return refuse('Access denied');
      peers = topic.members.filter((id) => id !== client.uid);
    } else {
      const to = String(frame.t || '');
      const dm = chat.dms.get(c);
      if (dm) {
        if (!dm.users.includes(client.uid)) return refuse('Access denied');
        peers = dm.users.filter((id) => id !== client.uid);
      } else if (userById(state(), to) && dmId(client.uid, to) === c) {
        peers = [to];
      } else return refuse('Unknown conversation');
    }
    const message = store(sim, { c, from: client.uid, to: topic ? undefined : peers[0], b: text.slice(0, 10000), me: media, h: frame.h, d: nowSec(), topic });
    readsOf(chat, client.uid).set(c, message.d);
    const out = { ...message, i: message.id, n: nameOf(client.uid), ...(topic ? { is_group: true, gr: topic.members.slice() } : { gr: [client.uid, ...peers] }) };
    sim.realtime.sendToUsers(os(), peers, out);
    sim.realtime.sendToUsers(os(), [client.uid], { rpi: temp, i: message.id, c, os: os() });
  };

  // For tests: the stored messages of an internal conversation.
  router.add('GET', '/__sim/internal-chat', (ctx) => {
    const chat = internalState(sim);
    const id = String(ctx.query.c || '');
    return { ok: true, messages: chat.messages.get(id) || [], dmId: ctx.query.a && ctx.query.b ? dmId(ctx.query.a, ctx.query.b) : undefined };
  });
}

module.exports = { register, dmId };
