'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('WhatsApp set-up routes', () => {
  let sim;
  let admin;
  let g;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    admin = await sim.login('admin@demo.quillmere.test');
    g = (await get('/proc2/chan?a=r')).body.g.find((b) => b.n === 'Main').id;
  });
  after(() => sim.close());

  const get = (p) => sim.json(p, { headers: { 'x-session-token': admin.token } });
  const channels = async () => (await get('/proc2/chan?a=r')).body.c;
  const q = (o) => Object.entries(o).map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');

  test('configuration, and the finish call creating the number with its ids', async () => {
    const cfg = (await get('/proc/chan?a=waconfig')).body;
    assert.ok(cfg.ok && cfg.app_id && cfg.config_id);
    // Only operators change it.
    assert.equal((await get('/proc/chan?a=wasaveconfig&config_id=abc123')).body.ok, false);
    const finish = (body) => sim.json('/proc/chan?a=wa_embedded_finish', { method: 'POST', headers: { 'x-session-token': admin.token, 'content-type': 'application/json' }, body: JSON.stringify(body) });
    const base = { a: 'wa_embedded_finish', code: 'c-1', g, fr: 'Hi', s: '' };
    assert.equal((await finish({ ...base, waba_id: '', phone_number_id: '' })).body.ok, false);
    const ok = (await finish({ ...base, waba_id: 'w-9', phone_number_id: 'p-9' })).body;
    assert.deepEqual(ok, { ok: true, oc: '14155550166', verified_name: 'Harbour & Pine' });
    const chan = (await channels()).find((c) => c.oc === '14155550166');
    assert.deepEqual([chan.c, chan.waba_id, chan.phone_number_id, chan.t.startsWith('***')], ['wa', 'w-9', 'p-9', true]);
  });

  test('a manual connection stores the number with its masked token; a bad token is refused', async () => {
    const base = { phone: '14155550100', phone_number_id: '1', waba_id: '2', username: '@shopfront', g, n: 'WhatsApp (0100)', fr: 'SMS hello' };
    assert.match((await get(`/proc/chan?a=waadd&${q({ ...base, token: 'invalid-x' })}`)).body.err, /Invalid OAuth/);
    assert.equal((await get(`/proc/chan?a=waadd&${q({ ...base, token: 'EAAGmanual9999' })}`)).body.ok, true);
    const chan = (await channels()).find((c) => c.c === 'wa' && c.oc === '14155550100');
    assert.deepEqual([chan.t, chan.username, chan.fr], ['***9999', '@shopfront', 'SMS hello']);
    assert.equal((await get(`/proc/chan?a=waadd&${q({ ...base, token: 'EAAGmanual9999' })}`)).body.ok, false);
  });

  test('suggestions and availability: available, taken, page-linked, rate-limited, format', async () => {
    const wa = (await channels()).find((c) => c.n === 'WhatsApp Sales');
    const row = `oc=${wa.oc}&id=${wa.id}`;
    assert.ok((await get(`/proc/chan?a=wasuggestions&${row}`)).body.suggestions.length > 0);
    const check = async (name) => (await get(`/proc/chan?a=wacheckun&${row}&username=${encodeURIComponent(name)}`)).body;
    assert.deepEqual(await check('harbour.goods'), { ok: true, available: true, status: 'RESERVED' });
    assert.equal((await check('shop')).available, false);
    assert.equal((await check('shop')).reason, undefined);
    assert.equal((await check('harbourandpine')).reason, 'fb_page_linked');
    assert.equal((await check('slowpoke')).reason, 'rate_limited');
    assert.equal((await check('.bad')).reason, 'format');
  });

  test('username writes through "cu": a locked name is not removed, a page-linked one not assigned', async () => {
    const wa = (await channels()).find((c) => c.n === 'WhatsApp Sales');
    const cu = (v) => get(`/proc/chan?a=cu&oc=${wa.oc}&k=username&v=${encodeURIComponent(v)}&id=${wa.id}&c=wa`);
    assert.match((await cu('')).body.err, /Rate Limit/);
    assert.equal((await channels()).find((c) => c.id === wa.id).username, '@harbourpine');
    assert.match((await cu('@harbourandpine')).body.err, /Facebook Page/);
    assert.equal((await cu('@harbour.goods')).body.ok, true);
    assert.equal((await cu('')).body.ok, true);
    assert.equal((await channels()).find((c) => c.id === wa.id).username, '');
  });
});
