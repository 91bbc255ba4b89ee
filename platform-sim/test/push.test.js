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
    for (const [path, sent] of [['/proc/push?a=test', undefined], ['/proc/push?a=diag_test', { endpoint: 'https://x.test', nonce: 'n1' }]]) {
      const { body } = await call(path, sent);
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

describe('devices the platform knows', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());

  test('the control interface lists stored subscriptions and each device\'s last heartbeat, by socket or by HTTP', async () => {
    const { token, uid } = await sim.login('manager@demo.quillmere.test');
    const mine = { 'content-type': 'application/json', 'x-session-token': token };
    const endpoint = 'https://push.example.test/send/manager-laptop';
    await sim.json('/proc/push?a=sub', { method: 'POST', headers: mine, body: JSON.stringify({ endpoint, keys: { p256dh: 'P', auth: 'A' }, ua: 'Agent/2' }) });
    const agent = { 'content-type': 'application/json', 'x-session-token': (await sim.login('agent@demo.quillmere.test')).token };
    const other = { endpoint: 'https://push.example.test/send/agent-phone', keys: { p256dh: 'p', auth: 'a' } };
    await sim.json('/proc/push?a=sub', { method: 'POST', headers: agent, body: JSON.stringify(other) });

    const beat = (deviceId, activeChatId) => ({ a: 'ping_active', deviceId, status: 'active', platform: 'desktop', activeChatId, timestamp: 1700000000000 });
    await sim.json('/proc/push?a=ping_active', { method: 'POST', headers: mine, body: JSON.stringify(beat('dev_http', null)) });
    const socket = await sim.socket(token);
    socket.send(beat('dev_sock', 'c1'));
    socket.send(beat('dev_sock', 'c2'));
    socket.send({ a: 'ping' });
    await socket.next((f) => f.a === 'pong');
    socket.close();

    const { body } = await sim.json('/__sim/push-devices?user=manager@demo.quillmere.test');
    assert.deepEqual(body.subscriptions.map((s) => [s.user, s.endpoint, s.ua, s.keys]), [[uid, endpoint, 'Agent/2', { p256dh: 'P', auth: 'A' }]]);
    const beats = Object.fromEntries(body.heartbeats.map((b) => [b.deviceId, b]));
    assert.deepEqual(Object.keys(beats).sort(), ['dev_http', 'dev_sock']);
    assert.equal(beats.dev_http.via, 'http');
    assert.equal(beats.dev_sock.via, 'socket');
    assert.equal(beats.dev_sock.activeChatId, 'c2', 'a later heartbeat of the same device replaces the earlier');
    assert.equal((await sim.json('/__sim/push-devices')).body.subscriptions.length, 2);

    await sim.control('reset');
    const after = (await sim.json('/__sim/push-devices')).body;
    assert.deepEqual([after.subscriptions, after.heartbeats], [[], []]);
  });
});
