'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
const WAV = Buffer.concat([Buffer.from('RIFF'), Buffer.alloc(4), Buffer.from('WAVEfmt '), Buffer.alloc(16)]);

describe('attachments and voice notes', () => {
  let sim;
  let admin;
  let convo;
  before(async () => {
    sim = await startSim();
    admin = await sim.login(ADMIN);
    convo = [...sim.sim.state.conversations.values()].find((r) => r.c === 'tw').id;
  });
  after(() => sim.close());
  beforeEach(() => sim.control('attachments', {}));

  const auth = () => ({ 'x-session-token': admin.token });
  function uploadForm({ bytes = PNG, type = 'image/png', name = 'photo.png', fields = {} } = {}) {
    const form = new FormData();
    form.set('file', new Blob([bytes], { type }), name);
    const all = { filetype: type, convoid: convo, tempmessageid: 'tmp-abc', ...fields };
    for (const [k, v] of Object.entries(all)) if (v !== null) form.set(k, v);
    return form;
  }
  const upload = (form, name = 'photo.png', headers = {}) =>
    sim.json('/upload-convo/', { method: 'POST', headers: { ...auth(), X_FILENAME: encodeURIComponent(name), ...headers }, body: form });

  test('stores an upload under its decoded name and serves it back with its type', async () => {
    const name = 'Фото 😀 100%.png';
    const { status, body } = await upload(uploadForm({ name: 'x.png' }), name);
    assert.equal(status, 200);
    assert.equal(body.ok, true);
    assert.equal(body.meta_type, 'image');
    assert.equal(decodeURIComponent(body.b), name);
    assert.match(body.me, /^\/clientfiles\/uploads\//);
    const served = await sim.fetch(body.me);
    assert.equal(served.status, 200);
    assert.equal(served.headers.get('content-type'), 'image/png');
    assert.equal(served.headers.get('x-content-type-options'), 'nosniff');
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), PNG);
    assert.equal((await sim.fetch('/clientfiles/uploads/nope/x.png')).status, 404);
  });

  test('a voice note is stored as an audio note', async () => {
    const { body } = await upload(uploadForm({ bytes: WAV, type: 'audio/wav', name: 'voice-note-1.wav', fields: { is_voice_note: '1' } }), 'voice-note-1.wav');
    assert.equal(body.meta_type, 'audio_note');
    const { body: listed } = await sim.json('/__sim/uploads');
    assert.equal(listed.uploads.find((u) => u.url === body.me).isVoiceNote, true);
  });

  test('refuses uploads that break the contract', async () => {
    const cases = [
      ['no file name header', () => sim.json('/upload-convo/', { method: 'POST', headers: auth(), body: uploadForm() }), 400],
      ['a stray % in the name header', () => upload(uploadForm(), 'x', { X_FILENAME: 'bad%zz.png' }), 400],
      ['no tempmessageid', () => upload(uploadForm({ fields: { tempmessageid: null } })), 400],
      ['no filetype', () => upload(uploadForm({ fields: { filetype: null } })), 400],
      ['an unknown conversation', () => upload(uploadForm({ fields: { convoid: 'nope' } })), 404],
      ['not signed in', () => sim.json('/upload-convo/', { method: 'POST', headers: { X_FILENAME: 'a.png' }, body: uploadForm() }), 401],
      [
        'a form-encoded body',
        () => sim.json('/upload-convo/', { method: 'POST', headers: { ...auth(), X_FILENAME: 'a', 'content-type': 'application/x-www-form-urlencoded' }, body: 'file=x' }),
        415,
      ],
    ];
    for (const [label, send, status] of cases) assert.equal((await send()).status, status, label);
  });

  test('a file above 25 MiB is answered 413', async () => {
    const big = Buffer.alloc(25 * 1024 * 1024 + 1);
    const { status } = await upload(uploadForm({ bytes: big, type: 'application/pdf', name: 'big.pdf' }), 'big.pdf');
    assert.equal(status, 413);
  });

  test('the control refuses the next uploads in the order asked, then uploads work again', async () => {
    await sim.control('attachments', { refuseNext: 'too-large' });
    await sim.control('attachments', { refuseNext: 'no-ok' });
    await sim.control('attachments', { refuseNext: 'error' });
    assert.equal((await upload(uploadForm())).status, 413);
    const noOk = await upload(uploadForm());
    assert.equal(noOk.status, 200);
    assert.equal(noOk.body.ok, undefined);
    assert.equal((await upload(uploadForm())).status, 500);
    await sim.control('attachments', { refuseNext: 'drop' });
    await assert.rejects(upload(uploadForm()));
    assert.equal((await upload(uploadForm())).body.ok, true);
    assert.equal((await sim.control('attachments', { refuseNext: 'later' })).status, 400);
  });

  test('transcribes only real audio', async () => {
    const transcribe = (bytes, name) => {
      const form = new FormData();
      form.set('file', new Blob([bytes]), name);
      return sim.json('/proc/transcribe', { method: 'POST', headers: auth(), body: form });
    };
    const webm = Buffer.from('1a45dfa3000000000000000000000000', 'hex');
    for (const [label, bytes] of [['wav', WAV], ['webm', webm], ['ogg', Buffer.from('OggS\0\x02\0\0\0\0\0\0\0\0')], ['mp4', Buffer.from('\0\0\0\x18ftypM4A \0\0\0\0')]]) {
      const { body } = await transcribe(bytes, 'voice-note.webm');
      assert.equal(body.ok, true, label);
      assert.ok(body.transcript.length > 0, label);
      assert.equal(body.lang, 'en');
    }
    const { body } = await transcribe(Buffer.from('MZ\x90\0 this is not audio'), 'voice-note.webm');
    assert.equal(body.ok, false);
    assert.equal(body.error, 'Not an audio recording');
  });

  test('sendexternal keeps the media fields of an uploaded file', async () => {
    const { body: up } = await upload(uploadForm());
    const form = new URLSearchParams({ id: 'tmp-media1', c: convo, b: '', channel: 'tw', me: up.me, h: JSON.stringify(up.h), meta_type: up.meta_type, is_voice_note: '1' });
    const { body } = await sim.json('/proc/sendexternal', {
      method: 'POST',
      headers: { ...auth(), 'content-type': 'application/x-www-form-urlencoded;charset=UTF-8' },
      body: form.toString(),
    });
    assert.equal(body.ok, true);
    const stored = sim.sim.state.messages.get(convo).find((m) => m.id === body.mId);
    assert.equal(stored.me, up.me);
    assert.equal(stored.meta_type, 'image');
    assert.deepEqual(stored.h, up.h);
    assert.equal(stored.is_voice_note, '1');
  });
});
