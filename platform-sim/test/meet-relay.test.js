'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const WebSocket = require('ws');
const { startSim } = require('../test-support/helpers');

const ROOM = 'meet-a1b2c3-m3x9k2p';

// Opens a relay socket; resolves with the socket and the texts it receives, in order.
function openRelay(url) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url);
    const texts = [];
    const waiters = [];
    ws.on('message', (data) => {
      texts.push(data.toString('utf8'));
      for (const w of waiters.splice(0)) w();
    });
    const nth = (n) =>
      texts.length > n ? Promise.resolve(texts[n]) : new Promise((res) => waiters.push(() => res(nth(n))));
    const closed = new Promise((res) => ws.once('close', (code) => res(code)));
    ws.once('open', () => resolve({ ws, texts, nth, closed }));
    ws.once('unexpected-response', (_req, res) => reject(Object.assign(new Error(`refused ${res.statusCode}`), { status: res.statusCode })));
    ws.once('error', reject);
  });
}

describe('video-call signalling relay', () => {
  let sim;
  let relay;
  before(async () => {
    sim = await startSim();
    relay = (room) => `${sim.base.replace('http', 'ws')}/api/meet/${room}`;
  });
  after(() => sim.close());

  const roomsNow = async () => (await sim.json('/__sim/meet')).body.rooms;
  // The server sees a close a moment after the client: wait for its count, boundedly.
  async function untilSockets(room, n) {
    for (let i = 0; i < 200; i++) {
      const r = (await roomsNow()).find((x) => x.id === room);
      if ((r ? r.sockets : 0) === n) return;
      await new Promise((res) => setTimeout(res, 10));
    }
    assert.fail(`room ${room} never had ${n} sockets`);
  }

  test('only room ids of the client\'s form open a relay socket', async () => {
    const refused = ['', 'demo-room', 'meet-ABCDEF-1', 'meet-abc-1', 'meet-a1b2c3-', 'meet-a1b2c3-x/y', '%3Cscript%3E', 'meet-a1b2c3-1234567890123'];
    for (const room of refused) {
      await assert.rejects(openRelay(relay(room)), (e) => e.status === 404, room);
    }
    const ok = await openRelay(relay('meet-000000-0'));
    ok.ws.close();
  });

  test('frames go as they are to the other socket only, and nothing sent earlier is replayed', async () => {
    const a = await openRelay(relay(ROOM));
    a.ws.send('{"type":"join","id":"early"}');
    await untilSockets(ROOM, 1);
    const b = await openRelay(relay(ROOM));
    await untilSockets(ROOM, 2);
    const raw = ['{"type":"offer","sender":"<b>Ann</b>"}', 'not json at all', '[1,2]'];
    for (const t of raw) a.ws.send(t);
    b.ws.send('{"type":"answer"}');
    assert.deepEqual([await b.nth(0), await b.nth(1), await b.nth(2)], raw, 'b hears a\'s frames unchanged, and not the one sent before it joined');
    assert.equal(await a.nth(0), '{"type":"answer"}', 'a hears b, never its own frames');
    assert.equal(b.texts.length, 3);

    // A third socket is refused while two are in; a place that frees up can be taken.
    await assert.rejects(openRelay(relay(ROOM)), (e) => e.status === 409);
    a.ws.close();
    await untilSockets(ROOM, 1);
    const c = await openRelay(relay(ROOM));
    c.ws.send('hello');
    assert.equal(await b.nth(3), 'hello');
    b.ws.close();
    c.ws.close();
    await untilSockets(ROOM, 0);
    assert.equal((await roomsNow()).some((r) => r.id === ROOM), false, 'an empty room is forgotten');
  });

  test('frames up to 64 KB are relayed; a larger one closes its socket', async () => {
    const room = 'meet-zzzzzz-1';
    const a = await openRelay(relay(room));
    const b = await openRelay(relay(room));
    await untilSockets(room, 2);
    const max = 'x'.repeat(64 * 1024);
    a.ws.send(max);
    assert.equal((await b.nth(0)).length, max.length);
    a.ws.send(max + 'x');
    assert.equal(await a.closed, 1009);
    b.ws.send('still here');
    await untilSockets(room, 1);
    b.ws.close();
  });

  test('rooms are listed under /__sim/meet, and a reset drops their sockets', async () => {
    const a = await openRelay(relay(ROOM));
    await untilSockets(ROOM, 1);
    assert.deepEqual((await roomsNow()).find((r) => r.id === ROOM), { id: ROOM, sockets: 1 });
    await sim.control('reset');
    await a.closed;
    assert.deepEqual(await roomsNow(), []);
  });
});
