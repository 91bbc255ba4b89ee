'use strict';
// Web-chat widgets and the SMS set-up: what the studio and the wizard rely on.
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';

describe('web-chat widget and SMS set-up routes', () => {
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

  const H = (token = admin.token) => ({ 'x-session-token': token });
  const get = (p, token) => sim.json(p, { headers: H(token) });
  const postJson = (p, body, token) => sim.json(p, { method: 'POST', headers: { ...H(token), 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const postForm = (p, fd) => sim.json(p, { method: 'POST', headers: H(), body: fd });
  const channels = async () => (await get('/proc2/chan?a=r')).body.c;
  const cu = (oc, k, v) => get(`/proc/chan?a=cu&oc=${encodeURIComponent(oc)}&k=${k}&v=${encodeURIComponent(v)}`);

  test('the demo widget carries the studio settings keys; an agent cannot create a widget', async () => {
    const w = (await channels()).find((c) => c.n === 'Website chat');
    assert.equal(w.prefs.cp, '#00c5cd');
    assert.equal(w.prefs.launcherSize, 'standard');
    assert.equal((await get('/proc/chan?a=addweb2', (await sim.login(AGENT)).token)).status, 403);
  });

  test('create, publish, the four updates (sites joined by commas), the script and the demo page', async () => {
    const { body: made } = await get('/proc/chan?a=addweb2');
    assert.ok(made.ok && made.id && made.oc);
    const pub = await postJson(`/proc/chan?a=pubwebjson&i=${made.id}`, { cp: '#e4572e', launcherOpacity: 60, t: '</script><script>alert(1)</script>' });
    assert.equal(pub.body.ok, true);
    for (const [k, v] of [['n', 'Shop'], ['st', 'Active'], ['du', 'site-a,site-b']]) assert.equal((await cu(made.oc, k, v)).body.ok, true);
    const w = (await channels()).find((c) => c.id === made.id);
    assert.deepEqual([w.n, w.st, w.du, w.prefs.cp], ['Shop', 'Active', ['site-a', 'site-b'], '#e4572e']);

    const script = await sim.fetch(`/live/${encodeURIComponent(made.oc)}`);
    assert.equal(script.headers.get('content-type'), 'text/javascript; charset=utf-8');
    const js = await script.text();
    assert.ok(js.includes('"launcherOpacity":60'));
    // A title cannot close the script element it sits in.
    assert.ok(!js.includes('</script>'));
    const page = await (await sim.fetch(`/webchat-demo/${made.oc}`)).text();
    assert.ok(page.includes(`src="/live/${made.oc}"`));
    assert.equal((await sim.fetch('/live/nope')).status, 404);
  });

  test('a visitor message becomes a web-chat conversation in the widget inbox', async () => {
    const w = (await channels()).find((c) => c.n === 'Help centre widget');
    const sent = await sim.json(`/webchat/${w.oc}/message`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ visitor: 'visitor-abc', text: 'Hello?' }) });
    assert.equal(sent.body.ok, true);
    const row = [...sim.sim.state.conversations.values()].find((r) => r.tc === 'visitor-abc');
    assert.deepEqual([row.c, row.oc, row.g, row.b], ['w', w.oc, w.g, 'Hello?']);
    const bad = await sim.json(`/webchat/${w.oc}/message`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ visitor: '<x>', text: 'Hi' }) });
    assert.equal(bad.status, 400);
  });

  test('faults on demand: a create without id, a failed publish, a refused update', async () => {
    await sim.control('webchat', { createWithoutId: true, failPublish: true, refuseUpdate: 'g' });
    assert.equal((await get('/proc/chan?a=addweb2')).body.id, undefined);
    const { body: made } = await get('/proc/chan?a=addweb2');
    assert.equal((await postJson(`/proc/chan?a=pubwebjson&i=${made.id}`, {})).status, 500);
    assert.deepEqual((await cu(made.oc, 'g', 'whatever')).body, { ok: false, err: 'Update of g refused' });
    // Each fault happens once.
    assert.equal((await postJson(`/proc/chan?a=pubwebjson&i=${made.id}`, {})).body.ok, true);
  });

  test('directory, regulations and brand', async () => {
    const { body: dir } = await get('/proc/chan?a=getSmsCountries');
    assert.ok(dir.countries.length > 17);
    assert.ok(dir.countries.some((c) => c.iso === 'EG' && c.outbound_only));
    const { body: gb } = await get('/proc/chan?a=getCountryRegulations&iso=GB');
    assert.equal(gb.pricing.initial_activation.customer_price, 1.15);
    assert.ok(gb.required_documents.some((d) => d.required));
    assert.equal((await get('/proc/chan?a=getCountryRegulations&iso=EG')).body.outbound_only, true);
    assert.equal((await get('/proc/chan?a=getCountryRegulations&iso=QQ')).body.ok, false);
    const brand = { legalName: 'Acme', street: 'PO Box 1', city: 'X', state: 'CA', postalCode: '1', email: 'a@b.c', phone: '4085550100' };
    assert.equal((await postJson('/proc/chan?a=saveSmsBrand', brand)).body.ok, false);
    const saved = await postJson('/proc/chan?a=saveSmsBrand', { ...brand, street: '1 Main St' });
    assert.match(saved.body.crbid, /^B[0-9A-F]{6}$/);
    assert.deepEqual((await get('/proc/chan?a=getSmsBrandInfo')).body.crbid, saved.body.crbid);
  });

  test('drafts, portability, number searches and provisioning a pending local number', async () => {
    assert.equal((await postJson('/proc/chan?a=saveSmsDraft', { country: 'US', current_step: 2 })).body.ok, true);
    assert.equal((await get('/proc/chan?a=getSmsDraft')).body.draft.current_step, 2);
    assert.equal((await sim.json('/proc/chan?a=deleteSmsDraft', { method: 'POST', headers: H() })).body.ok, true);
    assert.equal((await get('/proc/chan?a=getSmsDraft')).body.hasDraft, false);

    const port = async (d) => (await get(`/proc/chan?a=checkPortability&d=${d}`)).body;
    assert.deepEqual([(await port('4155550101')).isMobile, (await port('4155550109')).canHost, (await port('4155550100')).canHost], [true, false, true]);
    assert.deepEqual((await get('/proc/chan?a=getLocalDids&area=000')).body.dids, []);
    const { body: local } = await get('/proc/chan?a=getLocalDids&area=415');
    assert.equal(local.dids[0].locality, 'San Francisco');
    const inbox = sim.sim.state.inboxes[0].id;
    const { body: made } = await postJson('/proc/chan?a=provisionLocal10dlc', { d: local.dids[0].d, g: inbox, n: '', fr: 'Hi' });
    assert.ok(made.ok && made.id);
    const chan = (await channels()).find((c) => c.id === made.id);
    assert.equal(chan.c, 'tw');
    assert.ok(Date.now() / 1000 - chan.d < 60);
    // Taken numbers are not offered again.
    assert.ok(!(await get('/proc/chan?a=getLocalDids&area=415')).body.dids.some((d) => d.d === local.dids[0].d));
    assert.equal((await get('/proc/chan?a=getAvailDid')).body.dids.length, 3);
  });

  test('documents up to 8 MiB and the bundle, which needs every required document and clears the draft', async () => {
    const fd = (size, name = 'a.pdf', type = 'business_registration') => {
      const f = new FormData();
      f.append('file', new Blob([new Uint8Array(size)], { type: 'application/pdf' }), name);
      f.append('doc_type', type);
      f.append('iso', 'GB');
      return f;
    };
    assert.equal((await postForm('/proc/chan?a=uploadRegulatoryDoc', fd(8 * 1024 * 1024 + 1))).body.ok, false);
    assert.equal((await postForm('/proc/chan?a=uploadRegulatoryDoc', fd(10, 'a.exe'))).body.ok, false);
    const { body: doc1 } = await postForm('/proc/chan?a=uploadRegulatoryDoc', fd(8 * 1024 * 1024));
    assert.equal(doc1.doc_type, 'business_registration');
    await postJson('/proc/chan?a=saveSmsDraft', { country: 'GB' });
    const bundle = (docs) => ({ country: 'GB', phone_number: '447700000000', inbox_id: sim.sim.state.inboxes[0].id, brand: { legalName: 'Acme' }, address: { street: '1 High St' }, uploaded_docs: docs });
    assert.match((await postJson('/proc/chan?a=submitIntlRegulatoryBundle', bundle([doc1]))).body.err, /Missing document/);
    const { body: doc2 } = await postForm('/proc/chan?a=uploadRegulatoryDoc', fd(10, 'bill.png', 'proof_of_address'));
    const { body: done } = await postJson('/proc/chan?a=submitIntlRegulatoryBundle', bundle([doc1, doc2]));
    assert.equal(done.ok, true);
    assert.equal((await channels()).find((c) => c.id === done.id).st, 'Pending Carrier Verification');
    assert.equal((await get('/proc/chan?a=getSmsDraft')).body.hasDraft, false);
  });
});
