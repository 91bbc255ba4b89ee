'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const AGENT = 'agent@demo.quillmere.test';
const CAMILA_CHAT = '68d65480a551c0000000c501';
const CAMILA = '68a43b80a551c0000000e501';

describe('identity lookups and payment requests', () => {
  let sim;
  let agent;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    agent = await sim.login(AGENT);
  });
  after(() => sim.close());

  const auth = () => ({ 'x-session-token': agent.token });
  const get = (path) => sim.json(path, { headers: auth() });
  const create = (body) =>
    sim.json('/proc/integrations?a=create_payment_request', { method: 'POST', headers: { ...auth(), 'content-type': 'application/json' }, body: JSON.stringify(body) });

  test('the deep lookup answers for a demo phone, by phone or by contact id, and nothing for others', async () => {
    const byPhone = (await get('/proc2/contacts?a=deeplookup&p=4155554101')).body;
    assert.equal(byPhone.deep.owners[0].firstname, 'Camila');
    assert.deepEqual((await get(`/proc2/contacts?a=deeplookup&i=${CAMILA}`)).body, byPhone);
    assert.deepEqual((await get('/proc2/contacts?a=deeplookup&p=14155550000')).body, { ok: true });
    assert.equal((await sim.json('/proc2/contacts?a=deeplookup&p=14155554101')).status, 401);
  });

  test('the two IP sources: one knows an address the other does not, and a refused address fails in both', async () => {
    assert.equal((await get('/proc2/contacts?a=ip&ip=203.0.113.10')).body.city, 'Austin');
    assert.deepEqual((await get('/proc2/contacts?a=ip&ip=198.51.100.7')).body, { ok: true });
    assert.equal((await get('/proc/super?a=ip&ip=198.51.100.7')).body.countryCode, 'GB');
    for (const path of ['/proc2/contacts?a=ip&ip=192.0.2.66', '/proc/super?a=ip&ip=192.0.2.66']) {
      assert.deepEqual((await get(path)).body, { status: 'fail', message: 'reserved range', query: '192.0.2.66' });
    }
  });

  test('the integration can be switched off under /__sim/', async () => {
    assert.equal((await get('/proc/integrations?a=get')).body.integrations.stripe.connected, true);
    await sim.control('integrations', { connected: false, currency: 'EUR' });
    assert.deepEqual((await get('/proc/integrations?a=get')).body.integrations.stripe, { connected: false, currency: 'EUR', auto_update_stage: 's5' });
  });

  test('a booked slot moves the conversation\'s lead to the stage posted', async () => {
    const post = (form) => sim.json('/proc/contacts?a=update_stage', { method: 'POST', headers: auth(), body: new URLSearchParams(form) });
    assert.deepEqual((await post({ id: CAMILA_CHAT, stage: 'demo_scheduled', stage_name: 'Demo Scheduled' })).body, { ok: true });
    const row = (await sim.json(`/__sim/conversation?id=${CAMILA_CHAT}`)).body.conversation;
    assert.equal(row.stage, 'demo_scheduled');
    assert.equal(row.stage_name, 'Demo Scheduled');
    assert.equal((await post({ id: 'nope', stage: 'x' })).status, 404);
  });

  test('a created payment has an id and short link; the payment frame joins the thread once and can be paid', { timeout: 20_000 }, async () => {
    assert.deepEqual((await create({ amount: 0, description: 'x', chat_id: CAMILA_CHAT })).body, { ok: false, err: 'Amount must be a number above 0' });
    assert.equal((await create({ amount: '50', description: 'x', chat_id: CAMILA_CHAT })).body.ok, false);
    const { body } = await create({ amount: 50, currency: 'USD', description: 'Deposit', chat_id: CAMILA_CHAT, channel: 'tw' });
    assert.equal(body.ok, true);
    assert.match(body.payment.id, /^pay_[0-9a-f]{12}$/);
    assert.match(body.payment.shortlink, /^http:\/\/127\.0\.0\.1:\d+\/p\/[0-9a-f]{12}$/);

    const s = await sim.socket(agent.token);
    const frame = { r: 'msg', cid: CAMILA_CHAT, ty: 'payment', payment: { ...body.payment, amount: 1 }, b: 'Pay here', c: 'tw' };
    s.send(frame);
    s.send(frame);
    // An unknown payment is dropped, not stored.
    s.send({ ...frame, payment: { id: 'pay_forged' } });
    const stored = async () => (await sim.json(`/__sim/conversation?id=${CAMILA_CHAT}`)).body.messages.filter((m) => m.ty === 'payment');
    // Each frame is handled as it is logged: once all three are in the log, all were handled.
    const logged = async () => (await sim.json('/__sim/frames')).body.frames.filter((e) => e.frame.r === 'msg').length;
    while ((await logged()) < 3) await new Promise((r) => setImmediate(r));
    const list = await stored();
    assert.equal(list.length, 1);
    assert.equal(list[0].id, body.payment.id);
    assert.equal(list[0].b, 'Pay here');
    // The amount is the platform's, not what the frame claimed.
    assert.equal(list[0].payment.amount, 50);

    const paid = await sim.json('/proc/integrations?a=simulate_payment', { method: 'POST', headers: { ...auth(), 'content-type': 'application/json' }, body: JSON.stringify({ id: body.payment.id }) });
    assert.equal(paid.body.status, 'paid');
    assert.equal((await stored())[0].payment.status, 'paid');
    s.close();
  });
});
