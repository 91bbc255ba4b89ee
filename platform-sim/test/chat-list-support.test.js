'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';

describe('conversation list support', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());
  const get = (token, path) => sim.json(path, { headers: { 'x-session-token': token } });

  test('contact search names each contact\'s newest visible conversation', async () => {
    const { token } = await sim.login(ADMIN);
    const state = sim.sim.state;
    const row = [...state.conversations.values()].find((r) => r.x && r.c === 'tw');
    const contact = state.contacts.find((c) => c.id === row.x);
    const newest = [...state.conversations.values()].filter((r) => r.x === contact.id).sort((a, b) => b.d - a.d)[0];
    const byName = (await get(token, `/proc2/contacts?q=${encodeURIComponent(contact.n.toUpperCase())}&r=20`)).body;
    assert.deepEqual(byName.find((c) => c.i === contact.id), {
      i: contact.id, id: contact.id, l: contact.n, d: contact.p || contact.e, d2: contact.e || '', p: contact.p || '', e: contact.e || '', h_id: newest.id,
    });
    const byDigits = (await get(token, `/proc2/contacts?q=${contact.p.slice(-6)}`)).body;
    assert.ok(byDigits.some((c) => c.i === contact.id));
    assert.deepEqual((await get(token, '/proc2/contacts?q=%20')).body, []);
    assert.equal((await get(token, '/proc2/contacts')).status, 400);
  });

  test('contact search leaves out conversations the user may not see', async () => {
    const { token, uid } = await sim.login(AGENT);
    const { canSee } = require('../lib/access');
    const state = sim.sim.state;
    const agent = state.users.find((u) => u.id === uid);
    const hidden = [...state.conversations.values()].find((r) => r.x && !canSee(state, agent, r));
    assert.ok(hidden, 'the demo has a conversation the agent may not see');
    const contact = state.contacts.find((c) => c.id === hidden.x);
    const found = (await get(token, `/proc2/contacts?q=${encodeURIComponent(contact.n)}`)).body.find((c) => c.i === contact.id);
    assert.ok(!found || found.h_id !== hidden.id);
  });

  test('frames the clients send are kept and listed by kind', async () => {
    const { token } = await sim.login(ADMIN);
    const socket = await sim.socket(token);
    socket.send({ t: '#all#', type: 'chat_read', action: 'chat_read', a: 'chat_read', c: 'x1', b: 'chat_read' });
    socket.send({ r: 'igs', igs: ['a'] });
    socket.send({ a: 'ping' });
    await socket.next((f) => f.a === 'pong');
    const all = (await sim.json('/__sim/frames')).body.frames;
    assert.ok(all.length >= 3);
    const reads = (await sim.json('/__sim/frames?kind=chat_read')).body.frames;
    assert.equal(reads.length, 1);
    assert.equal(reads[0].frame.c, 'x1');
    await sim.json('/__sim/frames', { method: 'DELETE' });
    assert.deepEqual((await sim.json('/__sim/frames')).body.frames, []);
    socket.close();
  });

  test('seed-bulk adds many conversations that page like the rest', async () => {
    const before = sim.sim.state.conversations.size;
    const answer = await sim.control('seed-bulk', { count: 1000 });
    assert.equal(answer.body.total, before + 1000);
    const { token } = await sim.login(ADMIN);
    const p1 = (await get(token, '/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=0')).body.result;
    const p11 = (await get(token, '/proc2/chat?a=listchat&lf=50&l=100&p=11&ds=0')).body.result;
    assert.equal(p1.length, 50);
    const assistant = [...sim.sim.state.conversations.values()].filter((r) => r.c === 'ai').length;
    assert.equal(p11.length, before - assistant + 1000 - 50 - 9 * 100);
    assert.equal((await sim.control('seed-bulk', { count: 0 })).status, 400);
    await sim.control('reset');
    assert.equal(sim.sim.state.conversations.size, before);
  });
});
