'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');
const { signinDigest } = require('../lib/routes/session');

describe('layout endpoints', () => {
  let sim;
  before(async () => {
    sim = await startSim({ salt: 'TESTSALT' });
  });
  after(() => sim.close());

  async function as(email) {
    const token = (await sim.login(email)).token;
    const headers = { 'content-type': 'application/json', 'x-session-token': token };
    return (path, body, method = body === undefined ? 'GET' : 'POST') =>
      sim.json(path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) }).then((r) => r.body);
  }

  test('switching organisation changes the record; only to organisations of the user', async () => {
    const admin = await as('admin@demo.quillmere.test');
    const before = await admin('/proc2/getvars');
    assert.equal(before.ORGS.length, 7);
    const sister = before.ORGS.find((o) => o.active && o.os !== before.UOS);
    const inactive = before.ORGS.find((o) => o.active === false);
    assert.equal((await admin('/proc2/org?a=switch', { os: inactive.os })).ok, false);
    assert.equal((await admin('/proc2/org?a=switch', { os: 'nope' })).err, 'Not authorized to switch to organization');
    assert.equal((await admin('/proc2/org?a=switch', { os: sister.os })).ok, true);
    const after = await admin('/proc2/getvars');
    assert.deepEqual([after.UOS, after.ORGNAME, after.ORGWEBSITE], [sister.os, sister.name, '']);

    const agent = await as('agent@demo.quillmere.test');
    assert.equal((await agent('/proc2/getvars')).ORGS.length, 1);
    assert.equal((await agent('/proc2/org?a=switch', { os: sister.os })).ok, false);
  });

  test('website: DNS check, admin-only save, anyone may answer "na"', async () => {
    const admin = await as('admin@demo.quillmere.test');
    assert.deepEqual(await admin('/proc2/check-domain?domain=shop.example.com'), { ok: true, domain: 'shop.example.com', url: 'https://shop.example.com' });
    assert.equal((await admin('/proc2/check-domain?domain=gone.invalid')).ok, false);
    assert.equal((await admin('/proc2/check-domain?domain=bad_domain')).ok, false);

    const agent = await as('agent@demo.quillmere.test');
    assert.equal((await agent('/proc2/org-profile', { website: 'https://x.example.com' })).ok, false);
    assert.equal((await admin('/proc2/org-profile', { website: 'javascript:alert(1)' })).ok, false);
    assert.equal((await admin('/proc2/org-profile', { website: 'https://shop.example.com' })).ok, true);
    assert.equal((await agent('/proc2/getvars')).ORGWEBSITE, 'https://shop.example.com');
    assert.equal((await agent('/proc2/org-profile', { website: 'na' })).ok, true);
    assert.equal((await admin('/proc2/getvars')).ORGWEBSITE, 'na');
  });

  test('password change: code, cooldown, digest, new password signs in', async () => {
    const email = 'theo@demo.quillmere.test';
    const theo = await as(email);
    const sent = await theo('/proc/changepassword', { action: 'send_code' });
    assert.deepEqual([sent.ok, sent.cooldown, sent.email], [true, 60, 'th***@demo.quillmere.test']);
    const again = await theo('/proc/changepassword', { action: 'send_code' });
    assert.equal(again.ok, false);
    assert.ok(again.cooldown > 0 && again.cooldown <= 60);

    const { code } = (await sim.json(`/__sim/password-code?email=${email}`)).body;
    const password = 'new-password-42';
    const p3 = signinDigest(email, password, 'TESTSALT');
    const wrongCode = code === '000000' ? '000001' : '000000';
    assert.equal((await theo('/proc/changepassword', { action: 'change_password', code: wrongCode, password, p3 })).ok, false);
    assert.equal((await theo('/proc/changepassword', { action: 'change_password', code, password, p3: 'x' })).ok, false);
    assert.equal((await theo('/proc/changepassword', { action: 'change_password', code, password: 'short', p3 })).ok, false);
    assert.equal((await theo('/proc/changepassword', { action: 'change_password', code, password, p3 })).ok, true);

    const signIn = await sim.json('/api/signinup', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ a: 'signin', e: email, p: password, p3 }),
    });
    assert.equal(signIn.body.ok, true);
  });
});
