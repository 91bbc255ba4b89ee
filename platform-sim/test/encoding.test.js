'use strict';
// Each endpoint takes its body only in the encoding of its contract, so a
// client that posts JSON where a form is expected (or the reverse) fails here
// as it would against the platform.
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';

// How to send a small body in each encoding.
function bodyIn(encoding, fields) {
  if (encoding === 'json') return { headers: { 'content-type': 'application/json' }, body: JSON.stringify(fields) };
  if (encoding === 'form') return { headers: { 'content-type': 'application/x-www-form-urlencoded;charset=UTF-8' }, body: new URLSearchParams(fields).toString() };
  if (encoding === 'multipart') {
    const fd = new FormData();
    for (const [k, v] of Object.entries(fields)) fd.append(k, String(v));
    return { body: fd };
  }
  if (encoding === 'text') return { headers: { 'content-type': 'text/plain' }, body: JSON.stringify(fields) };
  return {}; // no body
}

const ALL = ['json', 'form', 'multipart', 'text', 'none'];

describe('body encodings', () => {
  let sim;
  let token;
  let row;
  before(async () => {
    sim = await startSim({ sentDelay: 5, deliveryDelays: [10, 20] });
    token = (await sim.login(ADMIN)).token;
    row = [...sim.sim.state.conversations.values()].find((r) => r.c === 'tw');
  });
  after(() => sim.close());

  const post = (path, encoding, fields = {}) => {
    const { headers = {}, body } = bodyIn(encoding, fields);
    return sim.json(path, { method: 'POST', headers: { 'x-session-token': token, ...headers }, body });
  };

  // endpoint, the encodings its contract uses, fields that make an accepted request succeed.
  const TABLE = [
    ['/proc/sendexternal', ['form'], () => ({ id: `tmp-${Math.random()}`, c: row.id, b: 'hi', channel: 'tw' })],
    ['/proc/typing', ['form'], () => ({ c: row.id, channel: 'tw', typing: '1' })],
    ['/proc/shortlink?a=create', ['form'], () => ({ url: 'https://example.test/a/long/path', contactId: row.id, chatId: 'tw' })],
    ['/proc/canned?a=use', ['json'], () => ({ id: 1 })],
    ['/proc/connection-stats', ['json'], () => ({ ul: 'en' })],
    ['/proc/push?a=presence', ['json'], () => ({ uids: [] })],
    ['/proc/push?a=ping_active', ['json'], () => ({ deviceId: 'd1', status: 'active' })],
    ['/proc/push?a=unsub', ['json'], () => ({ endpoint: 'https://push.example.test/x' })],
    // Arguments in the address only: any body at all is refused (the fields give the other encodings one).
    ['/proc/push?a=test', ['none'], () => ({ x: '1' })],
    ['/proc/chat?a=mark_read&id=x', ['none'], () => ({ x: '1' })],
    ['/api/translate?bulk', ['json'], () => ({ lang: 'de', p: 'chat', q: ['Send'] })],
    ['/proc/integrations?a=simulate_payment', ['json'], () => ({ id: 'nope', method: 'apple_pay' })],
  ];

  for (const [path, accepted, fields] of TABLE) {
    test(`${path} takes ${accepted.join(' or ')} and answers 415 with ok false to every other encoding`, async () => {
      for (const encoding of ALL) {
        const res = await post(path, encoding, fields());
        if (accepted.includes(encoding)) {
          assert.notEqual(res.status, 415, `${encoding}: ${JSON.stringify(res.body)}`);
        } else {
          assert.equal(res.status, 415, `${encoding} was taken`);
          assert.equal(res.body.ok, false);
          assert.match(res.body.err, /unsupported body encoding/);
        }
      }
    });
  }

  test('"/proc/chat?a=w" takes the outbox\'s multipart shape and the URL-encoded shape, each only in its own encoding', async () => {
    const outbox = { a: 'w', to: row.tc, b: 'from the outbox', cid: row.id, c: 'tw' };
    const worker = { c: row.id, b: 'from a notification', channel: 'tw', to: row.tc };
    assert.equal((await post('/proc/chat?a=w', 'multipart', outbox)).body.ok, true);
    assert.equal((await post('/proc/chat?a=w', 'form', worker)).body.ok, true);
    for (const [encoding, fields] of [['form', outbox], ['multipart', worker], ['json', outbox], ['none', {}]]) {
      const res = await post('/proc/chat?a=w', encoding, fields);
      assert.equal(res.status, 415, `${encoding} ${JSON.stringify(fields)}`);
      assert.equal(res.body.ok, false);
    }
    const stored = (await sim.json(`/__sim/replies?conversation=${row.id}`)).body.replies.map((r) => r.b);
    assert.deepEqual(stored.filter((b) => b.startsWith('from ')), ['from the outbox', 'from a notification']);
  });

  test('a refused body is not stored; a type named without a body is no body; the control interface takes anything', async () => {
    const before = sim.sim.state.messages.get(row.id).length;
    await post('/proc/sendexternal', 'json', { id: 'tmp-json', c: row.id, b: 'as JSON', channel: 'tw' });
    assert.equal(sim.sim.state.messages.get(row.id).length, before);
    const get = await sim.json('/proc2/chat?a=listchat&p=1', { method: 'GET', headers: { 'x-session-token': token, 'content-type': 'application/json' } });
    assert.equal(get.status, 200, 'a type named without a body is no body');
    const res = await sim.json('/__sim/chat', { method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' }, body: 'failSends=' });
    assert.notEqual(res.status, 415);
  });

  test('every platform endpoint that takes a POST names its encoding', () => {
    const undeclared = sim.sim.router
      .list()
      .filter((r) => r.method === 'POST' && !r.spec.startsWith('/__sim/') && !r.encodings)
      .map((r) => r.spec);
    assert.deepEqual(undeclared, []);
  });
});
