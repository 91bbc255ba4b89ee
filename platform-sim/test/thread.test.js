'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';

describe('thread content and controls', () => {
  let sim;
  let admin;
  before(async () => {
    sim = await startSim();
    admin = await sim.login(ADMIN);
  });
  after(() => sim.close());
  const get = (path, token = admin.token) => sim.json(path, { headers: { 'x-session-token': token } });
  const post = (path, body, token = admin.token) =>
    sim.json(path, { method: 'POST', headers: { 'x-session-token': token, 'content-type': 'application/json' }, body: JSON.stringify(body) });
  const rowOf = (channel) => [...sim.sim.state.conversations.values()].find((r) => r.c === channel);

  test('serves the media samples with their types; a PDF and a WAV that readers accept', async () => {
    for (const [name, type] of [['voice-note.wav', 'audio/wav'], ['jacket.svg', 'image/svg+xml'], ['catalogue-2025.pdf', 'application/pdf']]) {
      const res = await sim.fetch(`/clientfiles/media/${name}`);
      assert.equal(res.status, 200, name);
      assert.equal(res.headers.get('content-type'), type);
      const body = Buffer.from(await res.arrayBuffer());
      if (name.endsWith('.wav')) {
        assert.equal(body.toString('latin1', 0, 4), 'RIFF');
        assert.equal(body.readUInt32LE(4), body.length - 8);
      }
      if (name.endsWith('.pdf')) {
        const text = body.toString('latin1');
        const xref = Number(text.match(/startxref\n(\d+)/)[1]);
        assert.equal(text.slice(xref, xref + 4), 'xref');
      }
    }
    assert.equal((await sim.fetch('/clientfiles/media/nope.png')).status, 404);
  });

  test('demo threads carry rich messages without changing their rows', async () => {
    const sms = rowOf('tw');
    const list = (await get(`/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${sms.id}`)).body.result;
    assert.ok(list.some((m) => m.meta_type === 'audio_note' && m.tr));
    assert.ok(list.every((m, k) => k === 0 || list[k - 1].d <= m.d), 'oldest first');
    assert.equal(list.at(-1).b, sms.b, 'the newest message is still the row preview');
    assert.ok(sim.sim.state.messages.get(rowOf('wa').id).some((m) => m.ty === 'payment'));
    assert.ok(rowOf('fb').post_context);
    await sim.control('reset');
    admin = await sim.login(ADMIN);
    assert.ok(sim.sim.state.messages.get(rowOf('wa').id).some((m) => m.ty === 'payment'), 'a reset brings them back');
  });

  test('a streamed reply goes out as chunks with one id and growing seq, then is stored whole', async () => {
    const row = rowOf('w');
    const watcher = await sim.socket(admin.token);
    const { body } = await sim.control('stream', { conversation: row.id, chunks: ['Hel', 'lo ', 'there'], interval: 20 });
    assert.equal(body.chunks, 3);
    await watcher.next((f) => f.i === body.id && f.seq === 3);
    const chunks = watcher.frames.filter((f) => f.i === body.id);
    assert.deepEqual(chunks.map((f) => [f.b, f.seq, f.c, f.s]), [['Hel', 1, row.id, 'bot'], ['lo ', 2, row.id, 'bot'], ['there', 3, row.id, 'bot']]);
    assert.equal(sim.sim.state.messages.get(row.id).at(-1).b, 'Hello there');
    watcher.close();
  });

  test('a message of any shape can be added; a transcript reaches the viewers and the stored message', async () => {
    const row = rowOf('tw');
    const watcher = await sim.socket(admin.token);
    const added = (await sim.control('thread-message', { conversation: row.id, message: { b: 'Audio Note', me: '/clientfiles/media/voice-note.wav', meta_type: 'audio_note', tr_status: 'transcribing' } })).body;
    assert.equal(added.message.f, '0');
    const frame = await watcher.next((f) => f.i === added.message.id);
    assert.deepEqual([frame.c, frame.meta_type, frame.tr_status], [row.id, 'audio_note', 'transcribing']);
    await sim.control('transcript', { conversation: row.id, message: added.message.id, tr: 'call me', tr_lang: 'en' });
    const tr = await watcher.next((f) => f.type === 'msg_transcript');
    assert.deepEqual([tr.c, tr.i, tr.tr, tr.tr_status], [row.id, added.message.id, 'call me', 'done']);
    assert.equal(sim.sim.state.messages.get(row.id).at(-1).tr, 'call me');
    const fromUser = (await sim.control('thread-message', { conversation: row.id, from: AGENT, message: { b: 'hi' } })).body.message;
    assert.equal(fromUser.s, (await sim.login(AGENT)).uid);
    assert.equal((await sim.control('thread-message', { conversation: 'nope', message: { b: 'x' } })).status, 404);
    watcher.close();
  });

  test('sets the post a conversation answers, and refuses what is not one', async () => {
    const row = rowOf('tw');
    const context = { post_url: 'https://social.example/p/1', author_name: 'Ada', comment_text: 'Green?' };
    assert.deepEqual((await sim.control('post-context', { conversation: row.id, post_context: context })).body.post_context, context);
    assert.deepEqual(rowOf('tw').post_context, context);
    assert.equal((await sim.control('post-context', { conversation: row.id, post_context: 'x' })).status, 400);
    assert.equal((await sim.control('post-context', { conversation: 'nope', post_context: {} })).status, 404);
  });

  test('seeds a long thread, oldest first, that pages like any other', async () => {
    const { body } = await sim.control('seed-thread', { count: 5000 });
    assert.equal(body.messages, 5000);
    const page1 = (await get(`/proc2/chat?a=rms&lf=50&l=100&p=1&h_id=${body.conversation}`)).body.result;
    assert.equal(page1.length, 50);
    const all = sim.sim.state.messages.get(body.conversation);
    assert.ok(all.every((m, k) => k === 0 || all[k - 1].d <= m.d));
    assert.equal((await sim.control('seed-thread', { count: 0 })).status, 400);
  });

  test('voice-agent call details, and unknown calls', async () => {
    const found = (await get('/proc/chan?a=vacalldetail&call_id=va-call-1001&va_chan=x')).body;
    assert.equal(found.ok, true);
    assert.ok(found.call.transcript.length > 0 && found.call.summary);
    assert.deepEqual((await get('/proc/chan?a=vacalldetail&call_id=zzz')).body, { ok: false, err: 'Call not found' });
  });

  test('marks a payment request paid', async () => {
    const paid = (await post('/proc/integrations?a=simulate_payment', { id: 'pay_demo_1001', method: 'apple_pay' })).body;
    assert.equal(paid.ok, true);
    const m = sim.sim.state.messages.get(rowOf('wa').id).find((x) => x.payment);
    assert.equal(m.payment.status, 'paid');
    assert.equal((await post('/proc/integrations?a=simulate_payment', { id: 'pay_nope' })).body.ok, false);
  });
});
