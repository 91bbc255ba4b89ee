'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';

describe('channel routes', () => {
  let sim;
  let admin;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    admin = await sim.login(ADMIN);
  });
  after(() => sim.close());

  const get = (path, token = admin.token) => sim.json(path, { headers: { 'x-session-token': token } });
  const read = async () => (await get('/proc2/chan?a=r')).body;
  const byName = async (n) => (await read()).c.find((c) => c.n === n);
  const cu = (chan, k, v) => get(`/proc/chan?a=cu&oc=${encodeURIComponent(chan.oc)}&k=${k}&v=${encodeURIComponent(v)}&id=${chan.id}&c=${chan.c}`);

  test('the read lists inboxes, channels with masked tokens, and Meta pages still to connect', async () => {
    const body = await read();
    assert.ok(Array.isArray(body.g) && body.g.every((b) => b.id && b.n && typeof b.chanCnt === 'number'));
    const wa = body.c.find((c) => c.n === 'WhatsApp on the new number');
    assert.equal(wa.t, '***7Q2x');
    assert.ok(!JSON.stringify(body).includes('EAAGdemo'));
    assert.deepEqual(body.cha.map((p) => p.oc), ['102938475610999', '102938475610293', '17841400000000777']);
    // The seeded states: a new number within its window, a widget without a state, a taken-over Signal line, an RCS brand in review.
    const sms = body.c.find((c) => c.n === 'New local number');
    assert.ok(Date.now() / 1000 - sms.d < 1800 && Date.now() / 1000 - sms.d > 0);
    assert.equal(body.c.find((c) => c.n === 'Help centre widget').st, undefined);
    assert.equal(body.c.find((c) => c.n === 'Signal backup line').sig_health_status, 'DEREGISTERED');
    assert.equal(body.c.find((c) => c.n === 'RCS brand in review').rcs_config.brand_status, 'REVIEWING');
  });

  test('a field write stores the value exactly as sent', async () => {
    const chan = await byName('Main SMS line');
    for (const name of ['Sales & Support #1 ✨', 'a+b=c?%20 100%']) {
      assert.deepEqual((await cu(chan, 'n', name)).body, { ok: true });
      assert.equal((await byName(name)).id, chan.id);
    }
    // A literal plus sign in the address is a plus sign, not a space.
    await get(`/proc/chan?a=cu&id=${chan.id}&oc=x&k=fr&v=1+1`);
    assert.equal((await byName('a+b=c?%20 100%')).fr, '1+1');
  });

  test('token writes answer the mask and say when nothing changed', async () => {
    const chan = await byName('WhatsApp on the new number');
    assert.deepEqual((await cu(chan, 't', 'EAAGdemoAccessToken7Q2x')).body, { ok: true, masked_t: '***7Q2x', status: 'unchanged' });
    assert.deepEqual((await cu(chan, 't', 'EAAGbrandNewTokenZ9k1')).body, { ok: true, masked_t: '***Z9k1', status: 'updated' });
    assert.equal((await byName(chan.n)).t, '***Z9k1');
    assert.deepEqual((await cu(chan, 't', '')).body, { ok: true, masked_t: '', status: 'updated' });
  });

  for (const [what, k, v, err] of [
    ['an unknown key', 'zz', '1', /Unknown field/],
    ['a name over 150 characters', 'n', 'x'.repeat(151), /at most 150/],
    ['an unknown inbox', 'g', 'nope', /Unknown inbox/],
  ]) {
    test(`a write of ${what} is refused`, async () => {
      const chan = await byName('Main SMS line');
      const { body } = await cu(chan, k, v);
      assert.equal(body.ok, false);
      assert.match(body.err, err);
    });
  }

  test('moving a channel to another inbox updates its inbox name; agents may not write', async () => {
    const chan = await byName('Main SMS line');
    const target = (await read()).g.find((b) => b.n === 'Support');
    assert.equal((await cu(chan, 'g', target.id)).body.ok, true);
    assert.equal((await byName('Main SMS line')).gn, 'Support');
    const agent = await sim.login(AGENT);
    const { status } = await get(`/proc/chan?a=cu&id=${chan.id}&oc=${chan.oc}&k=n&v=x`, agent.token);
    assert.equal(status, 403);
  });

  test('delete removes a channel without conversations and refuses one that has some', async () => {
    const fresh = await byName('New local number');
    assert.deepEqual((await get(`/proc/chan?a=delete&i=${fresh.id}&s=${fresh.s}`)).body, { ok: true });
    assert.equal(await byName('New local number'), undefined);
    const busy = await byName('Main SMS line');
    const { body } = await get(`/proc/chan?a=delete&i=${busy.id}`);
    assert.equal(body.ok, false);
    assert.match(body.err, /conversation/);
    assert.ok(await byName('Main SMS line'));
  });

  test('the RCS brand in review turns Active on the second check', async () => {
    const rcs = await byName('RCS brand in review');
    const first = (await get(`/proc/chan?a=sync_rcs_status&id=${rcs.id}`)).body;
    assert.deepEqual(first, { ok: true, st: 'Reviewing', brand_status: 'REVIEWING', agent_status: 'PENDING' });
    const second = (await get(`/proc/chan?a=sync_rcs_status&id=${rcs.oc}`)).body;
    assert.deepEqual(second, { ok: true, st: 'Active', brand_status: 'VERIFIED', agent_status: 'LAUNCHED' });
    assert.equal((await byName('RCS brand in review')).st, 'Active');
    const notRcs = await byName('Main SMS line');
    assert.equal((await get(`/proc/chan?a=sync_rcs_status&id=${notRcs.id}`)).body.ok, false);
  });

  test('avatar sync takes the organisation logo', async () => {
    const sig = await byName('Signal backup line');
    const { body } = await get(`/proc/chan?a=syncavatar&id=${sig.id}`);
    assert.equal(body.ok, true);
    assert.equal(body.avatar_url, sim.sim.state.org.logo);
    assert.equal((await byName('Signal backup line')).avatar_applied, true);
    sim.sim.state.org.logo = '';
    assert.deepEqual((await get(`/proc/chan?a=syncavatar&id=${sig.id}`)).body, { ok: false, err: 'No logo set in Organization Profile' });
  });

  test('the site list answers ok 1 and the sites of the builder account named in the session record', async () => {
    const gv = (await get('/proc2/getvars')).body;
    assert.equal(gv.DU_USER, 'harbourpine');
    const { body } = await get('/getvars?dusites');
    assert.equal(body.ok, 1);
    assert.equal(body.data['site-hp-main'], 'harbourpine.example');
    assert.equal((await sim.json('/getvars?dusites')).status, 401);
  });
});
