'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';
const MAIN = '6769250059c17686b0eff5a7';

describe('voice agent routes', () => {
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
  const post = (action, body, token = admin.token) =>
    sim.json(`/proc/chan?a=${action}`, { method: 'POST', headers: { 'x-session-token': token, 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const config = (extra = {}) => ({ id: '', name: 'Front desk', role: 'sales', instructions: 'Help', model: 'va-fast', welcome_msg: 'Hi', voice: 'Eve', speed: 1.1, inbox_id: MAIN, tools: ['end_call'], phone: '', phone_provider: '', ...extra });

  test('five templates, and copilot and improver answers that follow their input', async () => {
    const { body } = await get('/proc/chan?a=vatemplates');
    assert.deepEqual(body.templates.map((t) => t.id), ['support', 'sales', 'scheduler', 'assistant', 'qualification']);
    assert.ok(body.templates.every((t) => t.name && t.instructions && t.welcome_msg && t.voice && Array.isArray(t.tools)));
    const a = (await post('vagenerate', { role: 'sales', prompt: 'I want to build a Appointment Scheduler agent.', history: [] })).body;
    const b = (await post('vagenerate', { role: 'sales', prompt: 'I want to build a Appointment Scheduler agent.', history: [] })).body;
    assert.deepEqual(a, b);
    assert.equal(a.data.agent_name, 'Appointment Scheduler');
    assert.deepEqual(a.data.suggested_tools, ['end_call', 'check_calendar', 'book_appointment']);
    assert.equal((await post('vagenerate', { role: 'support', prompt: 'Dental clinic front desk' })).body.data.agent_name, 'Customer Support');
    assert.equal((await post('vagenerate', { role: 'x', prompt: 'y', history: 'no' })).status, 400);
    const improved = (await post('vaimprove', { instructions: '- greet\n- ask name', role: 'support' })).body;
    assert.equal(improved.instructions, '# Role\nYou are a support voice agent.\n# Steps\n1. greet\n2. ask name');
    assert.equal((await post('vaimprove', { instructions: ' ' })).body.ok, false);
  });

  test('a save creates the agent, links an organisation number so the SMS row finds it, and updates in place', async () => {
    const first = (await post('vasave', config())).body;
    assert.equal(first.ok, true);
    assert.match(first.agent_id, /^agent_/);
    assert.equal(first.channel.voice_model, 'va-fast');
    const linked = (await post('vasave', config({ id: first.id, phone: '14155550100', phone_provider: 'tw', tools: ['end_call', 'take_message'] }))).body;
    assert.equal(linked.id, first.id);
    const chans = (await get('/proc2/chan?a=r')).body.c;
    const va = chans.filter((c) => c.c === 'va');
    assert.equal(va.length, 1);
    assert.deepEqual(va[0].voice_linked_numbers, [{ phone: '14155550100', provider: 'tw' }]);
    assert.deepEqual(va[0].voice_tools, ['end_call', 'take_message']);
    assert.equal(va[0].voice_agent_id, first.agent_id);
    assert.equal((await post('vasave', config({ id: 'nope' }))).body.ok, false);
  });

  test('refuses bad configurations and keeps carrier secrets out of its answers', async () => {
    for (const bad of [
      config({ name: ' ' }),
      config({ tools: 'end_call' }),
      config({ inbox_id: 'x' }),
      config({ phone: '16505550123', phone_provider: 'tw' }),
      config({ phone: '16505550123', phone_provider: 'sip', sip_trunk: { uri: 'http://x' } }),
      config({ phone: '16505550123', phone_provider: 'custom', carrier_account: { account_sid: 'AC1' } }),
    ]) {
      assert.equal((await post('vasave', bad)).body.ok, false, JSON.stringify(bad));
    }
    const { body } = await post('vasave', config({ phone: '16505550123', phone_provider: 'custom', carrier_account: { account_sid: 'AC1', auth_token: 'tok-secret-1234', allow_sms: true } }));
    assert.equal(body.ok, true);
    const everything = JSON.stringify(body) + JSON.stringify((await get('/proc2/chan?a=r')).body);
    assert.ok(!everything.includes('tok-secret-1234'));
    await sim.control('voice-agent/refuse-next-save', { refuse: 'Provider down' });
    assert.deepEqual((await post('vasave', config())).body, { ok: false, err: 'Provider down' });
    assert.equal((await post('vasave', config(), (await sim.login(AGENT)).token)).status, 403);
  });

  test('the call log: seeded calls of the demo agent, and a new call reaching a saved agent', async () => {
    const seeded = (await get('/proc/chan?a=vacalls&agent_id=agent_demo_frontdesk')).body.calls;
    assert.deepEqual(seeded.map((c) => c.call_id), ['va-call-1001', 'va-call-1002']);
    assert.ok(seeded[0].recording_url);
    assert.deepEqual((await get('/proc/chan?a=vacalls&agent_id=')).body.calls, []);
    const { agent_id: agentId } = (await post('vasave', config())).body;
    const { call } = (await sim.control('voice-agent/call', { agent_id: agentId })).body;
    const mine = (await get(`/proc/chan?a=vacalls&agent_id=${agentId}`)).body.calls;
    assert.deepEqual(mine.map((c) => c.call_id), [call.call_id]);
    assert.equal((await get(`/proc/chan?a=vacalldetail&call_id=va-call-1001`)).body.ok, true);
  });
});
