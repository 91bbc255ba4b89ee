'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const MANAGER = 'manager@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';

const dmId = (a, b) => crypto.createHash('md5').update([a, b].sort().join(':')).digest('hex').slice(0, 24);
const arrives = (sock, pred, ms = 400) => sock.next(pred, ms).then(() => true, () => false);

describe('internal chat', () => {
  let sim;
  let admin;
  let manager;
  let agent;
  before(async () => (sim = await startSim()));
  after(() => sim.close());
  beforeEach(async () => {
    await sim.control('reset');
    [admin, manager, agent] = [await sim.login(ADMIN), await sim.login(MANAGER), await sim.login(AGENT)];
  });
  const get = (who, path) => sim.json(path, { headers: { 'x-session-token': who.token } });
  const managersTopic = () => sim.sim.state.topics.find((t) => t.n === 'Managers');

  test('lists topics the user may read and seeded direct conversations, with the demo history read', async () => {
    const rows = (await get(agent, '/proc2/chat?a=listchat&lf=50&l=100&p=1&c=it')).body.result;
    const names = rows.map((r) => r.n);
    assert.ok(names.includes('General'));
    assert.ok(!names.includes('Managers'), 'a private topic of others is not listed');
    const dm = rows.find((r) => r.id === dmId(agent.uid, admin.uid));
    assert.deepEqual(dm.gr.slice().sort(), [agent.uid, admin.uid].sort());
    assert.ok(rows.every((r) => r.ur === 0));
    assert.deepEqual((await get(agent, '/proc2/chat?a=listchat&lf=50&l=100&p=9&c=it')).body.result, []);
  });

  test('the Slack and Teams shared channels are listed, read and written like topics', async () => {
    const channels = (await get(agent, '/proc2/chan?a=r')).body.c.filter((c) => c.is_shared);
    assert.deepEqual(channels.map((c) => c.c).sort(), ['msteams', 'slack']);
    const rows = (await get(agent, '/proc2/chat?a=listchat&lf=50&l=100&p=1&c=it')).body.result;
    for (const ch of channels) {
      const row = rows.find((r) => r.id === ch.id);
      assert.deepEqual([row.c, row.t, row.is_shared, row.chan_type, row.n], [ch.c, 'sc', true, ch.c, ch.n]);
      const talk = (await get(agent, `/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${ch.id}`)).body.result;
      assert.ok(talk.length >= 2 && talk.every((m) => m.c === ch.id && m.b));
    }
    const slack = channels.find((c) => c.c === 'slack');
    const [g, m] = [await sim.socket(agent.token), await sim.socket(manager.token)];
    g.send({ i: 'tmp-shared', c: slack.id, oc: 'it', t: slack.id, b: 'Courier is booked.' });
    const got = await m.next((f) => f.c === slack.id && f.b === 'Courier is booked.');
    assert.equal(got.is_group, true);
    await g.next((f) => f.rpi === 'tmp-shared');
    // Reading the list again does not add them twice.
    assert.equal((await get(agent, '/proc2/chan?a=r')).body.c.filter((c) => c.is_shared).length, 2);
    for (const sock of [g, m]) sock.close();
  });

  test('a direct message reaches only the peer, the sender gets rpi, and it is stored and paged', async () => {
    const [a, m, g] = [await sim.socket(admin.token), await sim.socket(manager.token), await sim.socket(agent.token, 'agentsocket0000000000')];
    const c = dmId(admin.uid, manager.uid);
    a.send({ i: 'tmp-1', c, oc: 'it', t: manager.uid, b: 'Lunch?' });
    const got = await m.next((f) => f.c === c && f.b === 'Lunch?');
    assert.equal(got.s, admin.uid);
    const rpi = await a.next((f) => f.rpi === 'tmp-1');
    assert.equal(rpi.i, got.i);
    assert.equal(await arrives(g, (f) => f.b === 'Lunch?'), false);
    const page = (await get(manager, `/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${c}`)).body;
    assert.equal(page.result.at(-1).b, 'Lunch?');
    assert.deepEqual((await get(agent, `/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${c}`)).body, { ok: false, err: 'Access denied' });
    const row = (await get(manager, '/proc2/chat?a=listchat&p=1&c=it')).body.result.find((r) => r.id === c);
    assert.equal(row.ur, 1);
    await get(manager, `/proc2/chat?a=markread&c=${c}`);
    assert.equal((await get(manager, '/proc2/chat?a=listchat&p=1&c=it')).body.result.find((r) => r.id === c).ur, 0);
    for (const s of [a, m, g]) s.close();
  });

  test('a private topic: non-members are refused its messages and cannot write to it', async () => {
    const topic = managersTopic();
    const g = await sim.socket(agent.token);
    const m = await sim.socket(manager.token);
    assert.deepEqual((await get(agent, `/proc2/chat?a=rms&p=1&h_id=${topic.id}`)).body, { ok: false, err: 'Access denied' });
    g.send({ i: 'tmp-x', c: topic.id, oc: 'it', t: topic.id, b: 'let me in' });
    const err = await g.next((f) => f.type === 'error');
    assert.equal(err.ri, 'tmp-x');
    assert.equal(await arrives(m, (f) => f.b === 'let me in'), false);
    g.close();
    m.close();
  });

  test('membership changes send channel_membership with added, removed and by to old and new members', async () => {
    const topic = managersTopic();
    const [a, m] = [await sim.socket(admin.token), await sim.socket(manager.token)];
    const name = 'R&D #1 50%';
    const res = await get(admin, `/proc2/chat?a=ugr&c=${topic.id}&gr=${admin.uid}&n=${encodeURIComponent(name)}`);
    assert.equal(res.body.ok, true);
    const frame = await m.next((f) => f.type === 'channel_membership');
    assert.deepEqual([frame.c, frame.gr, frame.added, frame.removed, frame.by, frame.n, frame.os], [topic.id, [admin.uid], [], [manager.uid], admin.uid, name, sim.sim.state.org.id]);
    assert.ok(await arrives(a, (f) => f.type === 'channel_membership'));
    assert.equal((await get(agent, `/proc2/chat?a=ugr&c=${topic.id}&gr=${agent.uid}`)).status, 403);
    assert.equal((await get(admin, `/proc2/chat?a=ugr&c=${topic.id}&gr=nobody`)).status, 400);
    // The rejoin request of the removed member reaches the members.
    const post = await get(manager, `/proc2/chat?a=s&c=${topic.id}&b=${encodeURIComponent('Milo has requested to re-join this topic.')}&channel=it`);
    assert.equal(post.body.ok, true);
    const heard = await a.next((f) => f.c === topic.id && typeof f.b === 'string');
    assert.equal(heard.b, 'Milo has requested to re-join this topic.');
    a.close();
    m.close();
  });

  test('deleting a private topic tells only those who could see it', async () => {
    const topic = managersTopic();
    const [m, g] = [await sim.socket(manager.token), await sim.socket(agent.token)];
    assert.equal((await get(admin, `/proc/inboxes?a=d&i=${topic.id}`)).body.ok, true);
    const frame = await m.next((f) => f.type === 'channel_deleted');
    assert.deepEqual([frame.c, frame.by], [topic.id, admin.uid]);
    assert.equal(await arrives(g, (f) => f.type === 'channel_deleted'), false);
    m.close();
    g.close();
  });
});
