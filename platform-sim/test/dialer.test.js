'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('dialer endpoints', () => {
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
  const headers = () => ({ 'x-session-token': token, Authorization: 'Bearer ' + token, Accept: 'application/json' });
  const get = (p) => sim.json(p, { headers: headers() });
  const post = (p, body) => sim.json(p, { method: 'POST', headers: { ...headers(), ...(body ? { 'content-type': 'application/json' } : {}) }, body: body ? JSON.stringify(body) : undefined });

  test('a token per line and carrier; every request counted; refusals as asked', async () => {
    const cases = [
      ['', { provider: 'telnyx', caller_id: '+15550100100' }],
      ['?provider=twilio', { provider: 'twilio', caller_id: '+15550100200' }],
      ['?number=%2B15550100100&provider=telnyx&s=org1', { provider: 'telnyx', caller_id: '+15550100100' }],
    ];
    for (const [query, want] of cases) {
      const { status, body } = await get('/proc2/voice/webrtc-token' + query);
      assert.equal(status, 200, query);
      assert.equal(body.ok, true);
      assert.match(body.token, /^sim-voice-[0-9a-f]{32}$/);
      assert.deepEqual({ provider: body.provider, caller_id: body.caller_id }, want, query);
      assert.equal(body.lines.length, 2);
    }
    assert.equal((await get('/proc2/voice/webrtc-token?number=%2B19999999999')).status, 404);
    assert.equal((await get('/proc2/voice/webrtc-token?provider=skype')).status, 400);

    await sim.control('voice-token', { count: 1, mode: 'refuse' });
    const refused = await get('/proc2/voice/webrtc-token');
    assert.deepEqual([refused.status, refused.body.ok, refused.body.token], [200, false, undefined]);
    await sim.control('voice-token', { count: 1, mode: 'http' });
    assert.equal((await get('/proc2/voice/webrtc-token')).status, 503);
    assert.equal((await get('/proc2/voice/webrtc-token')).body.ok, true);

    const { body } = await sim.json('/__sim/voice');
    assert.deepEqual(body.tokenRequests, { telnyx: 5, twilio: 1 });
    assert.equal(body.tokenLog[2].s, 'org1');
    assert.equal(body.tokenLog[2].bearer, true);
  });

  test('tokens need a signed-in user', async () => {
    assert.equal((await sim.json('/proc2/voice/webrtc-token')).status, 401);
  });

  test('the end report is checked and recorded', async () => {
    const ok = '/api/voiceagent?a=client_call_end&caller_id=%2B15550100100&destination=%2B15551234567&duration=65&carrier=telnyx';
    assert.equal((await post(ok)).status, 200);
    for (const bad of [
      '/api/voiceagent?a=client_call_end&destination=%2B1555&duration=3&carrier=telnyx',
      '/api/voiceagent?a=client_call_end&caller_id=1&destination=2&duration=1.5&carrier=telnyx',
      '/api/voiceagent?a=client_call_end&caller_id=1&destination=2&duration=1&carrier=skype',
    ]) {
      assert.equal((await post(bad)).status, 400, bad);
    }
    const { body } = await sim.json('/__sim/voice');
    assert.deepEqual(body.callEnds, [{ caller_id: '+15550100100', destination: '+15551234567', duration: 65, carrier: 'telnyx' }]);
  });

  test('journal notes are added to a contact or conversation and can fail on request', async () => {
    const contactId = 'a'.repeat(24);
    const added = await post('/proc/notes', { action: 'add', contact_id: contactId, chat_id: '', content: '### note' });
    assert.equal(added.body.ok, true);
    assert.equal(added.body.note.content, '### note');
    assert.equal((await post('/proc/notes', { action: 'add', contact_id: contactId, content: '' })).status, 400);
    assert.equal((await post('/proc/notes', { action: 'add', content: 'x' })).status, 400);

    await sim.control('fail-contact-writes', { count: 1, mode: 'refuse' });
    const refused = await post('/proc/notes', { action: 'add', contact_id: contactId, content: 'second' });
    assert.equal(refused.body.ok, false);

    const { body } = await sim.json('/__sim/journal-notes?contact=' + contactId);
    assert.deepEqual(body.notes.map((n) => n.content), ['### note']);
  });
});
