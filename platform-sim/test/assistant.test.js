'use strict';
// The assistant conversations ("ai"): one per user, listed apart, answered over the socket.
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const AGENT = 'agent@demo.quillmere.test';
const THEO = 'theo@demo.quillmere.test';

describe('assistant conversations', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());
  const list = async (token) => (await sim.json('/proc2/chat?a=listchat&lf=50&l=100&p=1&c=ai', { headers: { 'x-session-token': token } })).body.result;

  test('each user has their own, with a greeting, and it stays out of the customer list', async () => {
    const agent = await sim.login(AGENT);
    const [row] = await list(agent.token);
    assert.deepEqual([row.c, row.u, row.n], ['ai', agent.uid, 'AI Assistant']);
    // The list's inbox filter does not hide it: it belongs to no inbox.
    const inboxes = sim.sim.state.inboxes.map((b) => b.id).join(',');
    const filtered = (await sim.json(`/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=1&igs=${inboxes}&c=ai`, { headers: { 'x-session-token': agent.token } })).body.result;
    assert.deepEqual(filtered.map((r) => r.id), [row.id]);
    const messages = (await sim.json(`/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${row.id}`, { headers: { 'x-session-token': agent.token } })).body.result;
    assert.equal(messages.length, 1);
    assert.match(messages[0].b, /assistant/);
    const customers = (await sim.json('/proc2/chat?a=listchat&lf=50&l=100&p=1', { headers: { 'x-session-token': agent.token } })).body.result;
    assert.ok(customers.every((r) => r.c !== 'ai'));
    const theo = await sim.login(THEO);
    assert.notEqual((await list(theo.token))[0].id, row.id);
  });

  test('a frame to the assistant comes back as the replacement of its bubble, then the answer; nobody else hears it', async () => {
    const agent = await sim.login(AGENT);
    const theo = await sim.login(THEO);
    const [row] = await list(agent.token);
    const mine = await sim.socket(agent.token);
    const mySecondWindow = await sim.socket(agent.token, 'second0window0000000');
    const teammate = await sim.socket(theo.token);
    mine.send({ i: 'tmp-ask-1', c: row.id, oc: 'ai-ge', tc: row.g, b: 'What is open today?', l: 's' });

    const replaced = await mine.next((f) => f.ri === 'tmp-ask-1');
    assert.deepEqual([replaced.c, replaced.b, replaced.s, replaced.oc], [row.id, 'What is open today?', agent.uid, 'ai-ge']);
    const answer = await mine.next((f) => f.c === row.id && f.s === 'rcvd');
    assert.deepEqual([answer.chan, answer.oc, 'ri' in answer], ['ai', 'ai', false]);
    assert.match(answer.b, /What is open today\?/);
    assert.ok(mine.frames.indexOf(replaced) < mine.frames.indexOf(answer), 'the replacement comes first');
    await mySecondWindow.next((f) => f.i === answer.i);

    const stored = (await sim.json(`/__sim/conversation?id=${row.id}`)).body.messages.map((m) => [m.s, m.b]);
    assert.deepEqual(stored.slice(-2), [[agent.uid, 'What is open today?'], ['rcvd', answer.b]]);
    const replies = (await sim.json(`/__sim/replies?conversation=${row.id}`)).body.replies;
    assert.deepEqual(replies.map((r) => [r.tempId, r.via]), [['tmp-ask-1', 'socket']]);
    assert.equal(teammate.frames.some((f) => f.c === row.id), false);
    for (const s of [mine, mySecondWindow, teammate]) s.close();
  });

  test('a frame for someone else\'s assistant conversation, or without text, gets an error frame and is stored nowhere', async () => {
    const agent = await sim.login(AGENT);
    const theo = await sim.login(THEO);
    const [theirs] = await list(theo.token);
    const [mine] = await list(agent.token);
    const socket = await sim.socket(agent.token);
    const before = (await sim.json(`/__sim/replies`)).body.replies.length;
    for (const [i, c, b] of [['tmp-x1', theirs.id, 'peek'], ['tmp-x2', mine.id, '  ']]) {
      socket.send({ i, c, oc: 'ai-ge', tc: agent.uid, b, l: 's' });
      const err = await socket.next((f) => f.type === 'error' && f.ri === i);
      assert.equal(err.c, c);
    }
    assert.equal((await sim.json(`/__sim/replies`)).body.replies.length, before);
    socket.close();
  });
});
