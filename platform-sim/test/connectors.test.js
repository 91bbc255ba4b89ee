'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const TG = '123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1';

describe('connector routes', () => {
  let sim;
  let admin;
  let g;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    admin = await sim.login('admin@demo.quillmere.test');
    g = (await read()).g.find((b) => b.n === 'Main').id;
  });
  after(() => sim.close());

  const auth = () => ({ 'x-session-token': admin.token });
  const read = async () => (await sim.json('/proc2/chan?a=r', { headers: auth() })).body;
  const post = (action, fields) => {
    const body = new FormData();
    body.append('a', action);
    for (const [k, v] of Object.entries(fields)) body.append(k, v);
    return sim.json(`/proc/chan?a=${action}`, { method: 'POST', headers: auth(), body });
  };

  test('each token connection creates its channel kind; a token with "invalid" is refused', async () => {
    const cases = [
      ['tgadd', { token: TG, g }, 'tg'],
      ['tgbadd', { token: TG, g, n: 'Sales TG' }, 'tgb'],
      ['slackadd', { channel_id: 'C0123456789', shared: 'false', g }, 'slack'],
      ['teamsadd', { tenant_id: 'tenant-1', shared: 'true', g }, 'msteams'],
      ['lineadd', { token: 'line-token-abc', g }, 'line'],
      ['wechatadd', { appid: 'wx123', g }, 'wechat'],
      ['viberadd', { token: 'viber-token-xyz', g }, 'viber'],
      ['tiktokadd', { username: '@shop' }, 'tt'],
      ['liadd', { token: 'li-token' }, 'li'],
    ];
    for (const [action, fields, kind] of cases) {
      const before = (await read()).c.length;
      const res = await post(action, fields);
      assert.equal(res.body.ok, true, `${action}: ${res.body.err}`);
      const chans = (await read()).c;
      assert.equal(chans.length, before + 1);
      assert.equal(chans.find((c) => c.id === res.body.id).c, kind, action);
    }
    for (const [action, fields] of [['tgadd', { token: TG.replace('AAH', 'invalid'), g }], ['slackadd', { token: 'xoxb-invalid', shared: 'true', g }], ['lineadd', { token: 'invalid', g }], ['tgadd', { token: 'nope', g }]]) {
      const res = await post(action, fields);
      assert.equal(res.body.ok, false, action);
      assert.ok(res.body.err.length > 0);
    }
    // Multipart only; the shared flag is the text "true" or "false".
    assert.equal((await sim.json('/proc/chan?a=tgadd', { method: 'POST', headers: { ...auth(), 'content-type': 'application/json' }, body: JSON.stringify({ a: 'tgadd', token: TG, g }) })).status, 415);
    assert.equal((await post('slackadd', { channel_id: 'C1', shared: 'yes', g })).body.ok, false);
  });

  test('Google chat and reviews take their GET queries', async () => {
    const res = await sim.json(`/proc/chan?a=gbpadd&agent_id=${encodeURIComponent('agents/brand-1')}&token=&n=&g=${g}&fr=Hi`, { headers: auth() });
    assert.equal(res.body.ok, true);
    assert.equal((await read()).c.find((c) => c.oc === 'agents/brand-1').c, 'gbp');
    const bad = await sim.json(`/proc/chan?a=gbradd&location_id=locations/1&token=invalid-key&n=&g=${g}&fr=`, { headers: auth() });
    assert.equal(bad.body.ok, false);
  });

  test('Meta pages connect from the offered list only, and drop out of the offer', async () => {
    assert.equal((await sim.json('/proc/chan?a=fbcm&i=999', { headers: auth() })).body.ok, false);
    const res = await sim.json('/proc/chan?a=fbcm&i=102938475610999,17841400000000777', { headers: auth() });
    assert.equal(res.body.ok, true);
    const body = await read();
    assert.deepEqual(body.c.filter((c) => ['102938475610999', '17841400000000777'].includes(c.oc)).map((c) => c.c).sort(), ['fb', 'ig']);
  });

  test('whole-window sign-ins return to the client origin only', async () => {
    const final = `${sim.base}/?t=fbadd#/channels`;
    const fb = await sim.fetch(`/api/fbauth?final=${encodeURIComponent(final)}`, { redirect: 'manual' });
    assert.equal(fb.headers.get('location'), final);
    assert.equal((await sim.fetch(`/api/fbauth?final=${encodeURIComponent('https://evil.example/')}`, { redirect: 'manual' })).status, 400);
    const tt = await sim.fetch(`/api/tiktok?a=login&g=${g}`, { redirect: 'manual', headers: { referer: 'http://bundle.localhost:5999/index.html#/channels' } });
    assert.equal(tt.headers.get('location'), 'http://bundle.localhost:5999/index.html?msg=TikTokConnected#/channels');
    const x = await sim.fetch('/api/twitter?a=login', { redirect: 'manual', headers: { referer: 'https://evil.example/' } });
    assert.equal(x.headers.get('location'), `${sim.base}/?err=TwitterConfigError#/channels`);
  });

  test('the request log masks tokens and secrets', async () => {
    await sim.json(`/proc/chan?a=gbpadd&agent_id=a1&token=tok-secret-1&n=&g=${g}&fr=`, { headers: auth() });
    const { body } = await sim.json('/__sim/requests');
    assert.ok(!JSON.stringify(body).includes('tok-secret-1'));
  });
});
