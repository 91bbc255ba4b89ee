'use strict';
// What a conversation thread needs beyond the list and the send path: media
// files, voice-agent call details, payment confirmation, and control calls to
// add any message, stream a reply in chunks, deliver a transcript and seed a
// long thread.

const { httpError, requireUser } = require('../router');
const { newId, nowSec, findOrCreateConversation } = require('../state');
const { canSee, viewersOf } = require('../access');
const { newMessageFrame } = require('./control');
const { MEDIA_PATH, mediaFiles, addDemoMessages, threadMessages } = require('../thread-samples');

// Voice-agent calls the demo organisation has made.
const CALLS = {
  'va-call-1001': {
    caller: '+1 415 555 1000',
    duration_formatted: '2m 14s',
    recording_url: MEDIA_PATH + 'voice-note.wav',
    summary: 'The caller asked about bulk pricing for 25 embroidered fleece jackets; the agent offered a quote by e-mail.',
    transcript: [
      { speaker: 'caller', text: 'Hi, I would like a price for twenty-five fleece jackets with our logo.' },
      { speaker: 'agent', text: 'Of course. Which colour and sizes would you need?' },
      { speaker: 'caller', text: 'Forest green, mostly large. Could you e-mail me the quote?' },
      { speaker: 'agent', text: 'Certainly, you will have it within the hour.' },
    ],
  },
  'va-call-1002': { caller: '+1 415 555 1011', duration_formatted: '0m 38s', recording_url: '', summary: '', transcript: [] },
};

function register(router, sim) {
  const state = () => sim.state;
  addDemoMessages(state());
  // A reset reseeds the fixtures; the demo messages come with them again.
  const reset = sim.reset;
  sim.reset = () => {
    reset();
    addDemoMessages(state());
  };

  for (const [name, file] of Object.entries(mediaFiles())) {
    router.add('GET', MEDIA_PATH + name, (ctx) => {
      ctx.res.writeHead(200, { 'Content-Type': file.type, 'Content-Length': file.body.length, 'Cache-Control': 'max-age=3600' });
      ctx.res.end(file.body);
      return undefined;
    });
  }

  function conversation(id) {
    const row = state().conversations.get(String(id || ''));
    if (!row) throw httpError(404, `no conversation ${id}`);
    return row;
  }

  // Stores a message and tells the conversation's viewers. `from`: "customer"
  // (default), "system", "bot", or a user id or e-mail.
  function addMessage(row, fields, from) {
    const d = typeof fields.d === 'number' ? fields.d : nowSec();
    const message = { id: newId(d), c: row.id, d, os: state().org.id, oc: row.c, ...fields };
    const sender = senderOf(from);
    if (sender) Object.assign(message, { s: sender, f: sender });
    else message.f = '0';
    state().messages.get(row.id).push(message);
    if (message.b || message.me) Object.assign(row, { b: message.b || '[Attachment]', d });
    if (!sender) {
      row.last_customer_msg_at = d;
      row.ur = (typeof row.ur === 'number' ? row.ur : 0) + 1;
    }
    return message;
  }

  function senderOf(from) {
    if (!from || from === 'customer') return '';
    if (from === 'system' || from === 'bot') return from;
    const u = state().users.find((x) => x.id === from || x.email === from);
    if (!u) throw httpError(404, `no user ${from}`);
    return u.id;
  }

  function frameOf(row, message) {
    const frame = { ...newMessageFrame(row, message), ...message, i: message.id };
    delete frame.id;
    return frame;
  }

  const tell = (row, frame) => sim.realtime.sendToUsers(state().org.id, viewersOf(state(), row), frame);

  // { conversation, message: {fields}, from? } -> { message, delivered }
  router.add('POST', '/__sim/thread-message', async (ctx) => {
    const { conversation: id, message: fields = {}, from } = await ctx.body();
    if (!fields || typeof fields !== 'object' || Array.isArray(fields)) throw httpError(400, 'message must be a JSON object');
    const row = conversation(id);
    const message = addMessage(row, fields, from);
    return { ok: true, message, delivered: tell(row, frameOf(row, message)) };
  });

  // { conversation, post_context: {post_thumbnail?, post_url?, author_name?, comment_text?} }:
  // the public post a conversation answers, as the list and thread read it.
  router.add('POST', '/__sim/post-context', async (ctx) => {
    const { conversation: id, post_context: context } = await ctx.body();
    if (!context || typeof context !== 'object' || Array.isArray(context)) throw httpError(400, 'post_context must be a JSON object');
    const row = conversation(id);
    row.post_context = { ...context };
    return { ok: true, post_context: row.post_context };
  });

  // { conversation, chunks: ["text", …] or text + parts, interval ms (default 150), from (default "bot") }:
  // the chunks go out as new-message frames with one id and growing `seq`;
  // the whole reply is stored once the last chunk is out.
  router.add('POST', '/__sim/stream', async (ctx) => {
    const b = await ctx.body();
    const row = conversation(b.conversation);
    let chunks = b.chunks;
    if (chunks === undefined && typeof b.text === 'string') {
      const parts = Math.max(1, Number(b.parts) || 3);
      const size = Math.ceil(b.text.length / parts);
      chunks = Array.from({ length: parts }, (_, k) => b.text.slice(k * size, (k + 1) * size)).filter(Boolean);
    }
    if (!Array.isArray(chunks) || !chunks.length || !chunks.every((c) => typeof c === 'string')) {
      throw httpError(400, 'chunks (a list of texts) or text is required');
    }
    const interval = Math.max(0, Number(b.interval ?? 150));
    const sender = senderOf(b.from || 'bot') || 'bot';
    const d = nowSec();
    const id = newId(d);
    chunks.forEach((chunk, k) => {
      sim.later(interval * k, () => {
        const frame = { ...newMessageFrame(row, { id, b: chunk, d, os: state().org.id }), s: sender, f: sender, seq: k + 1 };
        tell(row, frame);
        if (k === chunks.length - 1) {
          state().messages.get(row.id).push({ id, c: row.id, b: chunks.join(''), d, os: state().org.id, oc: row.c, s: sender, f: sender, seq: k + 1 });
          Object.assign(row, { b: chunks.join(''), d });
        }
      });
    });
    return { ok: true, id, chunks: chunks.length };
  });

  // { conversation, message (an id; need not be stored), tr, tr_lang?, tr_en?, tr_status? ("done"), kind? ("msg_transcript") }
  router.add('POST', '/__sim/transcript', async (ctx) => {
    const b = await ctx.body();
    const row = conversation(b.conversation);
    const id = String(b.message || '');
    if (!id) throw httpError(400, 'message is required');
    const fields = { tr: b.tr, tr_status: b.tr_status || 'done', tr_lang: b.tr_lang, tr_en: b.tr_en, meta_type: b.meta_type };
    for (const k of Object.keys(fields)) if (fields[k] === undefined) delete fields[k];
    const stored = state().messages.get(row.id).find((m) => m.id === id || m.mi === id);
    if (stored) Object.assign(stored, fields);
    const kind = b.kind === 'msg_update' ? 'msg_update' : 'msg_transcript';
    const delivered = tell(row, { t: '#all#', type: kind, a: kind, c: row.id, i: id, ...fields });
    return { ok: true, stored: Boolean(stored), delivered };
  });

  // { conversation?, count, channel? } -> the conversation (made when not given) with `count` more messages.
  router.add('POST', '/__sim/seed-thread', async (ctx) => {
    const b = await ctx.body();
    const count = Number(b.count);
    if (!Number.isInteger(count) || count < 1 || count > 50_000) throw httpError(400, 'count must be a whole number from 1 to 50000');
    let row;
    if (b.conversation) row = conversation(b.conversation);
    else ({ row } = findOrCreateConversation(state(), { channel: b.channel || 'wa', handle: `1415555${String(9000 + state().conversations.size).slice(-4)}`, name: b.name || 'Long-thread customer' }));
    const agent = state().users.find((u) => u.email === 'agent@demo.quillmere.test');
    const theo = state().users.find((u) => u.email === 'theo@demo.quillmere.test');
    const list = threadMessages(count, { conversationId: row.id, orgId: state().org.id, channel: row.c, agentId: agent.id, teammateId: theo.id });
    const messages = state().messages.get(row.id);
    messages.unshift(...list.filter((m) => !messages.length || m.d < messages[0].d));
    const last = messages[messages.length - 1];
    Object.assign(row, { b: last.b, d: Math.max(row.d || 0, last.d) });
    return { ok: true, conversation: row.id, messages: messages.length };
  });

  router.add('GET', '/proc/chan?a=vacalldetail', (ctx) => {
    requireUser(ctx);
    const call = CALLS[ctx.query.call_id];
    return call ? { ok: true, call: { id: ctx.query.call_id, ...call } } : { ok: false, err: 'Call not found' };
  });

  // { id, method } marks a payment request paid (the customer paid, or the agent recorded it).
  router.add('POST', '/proc/integrations?a=simulate_payment', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const { id, method } = await ctx.body();
    for (const row of state().conversations.values()) {
      if (!canSee(state(), user, row)) continue;
      const m = state().messages.get(row.id).find((x) => x.payment && x.payment.id === id);
      if (!m) continue;
      Object.assign(m.payment, { status: 'paid', payment_method: method || 'apple_pay', paid_at: nowSec() });
      m.status = 'paid';
      return { ok: true, id, status: 'paid' };
    }
    return { ok: false, err: 'Payment request not found' };
  });
}

module.exports = { register, VOICE_AGENT_CALLS: CALLS };
