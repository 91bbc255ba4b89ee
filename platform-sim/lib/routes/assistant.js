'use strict';
// The assistant endpoints: "/proc2/ai" (one answer as JSON, or streamed as
// "data: " lines when asked for text/event-stream) and "/proc2/chat-ai" (the
// assistant panel, always streamed, ending with a `done` line that carries
// the whole reply). Answers come from lib/assistant-answers.js.
//
// Control "/__sim/assistant" shapes the next answers for tests and demos:
//   { fail: "500" | "ok-false" | "code-1", times }   the next `times` calls (default 1) fail so
//   { chunkDelayMs }   wait this long between streamed chunks (a slow stream)
//   { split: true }    every line is written in two pieces, cut mid-line (and mid-character)
//   { malformed: true }  a "data:" line that is not JSON comes before the answer
//   { hang: true }     the stream sends its first piece and then never ends
// GET answers the switches and what the simulator saw (`aborted`: streams the caller closed).
// "/__sim/reset" clears everything.

const { httpError, requireUser } = require('../router');
const { AI_ACTIONS, CHAT_ACTIONS } = require('../assistant-answers');

const DEFAULT_CHUNK_DELAY_MS = 20;

function freshFaults() {
  return { fail: null, times: 0, chunkDelayMs: DEFAULT_CHUNK_DELAY_MS, split: false, malformed: false, hang: false, aborted: 0, calls: [] };
}

// Pieces of a text for streaming: words with their following blanks, so that joining them gives the text back.
function piecesOf(s) {
  return String(s).match(/\S+\s*|\s+/g) || [];
}

function wantsStream(ctx, body) {
  return /text\/event-stream/i.test(String(ctx.req.headers.accept || '')) || body.stream === true;
}

function register(router, sim) {
  sim.assistant = freshFaults();
  const reset = sim.reset;
  sim.reset = () => {
    reset();
    sim.assistant = freshFaults();
  };

  router.add('GET', '/__sim/assistant', () => ({ ok: true, ...sim.assistant }));
  router.add('POST', '/__sim/assistant', async (ctx) => {
    const b = await ctx.body();
    const a = sim.assistant;
    if ('fail' in b) {
      if (b.fail !== null && !['500', 'ok-false', 'code-1'].includes(String(b.fail))) throw httpError(400, 'fail must be "500", "ok-false", "code-1" or null');
      a.fail = b.fail === null ? null : String(b.fail);
      a.times = a.fail === null ? 0 : Number.isInteger(b.times) && b.times > 0 ? b.times : 1;
    }
    if ('chunkDelayMs' in b) a.chunkDelayMs = Math.max(0, Number(b.chunkDelayMs) || 0);
    for (const k of ['split', 'malformed', 'hang']) if (k in b) a[k] = b[k] === true;
    return { ok: true, ...a };
  });

  // The failure the next call was told to give, if any (used up by the call).
  function takeFailure() {
    const a = sim.assistant;
    if (!a.fail || a.times <= 0) return null;
    const kind = a.fail;
    a.times -= 1;
    if (a.times === 0) a.fail = null;
    if (kind === '500') return { status: 500, json: { ok: false, error: 'The assistant is unavailable right now' } };
    if (kind === 'code-1') return { status: 200, json: { ok: false, code: 1 } };
    return { status: 200, json: { ok: false, error: 'The assistant could not answer this request' } };
  }

  // Writes `lines` (objects) as "data: " lines, paced and shaped by the switches.
  function stream(ctx, lines) {
    const { res } = ctx;
    const a = sim.assistant;
    res.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-store', Connection: 'keep-alive' });
    const raw = lines.map((l) => Buffer.from(`data: ${JSON.stringify(l)}\n`, 'utf8'));
    if (a.malformed) raw.unshift(Buffer.from('data: {"delta": "never closed\n', 'utf8'));
    const writes = [];
    for (const buf of raw) {
      if (a.split && buf.length > 4) {
        // Cut inside the line, and where the line has a character of several bytes, inside it.
        const multi = buf.findIndex((byte) => byte >= 0xc0);
        const at = multi > 0 ? multi + 1 : Math.floor(buf.length / 2);
        writes.push(buf.subarray(0, at), buf.subarray(at));
      } else writes.push(buf);
    }
    let finished = false;
    res.on('close', () => {
      if (!finished) a.aborted += 1;
    });
    const hang = a.hang;
    const delay = a.chunkDelayMs;
    let i = 0;
    const step = () => {
      if (res.destroyed) return;
      if (hang && i >= 1) return; // held open until the caller gives up
      if (i >= writes.length) {
        finished = true;
        res.end();
        return;
      }
      res.write(writes[i++]);
      setTimeout(step, delay);
    };
    step();
    return undefined;
  }

  router.add('POST', '/proc2/ai', 'json', async (ctx) => {
    requireUser(ctx);
    const body = await ctx.body();
    const action = typeof body.action === 'string' && body.action ? body.action : 'ask';
    sim.assistant.calls.push({ path: '/proc2/ai', action });
    const failure = takeFailure();
    if (failure) return failure;
    const answer = AI_ACTIONS[action];
    if (!answer) return { status: 400, json: { ok: false, error: `Unknown assistant action: ${action}` } };
    const result = answer(body);
    // The platform keeps the language its assistant found on the conversation it was asked about.
    if (action === 'chat_detect_language' && typeof body.chat_id === 'string' && result.lang) {
      const row = sim.state.conversations.get(body.chat_id);
      if (row) row.lang = result.lang;
    }
    if (!wantsStream(ctx, body)) return { ok: true, result };
    const whole = typeof result === 'string' ? result : String(result.text ?? result.reply ?? result.polished ?? result.compressed ?? result.translated ?? JSON.stringify(result));
    return stream(ctx, piecesOf(whole).map((delta) => ({ delta })));
  });

  router.add('POST', '/proc2/chat-ai', 'json', async (ctx) => {
    requireUser(ctx);
    const body = await ctx.body();
    const action = typeof body.action === 'string' && body.action ? body.action : 'ask';
    sim.assistant.calls.push({ path: '/proc2/chat-ai', action });
    const failure = takeFailure();
    if (failure) return failure;
    const answer = CHAT_ACTIONS[action];
    if (!answer) return { status: 400, json: { ok: false, error: `Unknown assistant action: ${action}` } };
    const whole = answer(body);
    return stream(ctx, [...piecesOf(whole).map((chunk) => ({ chunk })), { done: true, reply: whole }]);
  });
}

module.exports = { register };
