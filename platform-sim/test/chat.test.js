'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const AGENT = 'agent@demo.quillmere.test';
const THEO = 'theo@demo.quillmere.test';
const ADMIN = 'admin@demo.quillmere.test';
// The customer conversations (every user also has one with the assistant, listed apart).
const customerCount = (state) => [...state.conversations.values()].filter((r) => r.c !== 'ai').length;

describe('conversation list', () => {
  let sim;
  const tokens = {};
  before(async () => {
    sim = await startSim();
    for (const e of [AGENT, THEO, ADMIN]) tokens[e] = await sim.login(e);
  });
  after(() => sim.close());
  const get = (email, path) => sim.json(path, { headers: { 'x-session-token': tokens[email].token } });
  const rows = async (email, path) => (await get(email, path)).body.result;

  test('lists the conversations the user may see, newest first', async () => {
    const state = sim.sim.state;
    const all = await rows(ADMIN, '/proc2/chat?a=listchat&lf=50&l=100&p=1');
    assert.equal(all.length, customerCount(state));
    assert.ok(all.every((r, k) => k === 0 || all[k - 1].d >= r.d));

    const sales = state.inboxes.find((b) => b.n === 'Sales').id;
    const agentRows = await rows(AGENT, '/proc2/chat?a=listchat&lf=50&l=100&p=1');
    assert.ok(agentRows.length > 0 && agentRows.length < all.length);
    assert.ok(agentRows.every((r) => r.g !== sales || r.gr.includes(tokens[AGENT].uid)), 'no Sales rows for the agent');
  });

  test('filters by disposition and inboxes', async () => {
    const state = sim.sim.state;
    const closed = await rows(ADMIN, '/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=4');
    assert.ok(closed.length > 0 && closed.every((r) => r.ds === 4));
    assert.equal((await rows(ADMIN, '/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=0')).length, customerCount(state));
    const support = state.inboxes.find((b) => b.n === 'Support').id;
    const inSupport = await rows(ADMIN, `/proc2/chat?a=listchat&lf=50&l=100&p=1&igs=${support}`);
    assert.equal(inSupport.length, [...state.conversations.values()].filter((r) => r.g === support).length);
    // The assistant list holds the user's own assistant conversation only, even for an administrator.
    for (const e of [ADMIN, AGENT]) {
      const ai = await rows(e, '/proc2/chat?a=listchat&p=1&c=ai');
      assert.deepEqual(ai.map((r) => [r.c, r.u]), [['ai', tokens[e].uid]], e);
    }
    const internal = await rows(AGENT, '/proc2/chat?a=listchat&lf=100&l=100&p=1&c=it');
    assert.deepEqual(internal.filter((r) => r.t === 'i').map((r) => r.n), ['General'], 'the private topic is not listed for an agent');
    assert.equal((await get(ADMIN, '/proc2/chat?a=listchat&p=0')).status, 400);
  });

  test('pages hold lf rows first and l rows after, without overlap', async () => {
    for (let k = 0; k < 30; k++) await sim.control('inbound', { channel: 'tw', handle: `1415666${String(k).padStart(4, '0')}`, text: `hello ${k}` });
    const total = customerCount(sim.sim.state); // 66
    const p1 = await rows(ADMIN, '/proc2/chat?a=listchat&lf=50&l=10&p=1');
    const p2 = await rows(ADMIN, '/proc2/chat?a=listchat&lf=50&l=10&p=2');
    const p3 = await rows(ADMIN, '/proc2/chat?a=listchat&lf=50&l=10&p=3');
    const p4 = await rows(ADMIN, '/proc2/chat?a=listchat&lf=50&l=10&p=4');
    assert.deepEqual([p1.length, p2.length, p3.length, p4.length], [50, 10, total - 60, 0]);
    const ids = [...p1, ...p2, ...p3].map((r) => r.id);
    assert.equal(new Set(ids).size, total);
    await sim.control('reset');
    for (const e of [AGENT, THEO, ADMIN]) tokens[e] = await sim.login(e);
  });

  test('search by text, handle, message content, conversation id and contact', async () => {
    const state = sim.sim.state;
    const row = [...state.conversations.values()].find((r) => r.c === 'wa');
    const msg = state.messages.get(row.id)[0];
    const cases = [
      [row.n.split(' ')[0], (r) => r.id === row.id],
      [row.tc.slice(-6), (r) => r.id === row.id],
      [msg.b.slice(3, 20).toUpperCase(), (r) => r.id === row.id],
      [row.id, (r) => r.id === row.id],
      [row.x, (r) => r.x === row.x],
    ];
    for (const [term, pred] of cases) {
      const found = (await get(ADMIN, `/proc2/chat?qchat=${encodeURIComponent(term)}&r=20`)).body;
      assert.ok(Array.isArray(found) && found.some(pred), term);
    }
    assert.deepEqual((await get(ADMIN, '/proc2/chat?qchat=')).body, []);
    assert.deepEqual((await get(ADMIN, '/proc2/chat?qchat=zzzz-no-such-thing')).body, []);
    const handoff = await rows(ADMIN, `/proc2/chat?a=listchat&r=20&qchat=${encodeURIComponent('+1 ' + row.tc.slice(1))}`);
    assert.ok(handoff.some((r) => r.id === row.id));
  });

  test('mark read and unread', async () => {
    const row = [...sim.sim.state.conversations.values()].find((r) => r.ur > 0);
    assert.equal((await get(ADMIN, `/proc2/chat?a=markread&c=${row.id},nonexistent`)).body.marked, 1);
    assert.equal(sim.sim.state.conversations.get(row.id).ur, 0);
    await get(ADMIN, `/proc2/chat?a=unread&c=${row.id}`);
    assert.equal(sim.sim.state.conversations.get(row.id).ur, 1);
    const totalUnread = (await rows(ADMIN, '/proc2/chat?a=listchat&lf=100&l=100&p=1')).reduce((n, r) => n + (r.ur > 0 ? r.ur : 0), 0);
    assert.ok(totalUnread >= 1);
  });

  test('thread messages come oldest first, paged from the newest', async () => {
    const row = [...sim.sim.state.conversations.values()].find((r) => sim.sim.state.messages.get(r.id).length >= 5);
    const all = sim.sim.state.messages.get(row.id);
    const page1 = (await get(ADMIN, `/proc2/chat?a=rms&lf=2&l=2&p=1&h_id=${row.id}`)).body;
    assert.equal(page1.ok, true);
    assert.deepEqual(page1.result.map((m) => m.id), all.slice(-2).map((m) => m.id));
    const page2 = (await get(ADMIN, `/proc2/chat?a=rms&lf=2&l=2&p=2&h_id=${row.id}`)).body.result;
    assert.deepEqual(page2.map((m) => m.id), all.slice(-4, -2).map((m) => m.id));

    const sales = sim.sim.state.inboxes.find((b) => b.n === 'Sales').id;
    const hidden = [...sim.sim.state.conversations.values()].find((r) => r.g === sales && !r.gr.includes(tokens[AGENT].uid));
    const denied = (await get(AGENT, `/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${hidden.id}`)).body;
    assert.equal(denied.ok, false);
    assert.match(denied.err, /Access denied/);
  });
});

describe('sending replies', () => {
  let sim;
  beforeEach(async () => {
    if (sim) await sim.close();
    sim = await startSim({ sentDelay: 5, deliveryDelays: [20, 60] });
  });
  after(() => sim.close());

  const form = (token, path, fields) =>
    sim.json(path, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded;charset=UTF-8', accept: 'application/json', 'x-session-token': token },
      body: new URLSearchParams(fields).toString(),
    });

  test('a reply is stored under a real id, reaches teammates and then gets delivery states', async () => {
    const sender = await sim.login(THEO); // a Sales member
    const admin = await sim.login(ADMIN);
    const watcher = await sim.socket(admin.token);
    const own = await sim.socket(sender.token);
    const row = [...sim.sim.state.conversations.values()].find((r) => r.c === 'wa' && r.ur > 0);
    const tmp = 'tmp-' + 'a'.repeat(28);
    const { body } = await form(sender.token, '/proc/sendexternal', { id: tmp, c: row.id, b: 'On its way!', channel: 'wa', to: row.tc, oc: row.oc });
    assert.equal(body.ok, true);
    assert.match(body.mId, /^[0-9a-f]{24}$/);
    assert.ok(body.mid);

    const stored = sim.sim.state.messages.get(row.id).at(-1);
    assert.deepEqual([stored.id, stored.b, stored.s, stored.mi], [body.mId, 'On its way!', sender.uid, body.mid]);
    const listed = (await sim.json('/proc2/chat?a=listchat&p=1', { headers: { 'x-session-token': admin.token } })).body.result[0];
    assert.deepEqual([listed.id, listed.b, listed.ur], [row.id, 'On its way!', 0]);

    // A teammate gets a new message (no replacement id: it has no bubble to replace);
    // the sender's own window gets the replacement of its temporary bubble.
    const announced = await watcher.next((f) => f.i === body.mId && f.b);
    assert.equal('ri' in announced, false);
    assert.deepEqual([announced.c, announced.b, announced.s, announced.chan], [row.id, 'On its way!', sender.uid, 'wa']);
    const replaced = await own.next((f) => f.i === body.mId && f.b);
    assert.equal(replaced.ri, tmp);
    assert.equal(own.frames.filter((f) => f.i === body.mId && f.b).length, 1, 'the sender gets the reply once');
    own.close();
    const sent = await watcher.next((f) => f.type === 'msg_status' && f.st === 'sent');
    const delivered = await watcher.next((f) => f.type === 'msg_status' && f.st === 'delivered');
    const read = await watcher.next((f) => f.type === 'msg_status' && f.st === 'read');
    for (const f of [sent, delivered, read]) assert.deepEqual([f.c, f.i, f.mid], [row.id, body.mId, body.mid]);
    assert.equal(sim.sim.state.messages.get(row.id).at(-1).st, 'read');
    watcher.close();
  });

  test('SMS gets "sent" and "delivered"; e-mail no receipts', async () => {
    const admin = await sim.login(ADMIN);
    const watcher = await sim.socket(admin.token);
    const sms = [...sim.sim.state.conversations.values()].find((r) => r.c === 'tw');
    const mail = [...sim.sim.state.conversations.values()].find((r) => r.c === 'gm');
    const a = (await form(admin.token, '/proc/sendexternal', { c: sms.id, b: 'sms reply', channel: 'tw' })).body;
    const b = (await form(admin.token, '/proc/sendexternal', { c: mail.id, b: 'mail reply', channel: 'gm', sub: 'Re: Order' })).body;
    await new Promise((r) => setTimeout(r, 150));
    const statuses = (id) => watcher.frames.filter((f) => f.type === 'msg_status' && f.i === id).map((f) => f.st);
    assert.deepEqual(statuses(a.mId), ['sent', 'delivered']);
    assert.deepEqual(statuses(b.mId), []);
    watcher.close();
  });

  test('the outbox and worker send address stores replies too', async () => {
    const admin = await sim.login(ADMIN);
    const row = [...sim.sim.state.conversations.values()].find((r) => r.c === 'tw');
    const fd = new FormData();
    for (const [k, v] of Object.entries({ a: 'w', to: row.tc, b: 'queued while offline', cid: row.id, c: 'tw' })) fd.append(k, v);
    const multi = await sim.json('/proc/chat?a=w', { method: 'POST', headers: { 'x-session-token': admin.token }, body: fd });
    assert.equal(multi.body.ok, true);
    assert.equal(sim.sim.state.messages.get(row.id).at(-1).id, multi.body.id);
    assert.equal(multi.body.msg_id, multi.body.id);
    const worker = await form(admin.token, '/proc/chat?a=w', { c: row.id, b: 'from a notification', channel: 'tw', to: row.tc });
    assert.equal(sim.sim.state.messages.get(row.id).at(-1).b, 'from a notification');
    assert.equal(worker.body.ok, true);
  });

  test('refusals: no access, no text, unknown conversation, closed messaging window, carrier failure', async () => {
    const agent = await sim.login(AGENT);
    const admin = await sim.login(ADMIN);
    const state = sim.sim.state;
    const sales = state.inboxes.find((b) => b.n === 'Sales').id;
    const hidden = [...state.conversations.values()].find((r) => r.g === sales && !r.gr.includes(agent.uid));
    const stale = [...state.conversations.values()].find((r) => ['fb', 'ig'].includes(r.c) && Date.now() / 1000 - r.last_customer_msg_at > 86400);
    const fresh = [...state.conversations.values()].find((r) => r.c === 'tw');
    const count = () => [...state.messages.values()].reduce((n, l) => n + l.length, 0);
    const before = count();
    const cases = [
      [agent, { c: hidden.id, b: 'hi' }, 403],
      [admin, { c: fresh.id, b: '' }, 400],
      [admin, { c: '0123456789abcdef01234567', b: 'hi' }, 404],
    ];
    for (const [who, fields, status] of cases) {
      const res = await form(who.token, '/proc/sendexternal', fields);
      assert.equal(res.status, status, JSON.stringify(fields));
      assert.equal(res.body.ok, false);
    }
    const window = (await form(admin.token, '/proc/sendexternal', { c: stale.id, b: 'late', channel: stale.c })).body;
    assert.equal(window.ok, false);
    assert.match(window.err, /24-hour/);
    assert.equal((await form(admin.token, '/proc/sendexternal', { c: stale.id, b: 'tagged', channel: stale.c, meta_tag: 'HUMAN_AGENT' })).body.ok, true);

    await sim.control('chat', { failSends: true });
    const failed = (await form(admin.token, '/proc/sendexternal', { c: fresh.id, b: 'x' })).body;
    assert.deepEqual([failed.ok, failed.err, failed.code], [false, 'Carrier rejected the message', 30007]);
    assert.equal(count(), before + 1, 'only the tagged message was stored');
  });

  test('a reply to a conversation the client started makes it, and answers its id', async () => {
    const admin = await sim.login(ADMIN);
    const tempId = 'sig-' + 'B'.repeat(21);
    const { body } = await form(admin.token, '/proc/sendexternal', { id: 'tmp-x', c: tempId, b: 'Hello from Signal', channel: 'sig', to: '4917612345678' });
    assert.equal(body.ok, true);
    assert.match(body.chatId, /^[0-9a-f]{24}$/);
    assert.equal(body.channel, 'sig');
    const row = sim.sim.state.conversations.get(body.chatId);
    assert.deepEqual([row.tc, row.b], ['4917612345678', 'Hello from Signal']);
  });
});
