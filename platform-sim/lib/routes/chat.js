'use strict';
// Customer conversations: the list with paging and search, read marks, the
// messages of a thread, and sending replies with delivery states afterwards.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { newId, nowSec, findOrCreateConversation, userById } = require('../state');
const { canSee, viewersOf, isAdmin } = require('../access');
const { findReply, recordReply } = require('../replies');
const { bodyEncoding } = require('../http');

const META = new Set(['f', 'fb', 'facebook', 'ig', 'ins', 'instagram']);
const SMS = new Set(['tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms', 'mms']);
const EMAIL = new Set(['gm', 'g', 'gmail', 'o', 'outlook', 'e', 'email', 'o365', 'imap']);
const TEMP_ID = /^(gm|sig|rcs|ch)-[A-Za-z0-9]{21}$/;
const WINDOW_SECONDS = 24 * 3600;

function positiveInt(value, fallback, name) {
  if (value === undefined || value === '') return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 1) throw httpError(400, `${name} must be a positive whole number`);
  return n;
}

const digits = (s) => String(s || '').replace(/\D/g, '');

// Whether a row belongs to a phone number or e-mail address (contact hand-off).
function matchesHandle(row, handle) {
  const h = String(handle).trim().toLowerCase();
  if (h.includes('@')) return String(row.tc || '').toLowerCase() === h;
  const d = digits(h);
  const tc = digits(row.tc);
  return d.length >= 7 && tc.length >= 7 && (tc === d || tc.endsWith(d) || d.endsWith(tc));
}

// Page p of rows: the first page holds `first` rows, later pages `later` rows each.
function pageOf(rows, p, first, later) {
  const start = p === 1 ? 0 : first + (p - 2) * later;
  return rows.slice(start, start + (p === 1 ? first : later));
}

function register(router, sim) {
  const state = () => sim.state;
  const byRecent = (a, b) => b.d - a.d;
  const visibleRows = (user) => [...state().conversations.values()].filter((r) => canSee(state(), user, r));

  function internalRows(user) {
    // Internal-chat history is not simulated: topics are listed without unread messages.
    return state()
      .topics.filter((t) => t.members.includes(user.id) || (!t.private && isAdmin(user)))
      .map((t) => ({ id: t.id, c: 'it', n: t.n, g: t.id, gr: t.members.slice(), ur: 0, s: '', d: parseInt(t.id.slice(0, 8), 16), b: '' }));
  }

  router.add('GET', '/proc2/chat?a=listchat', (ctx) => {
    const user = requireUser(ctx);
    const q = ctx.query;
    if (q.c === 'it') return { ok: true, result: internalRows(user) };
    let rows = visibleRows(user).filter((r) => (q.c === 'ai' ? r.c === 'ai' : r.c !== 'ai' && r.c !== 'it'));
    if (q.ds !== undefined && q.ds !== '') {
      const ds = Number(q.ds);
      if (!Number.isInteger(ds)) throw httpError(400, 'ds must be a whole number');
      if (ds !== 0) rows = rows.filter((r) => (r.ds || 1) === ds);
    }
    // Assistant conversations belong to their user, not to an inbox.
    if (q.igs && q.c !== 'ai') {
      const ids = q.igs.split(',').filter(Boolean);
      rows = rows.filter((r) => [...[].concat(r.g || []), ...(r.gr || [])].some((id) => ids.includes(id)));
    }
    if (q.x) rows = rows.filter((r) => r.x === q.x);
    if (q.qchat) rows = rows.filter((r) => matchesHandle(r, q.qchat));
    rows.sort(byRecent);
    if (q.r !== undefined) return { ok: true, result: rows.slice(0, positiveInt(q.r, 20, 'r')) };
    const p = positiveInt(q.p, 1, 'p');
    return { ok: true, result: pageOf(rows, p, positiveInt(q.lf, 50, 'lf'), positiveInt(q.l, 100, 'l')) };
  });

  // Search: "?qchat=<term>" (names, handles, previews, subjects, message texts);
  // with r=1 the term may be a conversation id, and a contact id finds that
  // contact's conversations.
  router.add('GET', '/proc2/chat?a=', (ctx) => {
    const user = requireUser(ctx);
    const term = String(ctx.query.qchat ?? '').trim();
    if (ctx.query.qchat === undefined) throw httpError(400, 'qchat is required');
    const limit = positiveInt(ctx.query.r, 50, 'r');
    if (!term) return [];
    const rows = visibleRows(user).filter((r) => r.c !== 'it');
    const exact = rows.filter((r) => r.id === term || r.x === term);
    if (exact.length) return exact.sort(byRecent).slice(0, limit);
    const t = term.toLowerCase();
    const d = digits(term);
    const hit = (r) =>
      ['n', 'l', 'tc', 'b', 'sub'].some((k) => String(r[k] || '').toLowerCase().includes(t)) ||
      (d.length >= 4 && digits(r.tc).includes(d)) ||
      (state().messages.get(r.id) || []).some((m) => String(m.b || '').toLowerCase().includes(t));
    return rows.filter(hit).sort(byRecent).slice(0, limit);
  });

  router.add('GET', '/proc2/chat?a=markread', (ctx) => {
    const user = requireUser(ctx);
    let marked = 0;
    for (const id of String(ctx.query.c || '').split(',').filter(Boolean)) {
      const row = state().conversations.get(id);
      if (row && canSee(state(), user, row)) {
        row.ur = 0;
        marked++;
      }
    }
    return { ok: true, marked };
  });

  router.add('GET', '/proc2/chat?a=unread', (ctx) => {
    const user = requireUser(ctx);
    const row = state().conversations.get(String(ctx.query.c || ''));
    if (!row || !canSee(state(), user, row)) throw httpError(404, 'no such conversation');
    if (!(row.ur > 0)) row.ur = 1;
    return { ok: true };
  });

  // Messages of a thread, oldest first; page 1 is the newest `lf`, each later
  // page the `l` before it.
  router.add('GET', '/proc2/chat?a=rms', (ctx) => {
    const user = requireUser(ctx);
    const row = state().conversations.get(String(ctx.query.h_id || ''));
    if (!row) throw httpError(404, 'no such conversation');
    if (!canSee(state(), user, row)) return { ok: false, err: 'Access denied' };
    const all = (state().messages.get(row.id) || []).slice().sort((a, b) => b.d - a.d);
    const p = positiveInt(ctx.query.p, 1, 'p');
    const page = pageOf(all, p, positiveInt(ctx.query.lf, 50, 'lf'), positiveInt(ctx.query.l, 100, 'l'));
    return { ok: true, result: page.reverse() };
  });

  // Stores an agent's reply and tells the conversation's viewers; the carrier's
  // delivery states follow as msg_status frames.
  function sendReply(user, { conversationId, channel, to, text, tempId, sub, media, metaTag, rich, via }) {
    const repeated = findReply(state(), user.id, tempId);
    if (repeated) return { row: state().conversations.get(repeated.conversation), message: repeated.message, created: repeated.created };
    let row = conversationId ? state().conversations.get(conversationId) : null;
    let created = false;
    if (!row) {
      if (conversationId && !TEMP_ID.test(conversationId)) throw httpError(404, 'no such conversation');
      if (!channel || !to) throw httpError(400, 'a new conversation needs channel and to');
      ({ row, created } = findOrCreateConversation(state(), { channel, handle: to }));
    }
    if (!canSee(state(), user, row)) throw httpError(403, 'Access denied');
    if (!text && !media) throw httpError(400, 'Message text is required');
    if (sim.failSends || sim.refuseNext > 0) {
      if (!sim.failSends) sim.refuseNext--;
      return { failure: { ok: false, err: 'Carrier rejected the message', err2: 'failure simulated by the platform simulator', code: 30007 } };
    }
    const lastCustomer = row.last_customer_msg_at || row.d;
    if (META.has(row.c) && !metaTag && nowSec() - lastCustomer > WINDOW_SECONDS) {
      return { failure: { ok: false, err: 'Outside the 24-hour messaging window', err2: 'send with a message tag', code: 10 } };
    }
    const d = nowSec();
    const mi = `sim-${crypto.randomBytes(6).toString('hex')}`;
    const message = { id: newId(d), c: row.id, b: text, d, s: user.id, f: user.id, os: state().org.id, oc: row.c, st: 'sent', mi };
    if (media) message.me = media;
    if (sub) message.sub = sub;
    Object.assign(message, rich);
    state().messages.get(row.id).push(message);
    Object.assign(row, { b: text || row.b, d, s: user.id, ur: 0 });
    recordReply(state(), { user: user.id, tempId: tempId || '', conversation: row.id, message, created, via });

    const viewers = viewersOf(state(), row);
    const frame = { t: '#all#', ...message, i: message.id, chan: row.c, channel: row.c, n: row.n, tc: row.tc, g: [].concat(row.g || []), gr: [].concat(row.gr || []) };
    // Teammates get the reply as a new message; only the sender's own windows,
    // which hold a bubble under the temporary id, get it as that bubble's replacement.
    const teammates = viewers.filter((id) => id !== user.id);
    if (teammates.length) sim.realtime.sendToUsers(state().org.id, teammates, frame);
    sim.realtime.sendToUsers(state().org.id, [user.id], tempId ? { ...frame, ri: tempId } : frame);
    scheduleStatuses(row, message, viewers);
    return { row, message, created };
  }

  function scheduleStatuses(row, message, viewers) {
    if (EMAIL.has(row.c)) return; // mail has no delivery receipts
    const [delivered, read] = sim.config.deliveryDelays;
    const steps = [['sent', sim.config.sentDelay], ['delivered', delivered], ...(SMS.has(row.c) ? [] : [['read', read]])];
    for (const [st, delay] of steps) {
      sim.later(delay, () => {
        message.st = st;
        message.std = nowSec();
        const frame = { t: '#all#', type: 'msg_status', a: 'msg_status', action: 'msg_status', c: row.id, i: message.id, mid: message.mi, mi: message.mi, st, std: message.std };
        sim.realtime.sendToUsers(state().org.id, viewers, frame);
      });
    }
  }

  // A message to the assistant arrives over the socket ({i: temporary id, c,
  // oc: "ai-ge", tc, b, l}). It is stored and comes back to the user's windows
  // as the replacement of the temporary bubble, followed by the assistant's
  // answer as a new message of the conversation. A frame for a conversation
  // that is not the user's assistant conversation, or without text, gets an
  // error frame and is stored nowhere.
  sim.answerAssistant = (client, frame) => {
    const user = userById(state(), client.uid);
    const row = state().conversations.get(String(frame.c || ''));
    const os = state().org.id;
    const text = typeof frame.b === 'string' ? frame.b.trim() : '';
    if (!user || !row || row.c !== 'ai' || !canSee(state(), user, row) || !text) {
      sim.realtime.sendToUsers(os, [client.uid], { a: 'error', type: 'error', c: String(frame.c || ''), ri: String(frame.i || ''), err: 'Not an assistant conversation you can write to, or no text' });
      return;
    }
    const tempId = String(frame.i || '');
    const d = nowSec();
    const mine = { id: newId(d), c: row.id, b: text, d, s: user.id, f: user.id, os, oc: 'ai-ge', st: 'read' };
    const answerText = `You asked: "${text.length > 80 ? `${text.slice(0, 80)}...` : text}". This is the simulated assistant; it answers every question the same way.`;
    const answer = { id: newId(d), c: row.id, b: answerText, d, s: 'rcvd', os, oc: 'ai', st: 'read' };
    state().messages.get(row.id).push(mine, answer);
    Object.assign(row, { b: answerText, d, s: 'rcvd' });
    recordReply(state(), { user: user.id, tempId, conversation: row.id, message: mine, created: false, via: 'socket' });
    const common = { t: '#all#', chan: 'ai', channel: 'ai', n: row.n, tc: row.tc };
    sim.realtime.sendToUsers(os, [user.id], { ...common, ...mine, i: mine.id, ...(tempId ? { ri: tempId } : {}) });
    sim.realtime.sendToUsers(os, [user.id], { ...common, ...answer, i: answer.id });
  };

  router.add('POST', '/proc/sendexternal', 'form', async (ctx) => {
    const user = requireUser(ctx);
    const b = await ctx.body();
    // A text to a phone with no conversation (the lead pipeline's, naming the
    // contact in `x`) goes out over the organisation's SMS number.
    const smsOnly = !b.c && !b.channel && b.to;
    const smsChannel = smsOnly ? state().channels.find((ch) => SMS.has(ch.c)) : null;
    if (smsOnly && !smsChannel) throw httpError(400, 'the organisation has no SMS number');
    const out = sendReply(user, {
      conversationId: String(b.c || ''),
      channel: smsChannel ? smsChannel.c : b.channel,
      to: smsChannel ? String(b.to).replace(/\D/g, '') : b.to,
      text: String(b.b || ''),
      tempId: b.id,
      sub: b.sub,
      media: b.me,
      metaTag: b.meta_tag,
      rich: richFields(b),
      via: 'sendexternal',
    });
    if (out.failure) return out.failure;
    // The new conversation belongs to the named contact rather than to a contact made for the number.
    const lead = smsChannel && out.created ? state().contacts.find((c) => c.id === String(b.x || '')) : null;
    if (lead && out.row.x !== lead.id) {
      const made = state().contacts.findIndex((c) => c.id === out.row.x);
      if (made >= 0) state().contacts.splice(made, 1);
      out.row.x = lead.id;
      out.row.n = lead.n || out.row.n;
    }
    if (loseAnswer(ctx)) return undefined;
    const answer = { ok: true, mId: out.message.id, id: out.message.id, mid: out.message.mi };
    // A client-made conversation id is answered with the platform's (new or existing) conversation.
    if (out.row.id !== String(b.c || '')) Object.assign(answer, { chatId: out.row.id, channel: out.row.c });
    return answer;
  });

  // The older send address, used by the outbox (multipart: a = "w", to, b,
  // cid, c = channel) and the service worker (URL-encoded form: c =
  // conversation, b, channel, to, contactId). Each body shape comes only in
  // its own encoding. The request carries no temporary id, so a repeated send
  // is stored again, as the platform would.
  router.add('POST', '/proc/chat?a=w', ['multipart', 'form'], async (ctx) => {
    const user = requireUser(ctx);
    const b = await ctx.body();
    const multipart = bodyEncoding(ctx.req) === 'multipart';
    if (multipart !== (b.cid !== undefined)) {
      throw httpError(415, multipart ? 'a multipart send names its conversation in cid' : 'a URL-encoded send names its conversation in c');
    }
    const conversationId = String(b.cid || b.c || '');
    const channel = multipart ? b.c : b.channel;
    const out = sendReply(user, { conversationId, channel, to: b.to, text: String(b.b || ''), media: b.me, via: 'outbox' });
    if (out.failure) return out.failure;
    if (loseAnswer(ctx)) return undefined;
    return { ok: true, id: out.message.id, msg_id: out.message.id, mid: out.message.mi, ...(out.row.id !== conversationId ? { chatId: out.row.id } : {}) };
  });

  // The social content a reply carries (its type, and JSON texts for the rest),
  // kept on the stored message; a JSON text that does not parse is kept as sent.
  function richFields(b) {
    const rich = {};
    if (b.meta_type) rich.meta_type = String(b.meta_type);
    // An uploaded file's details and the voice-note mark travel with the media.
    if (b.is_voice_note === '1') rich.is_voice_note = '1';
    if (b.h !== undefined && b.h !== '') {
      try {
        rich.h = JSON.parse(b.h);
      } catch {
        rich.h = b.h;
      }
    }
    for (const key of ['meta_data', 'meta_product', 'meta_quick_replies']) {
      if (b[key] === undefined || b[key] === '') continue;
      try {
        rich[key] = JSON.parse(b[key]);
      } catch {
        rich[key] = b[key];
      }
    }
    return rich;
  }

  // After storing a reply, the connection is cut instead of answering while
  // lost answers are pending (a reply the platform has but the client never
  // hears of; its retry must not store it twice).
  function loseAnswer(ctx) {
    if (!(sim.loseAnswers > 0)) return false;
    sim.loseAnswers--;
    ctx.req.socket.destroy();
    return true;
  }

  // { failSends: true } makes every send fail the way a carrier refusal does;
  // { refuseNext: n } refuses only the next n sends that way;
  // { loseAnswers: n } withholds the answers of the next n stored replies.
  router.add('POST', '/__sim/chat', async (ctx) => {
    const b = await ctx.body();
    if (b.failSends !== undefined) sim.failSends = Boolean(b.failSends);
    if (b.refuseNext !== undefined) sim.refuseNext = Math.max(0, Number(b.refuseNext) || 0);
    if (b.loseAnswers !== undefined) sim.loseAnswers = Math.max(0, Number(b.loseAnswers) || 0);
    return { ok: true, failSends: Boolean(sim.failSends), refuseNext: sim.refuseNext || 0, loseAnswers: sim.loseAnswers || 0 };
  });
}

module.exports = { register, matchesHandle, pageOf };
