'use strict';
// The assistant endpoints: answers per action, streamed lines, and the switches tests use.
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('assistant endpoints', () => {
  let sim;
  let token;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());
  beforeEach(async () => {
    await sim.control('reset');
    token = (await sim.login()).token;
    await sim.control('assistant', { chunkDelayMs: 0 });
  });

  const post = (path, body, accept = 'application/json') =>
    sim.fetch(path, { method: 'POST', headers: { 'content-type': 'application/json', accept, 'x-session-token': token }, body: JSON.stringify(body) });
  const ask = async (body) => (await post('/proc2/ai', body)).json();
  const dataLines = (text) => text.split('\n').filter((l) => l.startsWith('data: '));

  test('answers each action from its input, deterministically', async () => {
    const cases = [
      [{ action: 'suggest_reply_options', prompt: 'Customer message: "When are you open?". Customer name: "Ana Ruiz". Channel: sms. Tone requested: friendly', custom_payload: { tone: 'friendly', count: 2 } },
        (r) => r.replies.length === 2 && r.replies.every((x) => x.label && x.text.startsWith('Hi Ana'))],
      [{ action: 'chat_polish', prompt: 'i can  come tomorrow', custom_payload: { tone: 'grammar' } }, (r) => r.polished === 'I can come tomorrow.'],
      [{ action: 'chat_compress_sms', prompt: 'word '.repeat(80) }, (r) => r.compressed.length <= 160],
      [{ action: 'ask', temperature: 0.3, prompt: 'Write a short SMS for Day 5.\nThe text must begin with "Hi Ann, Tom Lee from Acme...", stay under 160 characters, and end with a question.' },
        (r) => r.startsWith('Hi Ann, Tom Lee from Acme') && r.length < 160 && r.endsWith('?')],
      [{ action: 'ask', prompt: 'What is open?' }, (r) => r.startsWith('You asked: "What is open?"')],
      [{ action: 'chat_objection', objection_type: 'competitor' }, (r) => /comparison/.test(r.reply)],
      [{ action: 'translate_message', prompt: 'hola gracias', source_lang: 'es', target_lang: 'en' }, (r) => r.translated_text === 'Hello thank you'],
      [{ action: 'chat_translate', prompt: 'Thank you', target_lang: 'Spanish' }, (r) => r.translated === 'Gracias' && r.provider === 'quillmere_ai'],
      [{ action: 'chat_detect_language', prompt: 'Hola, necesito una cita para mañana' }, (r) => r.lang === 'es'],
      [{ action: 'email_triage', prompt: 'URGENT: please verify your account password here', subject: 'Invoice' }, (r) => r.category === 'Billing' && r.urgency === 'High' && r.is_phishing_risk === true],
      [{ action: 'crm_extract_fields', chat_context: [{ sender: 'Customer', body: 'I am Dana Wright from Harbor Logistics, dana@harbor.test, (415) 555-0134' }] },
        (r) => r.first_name === 'Dana' && r.last_name === 'Wright' && r.company === 'Harbor Logistics' && r.email === 'dana@harbor.test' && r.phone === '(415) 555-0134'],
      [{ action: 'crm_normalize_contact', contact_context: { fn: 'jo', ln: 'BLOGGS', p: '4155550101', e: 'Jo@X.io', c: 'san jose', s: 'ca' } },
        (r) => JSON.stringify(r.normalized) === JSON.stringify({ fn: 'Jo', ln: 'Bloggs', e: 'jo@x.io', p: '+14155550101', c: 'San Jose', s: 'CA' })],
      [{ action: 'campaign_drip_sequence', goal: 'Welcome', custom_payload: { total_steps: 3 } }, (r) => r.steps.length === 3 && r.steps[1].delay_unit === 'days'],
    ];
    for (const [body, check] of cases) {
      const a = await ask(body);
      assert.equal(a.ok, true, body.action);
      assert.ok(check(a.result), `${body.action}: ${JSON.stringify(a.result)}`);
      assert.deepEqual(await ask(body), a, `${body.action} answers the same twice`);
    }
  });

  test('a new conversation has no language until detection names it, which the conversation keeps', async () => {
    const { conversation } = (await sim.control('inbound', { channel: 'tw', handle: '+14155550190', text: 'hola gracias' })).body;
    assert.equal(conversation.lang, undefined);
    const a = await ask({ action: 'chat_detect_language', prompt: 'hola gracias', chat_id: conversation.id, message_id: 'm1' });
    assert.equal(a.result.lang, 'es');
    const list = await (await sim.fetch('/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=1', { headers: { 'x-session-token': token } })).json();
    assert.equal(list.result.find((r) => r.id === conversation.id).lang, 'es');
    assert.equal((await ask({ action: 'chat_detect_language', prompt: 'hola', chat_id: 'no-such-chat' })).ok, true);
  });

  test('refuses an unknown action and an anonymous caller with ok false', async () => {
    const res = await post('/proc2/ai', { action: 'make_coffee' });
    assert.equal(res.status, 400);
    assert.deepEqual(await res.json(), { ok: false, error: 'Unknown assistant action: make_coffee' });
    const anon = await sim.fetch('/proc2/ai', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' });
    assert.equal(anon.status, 401);
  });

  test('streams "data:" lines that join to the answer; the panel ends with done and the reply', async () => {
    const res = await post('/proc2/ai', { action: 'chat_polish', prompt: 'see you 🙂 tomorrow', stream: true }, 'text/event-stream');
    assert.match(res.headers.get('content-type'), /text\/event-stream/);
    const lines = dataLines(await res.text()).map((l) => JSON.parse(l.slice(6)));
    assert.ok(lines.length > 1);
    assert.equal(lines.map((l) => l.delta).join(''), 'See you 🙂 tomorrow.');

    const panel = await post('/proc2/chat-ai', { action: 'polish', prompt: 'Keep SMS under 160 characters. "i will call you"', chat_context: [] }, 'text/event-stream');
    const events = dataLines(await panel.text()).map((l) => JSON.parse(l.slice(6)));
    const last = events.pop();
    assert.equal(last.done, true);
    assert.equal(events.map((e) => e.chunk).join(''), last.reply);
    assert.equal((last.reply.match(/<reply>/g) || []).length, 2);
  });

  test('the next call fails as told, then calls succeed again', async () => {
    for (const [fail, status, answer] of [
      ['500', 500, { ok: false, error: 'The assistant is unavailable right now' }],
      ['ok-false', 200, { ok: false, error: 'The assistant could not answer this request' }],
      ['code-1', 200, { ok: false, code: 1 }],
    ]) {
      await sim.control('assistant', { fail });
      const res = await post('/proc2/ai', { action: 'ask', prompt: 'x' });
      assert.equal(res.status, status);
      assert.deepEqual(await res.json(), answer);
      assert.equal((await ask({ action: 'ask', prompt: 'x' })).ok, true);
    }
    assert.equal((await sim.control('assistant', { fail: 'teapot' })).status, 400);
  });

  test('split and malformed streams still carry every byte of the answer', async () => {
    await sim.control('assistant', { split: true, malformed: true });
    const res = await post('/proc2/chat-ai', { action: 'ask', prompt: 'café ☕ hours?' }, 'text/event-stream');
    const text = await res.text();
    const lines = dataLines(text);
    assert.throws(() => JSON.parse(lines[0].slice(6)));
    const events = lines.slice(1).map((l) => JSON.parse(l.slice(6)));
    assert.match(events.pop().reply, /café ☕ hours\?/);
  });

  test('a hung stream stays open until the caller leaves, and the simulator notes it', async () => {
    await sim.control('assistant', { hang: true });
    const ctl = new AbortController();
    const res = await sim.fetch('/proc2/ai', { method: 'POST', signal: ctl.signal, headers: { 'content-type': 'application/json', accept: 'text/event-stream', 'x-session-token': token }, body: JSON.stringify({ action: 'ask', prompt: 'hello there' }) });
    const reader = res.body.getReader();
    const first = await reader.read();
    assert.match(Buffer.from(first.value).toString(), /^data: /);
    ctl.abort();
    await assert.rejects(reader.read());
    // The server hears the close a moment later: wait for it, not for a time.
    for (let i = 0; i < 1000 && (await sim.json('/__sim/assistant')).body.aborted === 0; i++) await new Promise((r) => setTimeout(r, 10));
    assert.equal((await sim.json('/__sim/assistant')).body.aborted, 1);
  });
});
