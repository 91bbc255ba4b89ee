'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const THEO = 'theo@demo.quillmere.test';

describe('pipeline', () => {
  let sim;
  let admin;
  let theo;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    admin = { 'x-session-token': (await sim.login(ADMIN)).token };
    theo = { 'x-session-token': (await sim.login(THEO)).token };
  });
  after(() => sim.close());
  const get = (p, headers) => sim.json(p, { headers });
  const someContact = () => sim.sim.state.contacts[0];

  test('a stage change sets stg and stg_cd and is recorded with who made it and the stage before', async () => {
    const c = someContact();
    c.stg = 's1';
    const before = Math.floor(Date.now() / 1000);
    const a = await get(`/proc/contacts?a=update_stage&cid=${c.id}&stage=s3`, theo);
    assert.deepEqual(a.body, { ok: true });
    assert.equal(c.stg, 's3');
    assert.ok(c.stg_cd >= before && c.stg_cd < 10_000_000_000, 'stg_cd in seconds');
    const { changes } = (await get(`/__sim/pipeline/stage-changes?cid=${c.id}`)).body;
    const me = sim.sim.state.users.find((u) => u.email === THEO);
    assert.deepEqual(changes.map(({ from, stage, by }) => ({ from, stage, by })), [{ from: 's1', stage: 's3', by: me.id }]);
  });

  test('stage changes refuse bad input, strangers and unknown contacts, and honour the write-failure controls', async () => {
    const c = someContact();
    for (const [q, status] of [
      [`cid=${c.id.slice(1)}&stage=s2`, 400],
      [`cid=${c.id}&stage=qualified`, 400],
      [`cid=${c.id}&stage=`, 400],
      [`cid=${'0'.repeat(24)}&stage=s2`, 404],
    ]) {
      assert.equal((await get(`/proc/contacts?a=update_stage&${q}`, admin)).status, status, q);
    }
    assert.equal((await get(`/proc/contacts?a=update_stage&cid=${c.id}&stage=s2`)).status, 401);
    await sim.control('fail-contact-writes', { count: 1, mode: 'refuse' });
    assert.equal((await get(`/proc/contacts?a=update_stage&cid=${c.id}&stage=s2`, admin)).body.ok, false);
    await sim.control('contacts/fail-next-write', { how: 'http' });
    assert.equal((await get(`/proc/contacts?a=update_stage&cid=${c.id}&stage=s2`, admin)).status, 500);
    assert.notEqual(c.stg, 's2');
    assert.equal((await get(`/proc/contacts?a=update_stage&cid=${c.id}&stage=s2`, admin)).body.ok, true);
    assert.equal(c.stg, 's2');
  });

  test('only administrators set the admin-only setting; the global record carries it', async () => {
    assert.equal((await get('/proc2/usersettings?a=crm_pipeline_admin_only&val=0', theo)).status, 403);
    assert.equal((await get('/proc2/usersettings?a=crm_pipeline_admin_only&val=yes', admin)).status, 400);
    assert.equal((await get('/proc2/usersettings?a=crm_pipeline_admin_only&val=0', admin)).body.ok, true);
    assert.equal(sim.sim.state.org.crmPipelineAdminOnly, false);
    const record = (await get('/proc2/getvars', theo)).body;
    assert.equal(record.crm_pipeline_admin_only, false);
  });

  test('the seed control adds pipeline contacts with stages, ages and values, within its limit', async () => {
    const before = sim.sim.state.contacts.length;
    const a = (await sim.control('pipeline/seed', { count: 80 })).body;
    assert.equal(a.added, 80);
    const added = sim.sim.state.contacts.slice(before);
    const now = Math.floor(Date.now() / 1000);
    const ages = new Set(added.map((c) => Math.round((now - c.stg_cd) / 86400)));
    assert.equal(ages.size, 40);
    assert.ok(added.every((c) => /^[0-9a-f]{24}$/.test(c.id) && c.stg === `s${c.ls}` && c.lv > 0));
    assert.ok(added.some((c) => c.dst === 'won') && added.some((c) => c.dst === 'lost'));
    for (const count of [0, 10_001, 'x']) assert.equal((await sim.control('pipeline/seed', { count })).status, 400);
  });
  test('a text to a phone with a contact and no conversation goes over the SMS number into that contact\'s conversation', async () => {
    const lead = someContact();
    const send = (b, headers = theo) =>
      sim.json('/proc/sendexternal', { method: 'POST', headers: { ...headers, 'content-type': 'application/x-www-form-urlencoded' }, body: new URLSearchParams(b).toString() });
    const before = sim.sim.state.contacts.length;
    const a = await send({ id: 'tmp-abc123', to: '+1 (628) 555-0199', b: 'Hello from the board', x: lead.id });
    assert.equal(a.body.ok, true, JSON.stringify(a.body));
    const row = sim.sim.state.conversations.get(a.body.chatId);
    assert.equal(row.c, 'tw');
    assert.equal(row.tc, '16285550199');
    assert.equal(row.x, lead.id);
    assert.equal(sim.sim.state.contacts.length, before, 'no contact made for the number');
    assert.equal(sim.sim.state.messages.get(row.id).at(-1).b, 'Hello from the board');

    await sim.control('chat', { refuseNext: 1 });
    const refused = await send({ id: 'tmp-def456', to: '16285550199', b: 'Again', x: lead.id });
    assert.equal(refused.body.ok, false);
    assert.ok(refused.body.err);
    assert.equal((await send({ id: 'tmp-x', to: '16285550199', b: '', x: lead.id })).status, 400);
  });
  test('the demo pipeline: stages, ages from 1 to 40 days, follow-ups overdue and due today, won and lost, mostly Theo\'s', async () => {
    const me = sim.sim.state.users.find((u) => u.email === THEO);
    assert.ok(me.R.includes('sm'), 'Theo is in sales mode');
    const leads = sim.sim.state.contacts.filter((c) => c.stg_cd);
    const now = Date.now() / 1000;
    const ages = leads.map((c) => Math.floor((now - c.stg_cd) / 86400));
    assert.equal(Math.min(...ages), 1);
    assert.equal(Math.max(...ages), 40);
    const dues = leads.filter((c) => c.fup).map((c) => JSON.parse(c.fup));
    const midnight = new Date();
    midnight.setHours(0, 0, 0, 0);
    assert.ok(dues.some((f) => f.due < midnight.getTime() && f.d === f.due / 1000 && f.done === false), 'an overdue follow-up');
    assert.ok(dues.some((f) => f.due >= midnight.getTime() - 300_000 && f.due <= Date.now()), 'a follow-up due today');
    assert.deepEqual(leads.filter((c) => c.dst).map((c) => c.dst).sort(), ['lost', 'won']);
    assert.ok(leads.filter((c) => c.ow.includes(me.id)).length >= 8);
    assert.ok(leads.some((c) => typeof c.ls === 'string'));
  });
});
