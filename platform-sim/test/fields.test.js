'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('contact form schema and stage list', () => {
  let sim;
  let token;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());
  beforeEach(async () => {
    await sim.control('reset');
    token = (await sim.login('admin@demo.quillmere.test')).token;
  });

  const read = () => sim.json('/proc2/contacts?a=cfr&_t=1', { headers: { 'x-session-token': token } });
  function save(doc, { raw } = {}) {
    const form = new FormData();
    form.append('json', raw ?? JSON.stringify(doc));
    return sim.json('/proc2/contacts?a=cfs', { method: 'POST', headers: { 'x-session-token': token }, body: form });
  }

  test('the seeded schema holds every field type, locked system fields, an archived field and the mini order', async () => {
    const { status, body } = await read();
    assert.equal(status, 200);
    const byKey = Object.fromEntries(body.input.map((f) => [f.n, f]));
    assert.deepEqual([...new Set(body.input.map((f) => f.t))].sort(), ['ac', 'c', 'l', 'r', 's', 't', 'tb', 'to']);
    for (const k of ['f', 'l', 'e', 'p', 'ls']) assert.equal(byKey[k].lo, true, `${k} is locked`);
    assert.deepEqual(byKey.ls.o.map((o) => o.n), ['New', 'Contacted', 'Qualified', 'Closed']);
    assert.ok(byKey.y2.o.some((o) => o.ro), 'the radio field has a read-only option');
    assert.ok(body.input.some((f) => f.del), 'one field is archived');
    assert.equal(body.y, 6);
    // Reading order of the shown fields.
    const shown = body.mini.map((i) => body.input[i]);
    assert.ok(shown.every((f) => f.disp && !f.del));
    assert.deepEqual(shown.map((f) => [f.top, f.left]), [...shown.map((f) => [f.top, f.left])].sort((a, b) => a[0] - b[0] || a[1] - b[1]));
  });

  test('a save keeps input, y and mini and is read back; a reset reseeds', async () => {
    const doc = { input: [{ n: 'f', l: 'First Name', t: 't', top: 0, left: 0, width: 60, height: 40 }, { n: 'y7', t: 's', o: [{ n: 'A', v: 1 }], top: 60, left: 0 }], y: 7, mini: [1, 0] };
    assert.deepEqual((await save(doc)).body, { ok: true });
    const { data: _audience, ...stored } = (await read()).body;
    assert.deepEqual(stored, { ok: true, ...doc });
    await sim.control('reset');
    token = (await sim.login('admin@demo.quillmere.test')).token;
    assert.equal((await read()).body.y, 6);
  });

  test('malformed schemas are refused and change nothing', async () => {
    const before = (await read()).body;
    for (const [raw, err] of [
      ['{not json', /valid JSON/],
      [JSON.stringify({ input: {}, y: 1 }), /list of fields/],
      [JSON.stringify({ input: [{ l: 'no key' }], y: 1 }), /no key n/],
      [JSON.stringify({ input: [{ n: 'a' }, { n: 'a' }], y: 1 }), /used twice/],
      [JSON.stringify({ input: [{ n: 'a', top: '10' }], y: 1 }), /top must be a number/],
      [JSON.stringify({ input: [{ n: 'a', o: [{ v: 1 }] }], y: 1 }), /list of options/],
      [JSON.stringify({ input: [{ n: 'a' }], y: -1 }), /y must be/],
      [JSON.stringify({ input: [{ n: 'a' }], y: 1, mini: [3] }), /indexes/],
    ]) {
      const { status, body } = await save(null, { raw });
      assert.equal(status, 400, raw);
      assert.match(body.err, err);
    }
    assert.deepEqual((await read()).body, before);
  });

  test('the save takes only multipart and a signed-in user', async () => {
    const json = await sim.json('/proc2/contacts?a=cfs', {
      method: 'POST',
      headers: { 'x-session-token': token, 'content-type': 'application/json' },
      body: JSON.stringify({ json: '{}' }),
    });
    assert.equal(json.status, 415);
    const form = new FormData();
    form.append('json', JSON.stringify({ input: [], y: 0, mini: [] }));
    assert.equal((await sim.json('/proc2/contacts?a=cfs', { method: 'POST', body: form })).status, 401);
    assert.equal((await sim.json('/proc2/contacts?a=cfr')).status, 401);
  });

  test('the control refuses only the next save, with ok false and the asked HTTP status', async () => {
    const doc = { input: [{ n: 'f' }], y: 1, mini: [] };
    await sim.control('refuse-schema-save');
    assert.deepEqual(await save(doc).then((r) => [r.status, r.body.ok]), [200, false]);
    assert.notDeepEqual((await read()).body.input, doc.input);
    await sim.control('refuse-schema-save', { status: 503 });
    assert.deepEqual(await save(doc).then((r) => [r.status, r.body.ok]), [503, false]);
    assert.deepEqual(await save(doc).then((r) => [r.status, r.body.ok]), [200, true]);
    assert.equal((await sim.control('refuse-schema-save', { status: 42 })).status, 400);
  });

  test('the stage list is stored for the organisation and published in the global variables', async () => {
    const headers = { 'x-session-token': token, 'content-type': 'application/json' };
    const stages = [
      { id: 's1', value: 1, title: 'Inbound', order: 0 },
      { id: 's2', value: 2, title: 'Won', order: 1 },
    ];
    const ok = await sim.json('/proc2/usersettings?a=crm_stages', { method: 'POST', headers, body: JSON.stringify({ crm_stages: stages }) });
    assert.deepEqual(ok.body, { ok: true });
    const agent = (await sim.login('agent@demo.quillmere.test')).token;
    const record = await sim.json('/proc2/getvars', { headers: { 'x-session-token': agent } });
    assert.deepEqual(record.body.crmStages, stages);

    for (const bad of [[], [{ id: 'x1', value: 1, title: 'A' }], [{ id: 's1', value: '1', title: 'A' }], [{ id: 's1', value: 1, title: ' ' }]]) {
      const r = await sim.json('/proc2/usersettings?a=crm_stages', { method: 'POST', headers, body: JSON.stringify({ crm_stages: bad }) });
      assert.equal(r.status, 400, JSON.stringify(bad));
    }
    assert.deepEqual((await sim.json('/__sim/fields')).body.crmStages, stages);
  });
});
