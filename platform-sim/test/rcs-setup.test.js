'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';
const MAIN = '6769250059c17686b0eff5a7';

describe('rcs set-up route', () => {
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

  const body = (extra = {}) => ({
    a: 'rcsadd', chan_id: 'x', p: '14155550100', oc: '14155550100', phone: '14155550100', n: 'RCS (0100)', g: MAIN, fr: '', tcr_mode: 'org',
    rbm_agent_name: 'Harbour & Pine', rbm_description: 'Official', rbm_logo: '', rbm_color: '#00897b', rbm_website: 'https://hp.example', rbm_privacy_url: 'https://hp.example/privacy', ...extra,
  });
  const add = (b, token = admin.token) =>
    sim.json('/proc/chan?a=rcsadd', { method: 'POST', headers: { 'x-session-token': token, 'content-type': 'application/json' }, body: JSON.stringify(b) });
  const get = (path) => sim.json(path, { headers: { 'x-session-token': admin.token } });

  test('a brand becomes an RCS channel in review, which the status check approves later', async () => {
    const { body: a } = await add(body());
    assert.deepEqual({ ok: a.ok, n: a.n, st: a.st }, { ok: true, n: 'RCS (0100)', st: 'Reviewing' });
    const chan = (await get('/proc2/chan?a=r')).body.c.find((c) => c.id === a.id);
    assert.equal(chan.c, 'rcs');
    assert.equal(chan.oc, '14155550100');
    assert.equal(chan.rcs_config.brand_status, 'REVIEWING');
    assert.equal(chan.rcs_config.color, '#00897b');
    assert.equal((await get(`/proc/chan?a=sync_rcs_status&id=${a.id}`)).body.st, 'Reviewing');
    assert.equal((await get(`/proc/chan?a=sync_rcs_status&id=${a.id}`)).body.st, 'Active');
    // One RCS channel per number, whichever way the number is written.
    assert.equal((await add(body({ p: '4155550100', oc: '4155550100', phone: '4155550100' }))).body.ok, false);
  });

  test('refuses what the client must not send', async () => {
    for (const bad of [
      { phone: '555' },
      { g: 'nope' },
      { rbm_agent_name: ' ' },
      { rbm_privacy_url: 'javascript:alert(1)' },
      { rbm_website: 'javascript:alert(1)' },
      { oc: '14155550101' },
    ]) {
      const { body: a } = await add(body(bad));
      assert.equal(a.ok, false, JSON.stringify(bad));
      assert.ok(a.err);
    }
    assert.equal((await add({ a: 'other' })).status, 400);
    assert.equal((await add(body(), (await sim.login(AGENT)).token)).status, 403);
  });
});
