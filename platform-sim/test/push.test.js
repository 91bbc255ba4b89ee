'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('push bookkeeping', () => {
  let sim;
  let headers;
  before(async () => {
    sim = await startSim();
    headers = { 'content-type': 'application/json', 'x-session-token': (await sim.login('agent@demo.quillmere.test')).token };
  });
  after(() => sim.close());
  const call = (path, body, method = 'POST') => sim.json(path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });

  test('the application server key is an uncompressed P-256 point', async () => {
    const { body } = await call('/proc/push?a=vapid_pub', undefined, 'GET');
    const raw = Buffer.from(body.publicKey, 'base64url');
    assert.equal(raw.length, 65);
    assert.equal(raw[0], 4);
  });

  test('subscriptions are counted, listed by preview and removed', async () => {
    const sub = (n) => ({ endpoint: `https://push.example.test/send/device-${n}-${'x'.repeat(40)}`, keys: { p256dh: 'BPk', auth: 'au' } });
    assert.equal((await call('/proc/push?a=sub', sub(1))).body.device_count, 1);
    assert.equal((await call('/proc/push?a=sub', sub(2))).body.device_count, 2);
    assert.equal((await call('/proc/push?a=sub', sub(2))).body.device_count, 2, 'the same endpoint again is one device');
    const bad = [{ endpoint: 'http://insecure.test/x', keys: { p256dh: 'a', auth: 'b' } }, { endpoint: 'https://ok.test/x' }, {}];
    for (const b of bad) assert.equal((await call('/proc/push?a=sub', b)).body.ok, false, JSON.stringify(b));

    const { devices } = (await call('/proc/push?a=list', undefined, 'GET')).body;
    assert.equal(devices.length, 2);
    const current = devices.find((d) => sub(2).endpoint.includes(d.endpoint_preview.replace('...', '')));
    assert.ok(current && current.endpoint_preview.endsWith('...'));

    await call('/proc/push?a=unsub', { endpoint: sub(1).endpoint });
    assert.equal((await call('/proc/push?a=list', undefined, 'GET')).body.devices.length, 1);
  });

  test('test pushes say plainly that nothing is delivered', async () => {
    for (const path of ['/proc/push?a=test', '/proc/push?a=diag_test']) {
      const { body } = await call(path, { endpoint: 'https://x.test', nonce: 'n1' });
      assert.equal(body.ok, false);
      assert.match(body.error, /does not deliver/);
    }
  });

  test('a notification action marks its conversation read', async () => {
    const row = [...sim.sim.state.conversations.values()].find((r) => r.ur > 0 && r.g === sim.sim.state.inboxes[0].id);
    assert.equal((await call(`/proc/chat?a=mark_read&id=${encodeURIComponent(row.id)}`)).body.ok, true);
    assert.equal(row.ur, 0);
    assert.equal((await call('/proc/chat?a=mark_read&id=nope')).status, 404);
  });
});
