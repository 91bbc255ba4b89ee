'use strict';
// Attachments and voice notes: the upload of a conversation's file (stored in
// memory and served back under "/clientfiles/uploads/"), and the transcription
// of a recorded voice note. A control switch refuses or slows the next upload
// the ways a real platform can.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { readBody } = require('../http');
const { canSee } = require('../access');

const MAX_FILE = 25 * 1024 * 1024;
// Room for the multipart framing and the small fields around the file.
const MAX_BODY = MAX_FILE + 64 * 1024;
const UPLOAD_PATH = '/clientfiles/uploads/';
const REFUSALS = ['too-large', 'error', 'no-ok', 'drop'];

// The upload state lives in the simulator's state, so a reset clears it.
function uploadsOf(sim) {
  sim.state.attachments ||= { files: new Map(), refuseNext: [], slowMs: 0 };
  return sim.state.attachments;
}

// What kind of media a stored file is, as the platform tells the client.
function metaTypeOf(type, isVoiceNote) {
  if (isVoiceNote || type.startsWith('audio/')) return 'audio_note';
  if (type.startsWith('image/')) return 'image';
  if (type.startsWith('video/')) return 'video';
  return 'document';
}

// The audio container a recording is in, from its first bytes; '' when it is none.
function audioSignature(bytes) {
  const ascii = (from, to) => bytes.toString('latin1', from, to);
  if (bytes.length < 12) return '';
  if (ascii(0, 4) === 'RIFF' && ascii(8, 12) === 'WAVE') return 'wav';
  if (ascii(0, 4) === 'OggS') return 'ogg';
  if (bytes[0] === 0x1a && bytes[1] === 0x45 && bytes[2] === 0xdf && bytes[3] === 0xa3) return 'webm';
  if (ascii(4, 8) === 'ftyp') return 'mp4';
  if (ascii(0, 3) === 'ID3' || (bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0)) return 'mp3';
  return '';
}

// The fields of a multipart body with its files' bytes (the shared body parser keeps only their sizes).
async function multipartOf(req, limit) {
  const raw = await readBody(req, limit);
  try {
    const form = await new Request('http://local/', { method: 'POST', headers: { 'content-type': req.headers['content-type'] }, body: raw }).formData();
    return form;
  } catch {
    throw httpError(400, 'malformed multipart body');
  }
}

const field = (form, name) => {
  const v = form.get(name);
  return typeof v === 'string' ? v : '';
};

// Reads and throws away a body that is too large to take, then answers 413
// (answering before the body is read would reach the browser as a broken connection).
function drainTooLarge(ctx) {
  return new Promise((resolve) => {
    ctx.req.on('data', () => undefined);
    ctx.req.on('end', () => resolve({ status: 413, json: { ok: false, err: 'File too large' } }));
    ctx.req.on('error', () => resolve(undefined));
  });
}

function register(router, sim) {
  router.add('POST', '/upload-convo/', 'multipart', async (ctx) => {
    const user = requireUser(ctx);
    const state = uploadsOf(sim);
    if (Number(ctx.req.headers['content-length'] || 0) > MAX_BODY) return drainTooLarge(ctx);
    const form = await multipartOf(ctx.req, MAX_BODY);
    const file = form.get('file');
    if (!file || typeof file === 'string') throw httpError(400, 'the upload needs a file part named file');
    for (const name of ['filetype', 'convoid', 'tempmessageid']) {
      if (form.get(name) === null) throw httpError(400, `the upload needs the field ${name}`);
    }
    const header = ctx.req.headers['x_filename'];
    if (typeof header !== 'string' || !header) throw httpError(400, 'the upload needs the X_FILENAME header');
    let name;
    try {
      name = decodeURIComponent(header);
    } catch {
      throw httpError(400, 'X_FILENAME is not a URL-encoded file name');
    }
    const row = sim.state.conversations.get(field(form, 'convoid'));
    if (!row) throw httpError(404, `no conversation ${field(form, 'convoid')}`);
    if (!canSee(sim.state, user, row)) throw httpError(403, 'Access denied');
    if (file.size > MAX_FILE) return { status: 413, json: { ok: false, err: 'File too large' } };

    const refusal = state.refuseNext.shift();
    if (state.slowMs > 0) await new Promise((resolve) => sim.later(state.slowMs, resolve));
    if (refusal === 'drop') {
      ctx.req.socket.destroy();
      return undefined;
    }
    if (refusal === 'too-large') return { status: 413, json: { ok: false, err: 'File too large' } };
    if (refusal === 'error') return { status: 500, json: { ok: false, err: 'upload storage failed' } };

    const bytes = Buffer.from(await file.arrayBuffer());
    const type = field(form, 'filetype') || file.type || 'application/octet-stream';
    const isVoiceNote = field(form, 'is_voice_note') === '1';
    const id = crypto.randomBytes(8).toString('hex');
    const url = `${UPLOAD_PATH}${id}/${encodeURIComponent(name)}`;
    state.files.set(url, { bytes, type, name, conversation: row.id, tempId: field(form, 'tempmessageid'), isVoiceNote, user: user.id });
    sim.log(`upload ${name} (${bytes.length} bytes, ${type}) for ${row.id}`);
    if (refusal === 'no-ok') return { stored: true };
    return { ok: true, me: url, meta_type: metaTypeOf(type, isVoiceNote), h: { name, size: bytes.length, type }, b: encodeURIComponent(name) };
  });

  // Stored uploads, served with their type; never run as a page of the platform's origin.
  router.add('GET', `${UPLOAD_PATH}*`, (ctx) => {
    const file = uploadsOf(sim).files.get(ctx.path);
    if (!file) return { status: 404, json: { ok: false, err: `no file ${ctx.path}` } };
    ctx.res.writeHead(200, {
      'Content-Type': file.type,
      'Content-Length': file.bytes.length,
      'X-Content-Type-Options': 'nosniff',
      'Content-Security-Policy': 'sandbox',
      'Cache-Control': 'max-age=3600',
    });
    ctx.res.end(file.bytes);
    return undefined;
  });

  // Transcribes a recording; only files whose bytes are an audio container are taken.
  router.add('POST', '/proc/transcribe', 'multipart', async (ctx) => {
    requireUser(ctx);
    const form = await multipartOf(ctx.req, MAX_BODY);
    const file = form.get('file');
    if (!file || typeof file === 'string') throw httpError(400, 'the request needs a file part named file');
    const bytes = Buffer.from(await file.arrayBuffer());
    const kind = audioSignature(bytes);
    if (!kind) return { ok: false, error: 'Not an audio recording' };
    return { ok: true, transcript: 'Hello, this is a voice note about my order. Please call me back.', lang: 'en', kind };
  });

  // { refuseNext: "too-large" | "error" | "no-ok" | "drop" } refuses the next
  // upload that way (several calls queue up); { slowMs } holds every upload's
  // answer that long; {} clears both.
  router.add('POST', '/__sim/attachments', async (ctx) => {
    const b = await ctx.body();
    const state = uploadsOf(sim);
    if (b.refuseNext !== undefined) {
      if (!REFUSALS.includes(b.refuseNext)) throw httpError(400, `refuseNext must be one of ${REFUSALS.join(', ')}`);
      state.refuseNext.push(b.refuseNext);
    }
    if (b.slowMs !== undefined) state.slowMs = Math.max(0, Number(b.slowMs) || 0);
    if (b.refuseNext === undefined && b.slowMs === undefined) Object.assign(state, { refuseNext: [], slowMs: 0 });
    return { ok: true, refuseNext: state.refuseNext, slowMs: state.slowMs };
  });

  // The stored uploads, for tests: [{ url, name, type, size, conversation, tempId, isVoiceNote, head }].
  router.add('GET', '/__sim/uploads', () => ({
    ok: true,
    uploads: [...uploadsOf(sim).files.entries()].map(([url, f]) => ({
      url,
      name: f.name,
      type: f.type,
      size: f.bytes.length,
      conversation: f.conversation,
      tempId: f.tempId,
      isVoiceNote: f.isVoiceNote,
      head: f.bytes.subarray(0, 16).toString('hex'),
    })),
  }));
}

module.exports = { register, audioSignature };
