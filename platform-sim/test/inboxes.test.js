'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';

describe('inboxes', () => {
  let sim;
  let admin;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());
  beforeEach(async () => {
    await sim.control('reset');
    admin = await sim.login(ADMIN);
  });
  const get = (token, path) => sim.json(path, { headers: { 'x-session-token': token } });
  const list = async () => (await get(admin.token, '/proc/inboxes?a=r')).body;
  const groups = async (token = admin.token) => (await get(token, '/proc2/chat?a=lg')).body.d;
  const create = async (name, token = admin.token) => (await get(token, `/proc/inboxes?a=s&i=add&n=${encodeURIComponent(name)}`)).body;

  test('the list counts each inbox\'s channels and members, as the groups map and the channel read know them', async () => {
    const rows = await list();
    const state = sim.sim.state;
    assert.deepEqual(rows.map((r) => r.n), ['Main', 'Sales', 'Support']);
    for (const r of rows) {
      assert.deepEqual(Object.keys(r).sort(), ['chanCnt', 'id', 'n', 'userCnt']);
      assert.equal(r.chanCnt, state.channels.filter((c) => c.g === r.id).length);
      assert.ok(r.chanCnt > 0);
    }
    assert.deepEqual(rows.map((r) => r.userCnt), [4, 3, 3]);
    const g = await groups();
    for (const r of rows) assert.equal(g[r.id].t, 'i');
    const chan = (await get(admin.token, '/proc2/chan?a=r')).body.g;
    assert.deepEqual(chan, rows.map(({ id, n, chanCnt }) => ({ id, n, chanCnt })));
    assert.equal((await sim.json('/proc/inboxes?a=r')).status, 401);
  });

  test('a new inbox answers its id, is its creator\'s, and the creator\'s windows hear of it', async () => {
    const socket = await sim.socket(admin.token);
    const answer = await create('  R&D / Support #2 ✨ ');
    assert.equal(answer.ok, true);
    assert.match(answer.id, /^[0-9a-f]{24}$/);
    const row = (await list()).find((r) => r.id === answer.id);
    assert.deepEqual(row, { id: answer.id, n: 'R&D / Support #2 ✨', chanCnt: 0, userCnt: 1 });
    const g = await groups();
    assert.equal(g[answer.id].t, 'i');
    assert.deepEqual(g[answer.id].gr, [admin.uid]);
    assert.ok(g[admin.uid].iga.includes(answer.id));
    const record = (await get(admin.token, '/proc2/getvars')).body;
    assert.ok(record.IGA.includes(answer.id));
    const frame = await socket.next((f) => f.type === 'channel_membership');
    assert.deepEqual([frame.c, frame.gr, frame.added, frame.by], [answer.id, [admin.uid], [admin.uid], admin.uid]);
    socket.close();
  });

  test('renaming changes the name everywhere the inbox is listed', async () => {
    const sales = (await list()).find((r) => r.n === 'Sales');
    const answer = (await get(admin.token, `/proc/inboxes?a=s&i=${sales.id}&n=${encodeURIComponent('Sales & Support #1')}`)).body;
    assert.equal(answer.ok, true);
    assert.equal((await list()).find((r) => r.id === sales.id).n, 'Sales & Support #1');
    assert.equal((await groups())[sales.id].n, 'Sales & Support #1');
    const chan = (await get(admin.token, '/proc2/chan?a=r')).body;
    assert.equal(chan.g.find((b) => b.id === sales.id).n, 'Sales & Support #1');
    for (const c of chan.c.filter((c) => c.g === sales.id)) assert.equal(c.gn, 'Sales & Support #1');
  });

  test('refusals answer err and change nothing', async () => {
    const before = await list();
    const main = before.find((r) => r.n === 'Main');
    const agent = await sim.login(AGENT);
    const cases = [
      ['an empty name', admin.token, '/proc/inboxes?a=s&i=add&n=%20%20', 200, 'Name is required'],
      ['no name', admin.token, '/proc/inboxes?a=s&i=add', 200, 'Name is required'],
      ['a name over 100 characters', admin.token, `/proc/inboxes?a=s&i=add&n=${'x'.repeat(101)}`, 200, /at most 100/],
      ['a rename to spaces', admin.token, `/proc/inboxes?a=s&i=${main.id}&n=%20`, 200, 'Name is required'],
      ['an unknown inbox', admin.token, '/proc/inboxes?a=s&i=ffffffffffffffffffffffff&n=X', 200, 'Inbox not found'],
      ['an inbox with channels', admin.token, `/proc/inboxes?a=d&i=${main.id}`, 200, /"Main" still has \d+ channels/],
      ['deleting an unknown inbox', admin.token, '/proc/inboxes?a=d&i=ffffffffffffffffffffffff', 200, 'Inbox not found'],
      ['an agent creating an inbox', agent.token, '/proc/inboxes?a=s&i=add&n=Mine', 403, /administrators/],
      ['an agent renaming an inbox', agent.token, `/proc/inboxes?a=s&i=${main.id}&n=Mine`, 403, /Not allowed/],
      ['an agent deleting an inbox', agent.token, `/proc/inboxes?a=d&i=${main.id}`, 403, /administrators/],
    ];
    for (const [name, token, path, status, err] of cases) {
      const res = await get(token, path);
      assert.equal(res.status, status, name);
      assert.equal(res.body.ok, false, name);
      if (err instanceof RegExp) assert.match(res.body.err, err, name);
      else assert.equal(res.body.err, err, name);
    }
    assert.deepEqual(await list(), before);
  });

  test('an inbox without channels is deleted everywhere; the last inbox never is', async () => {
    const socket = await sim.socket(admin.token);
    const { id } = await create('Short-lived');
    assert.deepEqual(await get(admin.token, `/proc/inboxes?a=d&i=${id}`).then((r) => r.body), { ok: true });
    assert.ok(!(await list()).some((r) => r.id === id));
    assert.equal((await groups())[id], undefined);
    const frame = await socket.next((f) => f.type === 'channel_deleted');
    assert.equal(frame.c, id);
    socket.close();

    // Down to one inbox (its channels moved away first), which then stays.
    const state = sim.sim.state;
    const [keep, ...rest] = state.inboxes;
    for (const c of state.channels) c.g = keep.id;
    for (const b of rest) assert.equal((await get(admin.token, `/proc/inboxes?a=d&i=${b.id}`)).body.ok, true);
    for (const c of state.channels) c.g = 'elsewhere';
    const last = (await get(admin.token, `/proc/inboxes?a=d&i=${keep.id}`)).body;
    assert.deepEqual(last, { ok: false, err: 'The organization must keep at least one inbox.' });
    assert.deepEqual((await list()).map((r) => r.id), [keep.id]);
  });

  test('with a description or the private flag the record is an internal topic, not an inbox', async () => {
    const agent = await sim.login(AGENT);
    const answer = (await get(agent.token, '/proc/inboxes?a=s&i=add&n=Night%20shift&desc=Who%20covers%20what&private=1')).body;
    assert.equal(answer.ok, true);
    assert.equal(answer.i, answer.id);
    assert.ok(!(await list()).some((r) => r.id === answer.id));
    const topic = (await groups(agent.token))[answer.id];
    assert.deepEqual([topic.t, topic.n, topic.desc, topic.private, topic.gr], ['i', 'Night shift', 'Who covers what', true, [agent.uid]]);
    // Private: hidden from a non-member who is not an administrator.
    const theo = await sim.login('theo@demo.quillmere.test');
    assert.equal((await groups(theo.token))[answer.id], undefined);

    const edit = (await get(agent.token, `/proc/inboxes?a=s&i=${answer.id}&n=Nights&desc=Rota`)).body;
    assert.equal(edit.ok, true);
    assert.deepEqual([(await groups(agent.token))[answer.id].n, (await groups(agent.token))[answer.id].desc], ['Nights', 'Rota']);
    assert.equal((await get(theo.token, `/proc/inboxes?a=d&i=${answer.id}`)).status, 403);
    assert.equal((await get(agent.token, `/proc/inboxes?a=d&i=${answer.id}`)).body.ok, true);
    assert.equal((await groups(agent.token))[answer.id], undefined);
  });
});
