'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';

describe('replies are stored once per temporary id', () => {
  let sim;
  let admin;
  beforeEach(async () => {
    if (sim) await sim.close();
    sim = await startSim({ sentDelay: 5, deliveryDelays: [10, 20] });
    admin = await sim.login(ADMIN);
  });
  after(() => sim.close());

  const headers = () => ({ 'x-session-token': admin.token });
  const form = (path, fields) =>
    sim.json(path, {
      method: 'POST',
      headers: { ...headers(), 'content-type': 'application/x-www-form-urlencoded;charset=UTF-8' },
      body: new URLSearchParams(fields).toString(),
    });
  const multipart = (fields) => {
    const fd = new FormData();
    for (const [k, v] of Object.entries(fields)) fd.append(k, v);
    return sim.json('/proc/chat?a=w', { method: 'POST', headers: headers(), body: fd });
  };
  const replies = async (id) => (await sim.json(`/__sim/replies?conversation=${id}`)).body.replies;
  const sms = () => [...sim.sim.state.conversations.values()].find((r) => r.c === 'tw');

  test('a retry of "/proc/sendexternal" with a temporary id it stored answers that reply; "/proc/chat?a=w" carries none and stores every send', async () => {
    const row = sms();
    const before = sim.sim.state.messages.get(row.id).length;
    const first = (await form('/proc/sendexternal', { id: 'tmp-one', c: row.id, b: 'first', channel: 'tw', to: row.tc })).body;
    const again = (await form('/proc/sendexternal', { id: 'tmp-one', c: row.id, b: 'first', channel: 'tw', to: row.tc })).body;
    assert.equal(again.mId, first.mId);
    // Fields a client adds to the outbox request are not part of it: nothing ties these sends together.
    const viaOutbox = (await multipart({ a: 'w', id: 'tmp-one', to: row.tc, b: 'first', cid: row.id, c: 'tw' })).body;
    const twice = (await multipart({ a: 'w', id: 'tmp-one', to: row.tc, b: 'first', cid: row.id, c: 'tw' })).body;
    assert.equal(viaOutbox.ok, true);
    assert.ok(![first.mId, twice.id].includes(viaOutbox.id));
    assert.equal(sim.sim.state.messages.get(row.id).length, before + 3);
    assert.deepEqual(
      (await replies(row.id)).map((r) => [r.b, r.via]),
      [['first', 'sendexternal'], ['first', 'outbox'], ['first', 'outbox']],
    );
    // Without a temporary id nothing ties two sends together: both are stored.
    await form('/proc/sendexternal', { c: row.id, b: 'bare' });
    await form('/proc/sendexternal', { c: row.id, b: 'bare' });
    assert.equal((await replies(row.id)).filter((r) => r.b === 'bare').length, 2);
  });

  test('a lost answer: the reply is stored, the caller sees a cut connection, the retry gets the same id', async () => {
    const row = sms();
    await sim.control('chat', { loseAnswers: 1 });
    await assert.rejects(form('/proc/sendexternal', { id: 'tmp-lost', c: row.id, b: 'lost answer', channel: 'tw' }));
    assert.deepEqual((await replies(row.id)).map((r) => r.b), ['lost answer']);
    const retry = (await form('/proc/sendexternal', { id: 'tmp-lost', c: row.id, b: 'lost answer', channel: 'tw' })).body;
    assert.equal(retry.ok, true);
    assert.equal(retry.mId, (await replies(row.id))[0].id);
    assert.equal((await replies(row.id)).length, 1);
    const { body } = await sim.control('chat', {});
    assert.equal(body.loseAnswers, 0);
  });

  test('refuseNext refuses that many sends as a carrier would, storing nothing, then sends go through again', async () => {
    const row = sms();
    await sim.control('chat', { refuseNext: 1 });
    const refused = (await form('/proc/sendexternal', { id: 'tmp-r1', c: row.id, b: 'refused', channel: 'tw' })).body;
    assert.deepEqual([refused.ok, refused.err, refused.code], [false, 'Carrier rejected the message', 30007]);
    const taken = (await form('/proc/sendexternal', { id: 'tmp-r2', c: row.id, b: 'taken', channel: 'tw' })).body;
    assert.equal(taken.ok, true);
    assert.deepEqual((await replies(row.id)).map((r) => r.b), ['taken']);
    assert.equal((await sim.control('chat', {})).body.refuseNext, 0);
  });

  test('a client-made conversation id for a number the platform knows is answered with that conversation', async () => {
    const row = sms();
    const { body } = await form('/proc/sendexternal', { id: 'tmp-new', c: 'ch-' + 'a'.repeat(21), b: 'hello again', channel: 'tw', to: row.tc });
    assert.deepEqual([body.ok, body.chatId, body.channel], [true, row.id, row.c]);
    assert.deepEqual((await replies(row.id)).map((r) => r.b), ['hello again']);
  });

  test('a reply keeps the social content it carries: its type and the JSON fields, parsed', async () => {
    const row = [...sim.sim.state.conversations.values()].find((r) => r.c === 'fb');
    const fields = { id: 'tmp-chip', c: row.id, b: 'Shipping', channel: 'fb', meta_tag: 'HUMAN_AGENT', meta_type: 'quick_reply_click', meta_data: '{"payload":"SHIPPING"}' };
    assert.equal((await form('/proc/sendexternal', fields)).body.ok, true);
    await form('/proc/sendexternal', { id: 'tmp-card', c: row.id, b: '[Product Card] Shell', channel: 'fb', meta_tag: 'HUMAN_AGENT', meta_product: '{"title":"Shell"}' });
    const [chip, card] = await replies(row.id);
    assert.deepEqual([chip.b, chip.meta_type, chip.meta_data], ['Shipping', 'quick_reply_click', { payload: 'SHIPPING' }]);
    assert.equal(card.meta_type, undefined);
    assert.deepEqual(sim.sim.state.messages.get(row.id).at(-1).meta_product, { title: 'Shell' });
  });

  test('a reply announces itself and then "sent", "delivered" and "read" in that order', async () => {
    const watcher = await sim.socket(admin.token);
    const row = [...sim.sim.state.conversations.values()].find((r) => r.c === 'wa');
    const { body } = await form('/proc/sendexternal', { id: 'tmp-ticks', c: row.id, b: 'ticks', channel: 'wa' });
    await watcher.next((f) => f.type === 'msg_status' && f.st === 'read');
    const seen = watcher.frames.filter((f) => f.i === body.mId).map((f) => (f.type === 'msg_status' ? f.st : 'message'));
    assert.deepEqual(seen, ['message', 'sent', 'delivered', 'read']);
    watcher.close();
  });
});

describe('snippets, short links and recent contacts', () => {
  let sim;
  let token;
  before(async () => {
    sim = await startSim();
    token = (await sim.login(ADMIN)).token;
  });
  after(() => sim.close());
  const get = (p) => sim.json(p, { headers: { 'x-session-token': token } });
  const post = (p, body, type = 'application/json') =>
    sim.json(p, {
      method: 'POST',
      headers: { 'x-session-token': token, 'content-type': type },
      body: type === 'application/json' ? JSON.stringify(body) : new URLSearchParams(body).toString(),
    });

  test('the organisation has no snippets until some are set; uses are counted', async () => {
    assert.deepEqual((await get('/proc/canned?a=list')).body, { ok: true, snippets: [] });
    await sim.control('snippets', { snippets: [{ shortcut: 'ship', title: 'Shipping', content: 'Ships in {{ days }} days', category: 'shared', channels: 'all', is_favorite: 0, extra: 'x' }] });
    const list = (await get('/proc/canned?a=list')).body.snippets;
    assert.deepEqual(list, [{ id: 1, shortcut: 'ship', title: 'Shipping', content: 'Ships in {{ days }} days', category: 'shared', channels: 'all', is_favorite: 0 }]);
    assert.equal((await post('/proc/canned?a=use', { id: 1 })).body.ok, true);
    await post('/proc/canned?a=use', { id: 1 });
    assert.deepEqual((await sim.json('/__sim/composer')).body.snippetUses, { 1: 2 });
    assert.equal((await post('/proc/canned?a=use', {})).status, 400);
    assert.equal((await sim.json('/proc/canned?a=list')).status, 401);
  });

  test('a long link is shortened and the characters saved reported; other schemes are refused', async () => {
    const url = 'https://shop.example.com/products/outdoor/jackets/storm-shell-2000?ref=sms&utm=spring';
    const { body } = await post('/proc/shortlink?a=create', { url, contactId: 'c1', chatId: 'tw' }, 'application/x-www-form-urlencoded');
    assert.match(body.short_url, /^https:\/\/qmr\.link\/[\w-]{7}$/);
    assert.equal(body.saved_chars, url.length - body.short_url.length);
    const stored = (await sim.json('/__sim/composer')).body.shortLinks[0];
    assert.deepEqual([stored.url, stored.contactId, stored.chatId], [url, 'c1', 'tw']);
    for (const bad of ['javascript:alert(1)', 'not a url', '']) {
      assert.equal((await post('/proc/shortlink?a=create', { url: bad }, 'application/x-www-form-urlencoded')).status, 400, bad);
    }
  });
});
