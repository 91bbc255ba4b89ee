'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('super user control', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());

  const record = async (email) => {
    const token = (await sim.login(email)).token;
    return (await sim.json('/proc2/getvars', { headers: { 'x-session-token': token } })).body;
  };
  const control = (body) =>
    sim.json('/__sim/super', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });

  test('no seeded user is a super user; the control makes one until reset', async () => {
    assert.equal((await record('admin@demo.quillmere.test')).isSuperUser, false);
    const made = await control({ email: 'admin@demo.quillmere.test' });
    assert.equal(made.body.super, true);
    const rec = await record('admin@demo.quillmere.test');
    assert.deepEqual([rec.su, rec.isSuperUser, rec.IS_SUPERUSER], [true, true, true]);
    assert.equal((await record('agent@demo.quillmere.test')).isSuperUser, false);
    await sim.json('/__sim/reset', { method: 'POST' });
    assert.equal((await record('admin@demo.quillmere.test')).isSuperUser, false);
  });

  test('an unknown user is refused', async () => {
    assert.equal((await control({ email: 'nobody@demo.quillmere.test' })).status, 404);
  });
});
