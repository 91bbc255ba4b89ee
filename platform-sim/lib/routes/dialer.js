'use strict';
// The browser dialer's platform side: voice tokens for the carriers' browser
// libraries (one demo line per carrier) and the record of calls the client
// reports as ended. The tokens are opaque demo values no carrier accepts.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');

const LINES = [
  { number: '+15550100100', name: 'Demo Sales Line', provider: 'telnyx' },
  { number: '+15550100200', name: 'Demo Support Line', provider: 'twilio' },
];
const PROVIDERS = LINES.map((l) => l.provider);
const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

function voiceState(sim) {
  return (sim.state.voice ||= { tokenRequests: { telnyx: 0, twilio: 0 }, tokenLog: [], callEnds: [], refuse: null });
}

function register(router, sim) {
  router.add('GET', '/proc2/voice/webrtc-token', 'query', (ctx) => {
    requireUser(ctx);
    const v = voiceState(sim);
    const number = text(ctx.query.number);
    const provider = text(ctx.query.provider);
    if (provider && !PROVIDERS.includes(provider)) throw httpError(400, 'provider must be telnyx or twilio');
    const line = (number && LINES.find((l) => l.number === number)) || (provider && LINES.find((l) => l.provider === provider)) || LINES[0];
    if (number && line.number !== number) throw httpError(404, 'no such line');
    v.tokenRequests[line.provider] += 1;
    v.tokenLog.push({ number, provider, s: text(ctx.query.s), bearer: /^Bearer .+/.test(text(ctx.req.headers.authorization)) });
    if (v.refuse && v.refuse.count > 0) {
      v.refuse.count -= 1;
      if (v.refuse.mode === 'http') return { status: 503, json: { ok: false, err: 'Voice service unavailable (simulated)' } };
      return { ok: false, err: 'Voice calling is not enabled for this organisation (simulated)' };
    }
    return {
      ok: true,
      token: 'sim-voice-' + crypto.randomBytes(16).toString('hex'),
      provider: line.provider,
      caller_id: line.number,
      caller_name: line.name,
      lines: LINES,
    };
  });

  // The client's end report: sent with keep-alive and no body.
  router.add('POST', '/api/voiceagent?a=client_call_end', 'query', (ctx) => {
    requireUser(ctx);
    const q = ctx.query;
    const duration = Number(q.duration);
    if (!text(q.caller_id) || !text(q.destination)) throw httpError(400, 'caller_id and destination are required');
    if (!Number.isInteger(duration) || duration < 0) throw httpError(400, 'duration must be whole seconds');
    if (!PROVIDERS.includes(text(q.carrier))) throw httpError(400, 'carrier must be telnyx or twilio');
    voiceState(sim).callEnds.push({ caller_id: text(q.caller_id), destination: text(q.destination), duration, carrier: text(q.carrier) });
    return { ok: true };
  });

  // Controls: the next `count` token requests are refused ({ ok:false } or HTTP 503).
  router.add('POST', '/__sim/voice-token', async (ctx) => {
    const { count = 1, mode = 'refuse' } = await ctx.body();
    if (!Number.isInteger(count) || count < 0) throw httpError(400, 'count must be a whole number');
    if (!['refuse', 'http'].includes(mode)) throw httpError(400, 'mode must be refuse or http');
    voiceState(sim).refuse = { count, mode };
    return { ok: true, count, mode };
  });
  router.add('GET', '/__sim/voice', () => {
    const v = voiceState(sim);
    return { ok: true, tokenRequests: v.tokenRequests, tokenLog: v.tokenLog, callEnds: v.callEnds };
  });
}

module.exports = { register, LINES };
