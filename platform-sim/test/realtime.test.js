'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim, openSocket } = require('../test-support/helpers');

const AGENT = 'agent@demo.quillmere.test';
const THEO = 'theo@demo.quillmere.test';
const MANAGER = 'manager@demo.quillmere.test';

// Resolves true when a frame matching pred arrives within ms, else false.
const arrives = (sock, pred, ms = 300) => sock.next(pred, ms).then(() => true, () => false);

describe('realtime socket', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  test('only a live session token opens a socket at the socket path', async () => {
    const { token } = await sim.login(AGENT);
    const expiring = (await sim.login(THEO)).token;
    await sim.control('set', { expire: { token: expiring } });
    const ws = sim.base.replace('http', 'ws');
    const cases = [
      [`${ws}/ws/abcdefghij0123456789`, 401],
      [`${ws}/ws/abcdefghij0123456789?s=forged`, 401],
      [`${ws}/ws/abcdefghij0123456789?s=${encodeURIComponent(expiring)}`, 401],
      [`${ws}/sock/abcdefghij0123456789?s=${encodeURIComponent(token)}`, 404],
      [`${ws}/ws/?s=${encodeURIComponent(token)}`, 404],
    ];
    for (const [url, status] of cases) {
      await assert.rejects(openSocket(url), (err) => err.status === status, url);
    }
    const ok = await sim.socket(token);
    ok.close();
  });

  test('frames are routed by target within the organisation, with the sender fixed by the session', async () => {
    const agent = await sim.login(AGENT);
    const theo = await sim.login(THEO);
    const manager = await sim.login(MANAGER);
    const a1 = await sim.socket(agent.token, 'AAAAAAAAAAAAAAAAAAA1');
    const a2 = await sim.socket(agent.token, 'AAAAAAAAAAAAAAAAAAA2');
    const t1 = await sim.socket(theo.token);
    const m1 = await sim.socket(manager.token);

    const cases = [
      // target, who hears it (of a2, t1, m1)
      ['#all#', [true, true, true]],
      ['#self#', [true, false, false]],
      [theo.uid, [false, true, false]],
      [manager.uid, [false, false, true]],
    ];
    for (const [t, expected] of cases) {
      const mark = `m-${t}`;
      a1.send({ t, b: mark, f: manager.uid, s: 's', i: 'AAAAAAAAAAAAAAAAAAA1' });
      const heard = await Promise.all([a2, t1, m1].map((s) => arrives(s, (f) => f.b === mark)));
      assert.deepEqual(heard, expected, `target ${t}`);
      assert.equal(await arrives(a1, (f) => f.b === mark, 100), false, 'the sending socket hears nothing back');
      if (t === '#all#') {
        const frame = await t1.next((f) => f.b === mark);
        assert.equal(frame.f, agent.uid, 'sender cannot be forged');
        assert.equal(frame.s, agent.uid, 'nor pose as the system');
      }
    }

    // Typing and viewing signals reach teammates unchanged otherwise.
    a1.send({ t: '#all#', type: 'chat:viewing', action: 'chat:viewing', chatId: 'c1', userId: agent.uid, userName: 'Aggie', state: true, ts: 1 });
    const viewing = await t1.next((f) => f.type === 'chat:viewing');
    assert.equal(viewing.chatId, 'c1');
    assert.equal(viewing.userName, 'Aggie');
    a1.send({ t: '#all#', type: 'typing', action: 'typing', c: 'c1', s: agent.uid, name: 'Aggie', typing: true, chan: 'wa' });
    assert.equal((await m1.next((f) => f.type === 'typing')).typing, true);

    for (const s of [a1, a2, t1, m1]) s.close();
  });

  test('presence requests are answered; going on- and offline is announced', async () => {
    const agent = await sim.login(AGENT);
    const theo = await sim.login(THEO);
    const manager = await sim.login(MANAGER);
    const a = await sim.socket(agent.token);
    const t = await sim.socket(theo.token);
    assert.deepEqual((await a.next((f) => f.presence && f.presence[theo.uid])).presence, { [theo.uid]: 'online' });

    a.send({ a: 'presence', uids: [theo.uid, manager.uid, 'nobody'] });
    const answer = await a.next((f) => f.a === 'presence' && manager.uid in f.presence);
    assert.deepEqual(answer.presence, { [theo.uid]: 'online', [manager.uid]: 'offline' });
    assert.equal(answer.VC, '1');

    a.send({ a: 'presence', uids: [] });
    const all = await a.next((f) => f.a === 'presence' && Object.keys(f.presence).length === 4);
    assert.equal(all.presence[agent.uid], 'online');

    t.close();
    await a.next((f) => f.presence && f.presence[theo.uid] === 'offline');

    const viaHttp = await sim.json('/proc/push?a=presence', {
      method: 'POST',
      headers: { 'content-type': 'application/json', 'x-session-token': manager.token },
      body: JSON.stringify({ uids: [agent.uid, theo.uid] }),
    });
    assert.deepEqual(viaHttp.body.presence, { [agent.uid]: 'online', [theo.uid]: 'offline' });
    a.close();
  });

  test('a malformed frame is dropped with a log line and the socket stays open', async () => {
    const { token } = await sim.login(AGENT);
    const a = await sim.socket(token);
    a.ws.send('{not json');
    a.ws.send('[1,2]');
    a.send({ a: 'ping' });
    assert.equal((await a.next((f) => f.a === 'pong')).type, 'pong');
    assert.equal(sim.logs.filter((l) => l.includes('not a JSON object')).length, 2);
    a.close();
  });

  test('push and drop-sockets act on open sockets', async () => {
    const agent = await sim.login(AGENT);
    const theo = await sim.login(THEO);
    const a = await sim.socket(agent.token);
    const t = await sim.socket(theo.token);
    const cases = [
      [{ to: AGENT, frame: { a: 'reloadgvars', n: 1 } }, 1, [true, false]],
      [{ to: theo.uid, frame: { a: 'reloadpage', n: 2 } }, 1, [false, true]],
      [{ frame: { a: 'signout', reason: 'admin', n: 3 } }, 2, [true, true]],
    ];
    for (const [body, delivered, heard] of cases) {
      const res = await sim.control('push', body);
      assert.equal(res.body.delivered, delivered);
      assert.deepEqual(await Promise.all([a, t].map((s) => arrives(s, (f) => f.n === body.frame.n))), heard);
    }
    assert.equal((await sim.control('push', { frame: 'text' })).status, 400);
    assert.equal((await sim.control('push', { to: 'ghost@x.test', frame: {} })).status, 404);

    // A list of frames arrives in order; raw texts arrive exactly as given.
    const burst = await sim.control('push', { to: theo.uid, frames: [1, 2, 3].map((k) => ({ a: 'x', k })) });
    assert.deepEqual([burst.body.delivered, burst.body.frames], [1, 3]);
    await t.next((f) => f.k === 3);
    assert.deepEqual(t.frames.filter((f) => f.a === 'x').map((f) => f.k), [1, 2, 3]);
    const texts = [];
    t.ws.on('message', (data) => texts.push(data.toString()));
    await sim.control('push', { to: theo.uid, raw: ['{not json', '[1]', '{"a":"y"}'] });
    await t.next((f) => f.a === 'y');
    assert.deepEqual(texts, ['{not json', '[1]', '{"a":"y"}']);
    for (const bad of [{ frames: [{}, 'x'] }, { raw: [{}] }, { raw: 'x' }, {}]) {
      assert.equal((await sim.control('push', bad)).status, 400, JSON.stringify(bad));
    }

    const dropped = await sim.control('drop-sockets');
    assert.equal(dropped.body.dropped, 2);
    await Promise.all([a.closed, t.closed]);
    const again = await sim.socket(agent.token);
    again.close();
  });

  test('an inbound message reaches only the users who may see its conversation', async () => {
    const agent = await sim.login(AGENT); // Main and Support
    const theo = await sim.login(THEO); // Main and Sales
    const admin = await sim.login('admin@demo.quillmere.test');
    const socks = await Promise.all([agent, theo, admin].map((u) => sim.socket(u.token)));
    const sales = sim.sim.state.inboxes.find((b) => b.n === 'Sales');
    const row = [...sim.sim.state.conversations.values()].find((r) => r.g === sales.id && !r.gr.includes(agent.uid));
    const { body } = await sim.control('inbound', { conversation: row.id, text: 'Price for 3?' });
    assert.equal(body.delivered, 2);
    const heard = await Promise.all(socks.map((s) => arrives(s, (f) => f.c === row.id && f.b === 'Price for 3?')));
    assert.deepEqual(heard, [false, true, true]);
    const frame = socks[1].frames.find((f) => f.c === row.id);
    assert.equal(frame.i, body.message.id);
    assert.equal(frame.os, sim.sim.state.org.id);
    assert.equal(frame.f, '0');
    for (const s of socks) s.close();
  });

  test('connection statistics report a measured round trip only with an open socket', async () => {
    const { token } = await sim.login(AGENT);
    const stats = () =>
      sim.json('/proc/connection-stats', { method: 'POST', headers: { 'content-type': 'application/json', 'x-session-token': token }, body: JSON.stringify({ ul: 'de' }) });
    await sim.control('drop-sockets');
    const without = await stats();
    assert.equal(without.body.ok, true);
    assert.equal(without.body.rtt, null);
    const a = await sim.socket(token);
    const withSocket = (await stats()).body;
    assert.equal(typeof withSocket.rtt, 'number');
    assert.ok(withSocket.rtt >= 0 && withSocket.rtt < 1500);
    assert.equal(withSocket.ul, 'de');
    assert.equal((await sim.json('/proc/connection-stats', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' })).status, 401);
    a.close();
  });
});
