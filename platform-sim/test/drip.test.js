'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('drip sequences and the campaign audience', () => {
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

  const auth = () => ({ 'x-session-token': token });
  const read = () => sim.json('/proc/campaigns?a=drip_r', { headers: auth() });
  function write(rec) {
    const form = new FormData();
    form.append('data', typeof rec === 'string' ? rec : JSON.stringify(rec));
    return sim.json('/proc/campaigns?a=drip_w', { method: 'POST', headers: auth(), body: form });
  }
  // A stored sequence as the client sends it back: without the counters.
  const outgoing = ({ active_enrollments: _a, completed_enrollments: _c, ...rec }) => rec;

  test('two sequences are seeded, one with rules stored before every switch existed', async () => {
    const { status, body } = await read();
    assert.equal(status, 200);
    assert.deepEqual(body.data.map((d) => [d.n, d.status, d.steps.length]), [
      ['New Lead Welcome', 'active', 3],
      ['Wholesale Re-engagement', 'inactive', 2],
    ]);
    assert.ok(body.data.every((d) => d.ty === 'drip' && Number.isInteger(d.active_enrollments)));
    assert.equal(body.data[1].rules.stopOnReply, undefined);
    assert.equal((await sim.json('/proc/campaigns?a=drip_r')).status, 401);
  });

  test('a write stores the sequence, keeps the counters and announces a drip frame; a new one gets an id', async () => {
    const sock = await sim.socket(token);
    const [seq] = (await read()).body.data;
    const changed = { ...outgoing(seq), status: 'inactive' };
    assert.deepEqual((await write(changed)).body, { ok: true, id: seq.id });
    const frame = await sock.next((f) => f.ty === 'drip');
    assert.deepEqual([frame.a, frame.id], ['drip_w', seq.id]);
    const stored = (await read()).body.data.find((d) => d.id === seq.id);
    assert.equal(stored.status, 'inactive');
    assert.equal(stored.active_enrollments, seq.active_enrollments);

    const created = await write({ ...changed, id: '', n: 'Fresh' });
    assert.equal(created.body.ok, true);
    assert.match(created.body.id, /^[0-9a-f]{24}$/);
    assert.equal((await read()).body.data[0].n, 'Fresh');
    sock.close();
  });

  test('malformed sequences and sent-back counters are refused and change nothing', async () => {
    const [seq] = (await read()).body.data;
    const good = outgoing(seq);
    const step = good.steps[0];
    for (const [rec, err] of [
      ['{not json', /valid JSON/],
      [{ ...good, active_enrollments: 3 }, /counter/],
      [{ ...good, ty: 'single' }, /ty must be/],
      [{ ...good, n: ' ' }, /name/],
      [{ ...good, tags: [] }, /tag/],
      [{ ...good, ch: [''] }, /channel/],
      [{ ...good, status: 'paused' }, /status/],
      [{ ...good, steps: [] }, /steps/],
      [{ ...good, steps: [{ ...step, b: '' }] }, /step 1: b/],
      [{ ...good, steps: [{ ...step, delay_value: '2' }] }, /delay_value/],
      [{ ...good, steps: [{ ...step, delay_unit: 'weeks' }] }, /delay_unit/],
      [{ ...good, steps: [{ ...step, stz: 'Europe/Paris' }] }, /stz/],
      [{ ...good, extra: 1 }, /unknown key/],
    ]) {
      const { status, body } = await write(rec);
      assert.equal(status, 400, String(err));
      assert.match(body.err, err);
    }
    assert.deepEqual((await read()).body.data[0], seq);
  });

  test('the control refuses the next write once with its message; delete removes and announces', async () => {
    const [seq, other] = (await read()).body.data;
    await sim.control('drip/refuse-next-write', { err: 'Carrier registration pending' });
    assert.deepEqual((await write(outgoing(seq))).body, { ok: false, err: 'Carrier registration pending' });
    assert.equal((await write(outgoing(seq))).body.ok, true);

    const sock = await sim.socket(token);
    const get = (p) => sim.json(p, { headers: auth() });
    assert.deepEqual((await get(`/proc/campaigns?a=drip_d&id=${other.id}`)).body, { ok: true });
    assert.equal((await sock.next((f) => f.ty === 'drip')).a, 'drip_d');
    assert.equal((await get(`/proc/campaigns?a=drip_d&id=${other.id}`)).body.ok, false);
    assert.deepEqual((await read()).body.data.map((d) => d.id), [seq.id]);
    sock.close();
  });

  test('the contact form answer carries an audience across the zones, with explicit and unmapped zones', async () => {
    const { body } = await sim.json('/proc2/contacts?a=cfr&_t=1', { headers: auth() });
    assert.ok(Array.isArray(body.input));
    const codes = new Set(body.data.map((c) => String(c.p).replace(/\D/g, '').replace(/^1(?=\d{10}$)/, '').slice(0, 3)));
    for (const code of ['212', '312', '303', '415', '907', '808', '514']) assert.ok(codes.has(code), code);
    assert.ok(body.data.some((c) => c.tz === 'Europe/London'));
    assert.ok(body.data.some((c) => c.p === '555-0100'));
    assert.ok(body.data.every((c) => typeof c.id === 'string' && typeof c.n === 'string'));
  });

  test('campaign sender channels are listed', async () => {
    const { body } = await sim.json('/proc2/chan?a=ro', { headers: auth() });
    assert.ok(body.ch.some((c) => c.c === 'tw'));
  });
});
