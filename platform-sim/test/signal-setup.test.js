'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';
const SUPPORT = '676bc800cc932271e363143d';

describe('signal set-up routes', () => {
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
  const reg = (phone, extra = '') => get(`/proc/chan?a=sigregister&phone=${encodeURIComponent(phone)}&g=${SUPPORT}&voice=0${extra}`);
  const verify = (body, token = admin.token) =>
    sim.json('/proc/chan?a=sigverify', {
      method: 'POST',
      headers: { 'x-session-token': token, 'content-type': 'application/json' },
      body: JSON.stringify({ a: 'sigverify', g: SUPPORT, n: '', fr: '', avatar: '', pin: '123456', ...body }),
    });
  const codes = async () => (await sim.json('/__sim/signal')).body.registrations;
  const channels = async () => (await get('/proc2/chan?a=r')).body.c;

  test('register answers each kind of number as the platform does', async () => {
    const cases = [
      ['+1 (415) 555-0100', { ok: true, auto_intercept: true }], // an SMS number of the organisation, 10 digits given
      ['+14155550123', { ok: true, msg: 'Verification code sent via Signal!' }],
      ['14155550122', { ok: true, already_registered: true }], // the working Signal line
      ['14155550166', { ok: false, need_captcha: true }],
      ['14155550999', { ok: false }],
      ['555123', { ok: false }],
    ];
    for (const [phone, expected] of cases) {
      const { body } = await reg(phone);
      for (const [k, v] of Object.entries(expected)) assert.equal(body[k], v, `${phone}: ${k}`);
      if (!body.ok && !body.need_captcha) assert.ok(body.err, `${phone}: err`);
    }
    // Only numbers Signal sent a code to are listed, with their codes.
    assert.deepEqual((await codes()).map((r) => r.phone).sort(), ['14155550100', '14155550123']);
    assert.equal((await get('/proc/chan?a=sigregister&phone=14155550123&g=nope&voice=0')).body.ok, false);
    assert.equal((await get('/proc/chan?a=sigregister&phone=14155550123&g=x', (await sim.login(AGENT)).token)).status, 403);
  });

  test('the challenge number takes a clean signalcaptcha token only', async () => {
    assert.equal((await reg('14155550166', '&captcha=' + encodeURIComponent('"signalcaptcha://abc"'))).body.need_captcha, true);
    const { body } = await reg('14155550166', '&captcha=' + encodeURIComponent('signalcaptcha://abc.def-1'));
    assert.equal(body.ok, true);
    assert.equal((await codes())[0].captcha, 'signalcaptcha://abc.def-1');
  });

  test('a captured code shows only after it arrived and only to a poll since before it', async () => {
    await sim.control('signal', { captureDelayMs: 60_000 });
    await reg('14155550100');
    const since = Math.floor(Date.now() / 1000) - 180;
    assert.deepEqual((await get(`/proc/chan?a=sigcheckotp&phone=14155550100&since=${since}`)).body, { ok: true, found: false });
    await sim.control('reset');
    admin = await sim.login(ADMIN);
    await sim.control('signal', { captureDelayMs: 0 });
    await reg('4155550100');
    const { code } = (await codes())[0];
    assert.deepEqual((await get(`/proc/chan?a=sigcheckotp&phone=%2B14155550100&since=${since}`)).body, { ok: true, found: true, code });
    const later = Math.floor(Date.now() / 1000) + 60;
    assert.equal((await get(`/proc/chan?a=sigcheckotp&phone=14155550100&since=${later}`)).body.found, false);
    // A number Signal texted directly is never captured.
    await reg('14155550123');
    assert.equal((await get(`/proc/chan?a=sigcheckotp&phone=14155550123&since=${since}`)).body.found, false);
  });

  test('verify checks the code and PIN, then creates the channel; a deregistered line is reactivated', async () => {
    await reg('14155550123');
    const { code } = (await codes())[0];
    assert.equal((await verify({ phone: '+14155550123', code: '000000' })).body.err, 'Invalid verification code.');
    assert.equal((await verify({ phone: '+14155550123', code, pin: '12345' })).body.ok, false);
    const { body } = await verify({ phone: '+14155550123', code, pin: '654321', n: 'Signal (0123)', fr: 'Hello', avatar: 'https://x.example/logo.png' });
    assert.equal(body.ok, true);
    const made = (await channels()).find((c) => c.id === body.id);
    assert.deepEqual(
      { c: made.c, oc: made.oc, n: made.n, fr: made.fr, g: made.g, st: made.st, pin: made.sig_reg_pin, health: made.sig_health_status, avatar: made.avatar_url },
      { c: 'sig', oc: '14155550123', n: 'Signal (0123)', fr: 'Hello', g: SUPPORT, st: 'Active', pin: '654321', health: 'REGISTERED', avatar: 'https://x.example/logo.png' },
    );
    // The code is used up.
    assert.equal((await verify({ phone: '+14155550123', code })).body.ok, true); // now a working line: PIN and profile only
    assert.equal((await channels()).filter((c) => c.oc === '14155550123').length, 1);

    await reg('14155550199');
    const backup = (await codes()).find((r) => r.phone === '14155550199');
    const again = await verify({ phone: '14155550199', code: backup.code, n: 'Signal backup line' });
    const line = (await channels()).find((c) => c.oc === '14155550199');
    assert.equal(again.body.id, line.id);
    assert.equal(line.st, 'Active');
    assert.equal(line.sig_health_status, 'REGISTERED');
  });

  test('verify without a registration or with a bad body is refused', async () => {
    assert.equal((await verify({ phone: '14155550155', code: '123456' })).body.ok, false);
    const res = await sim.json('/proc/chan?a=sigverify', { method: 'POST', headers: { 'x-session-token': admin.token, 'content-type': 'application/json' }, body: '[]' });
    assert.equal(res.status, 400);
  });
});
