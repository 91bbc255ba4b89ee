'use strict';
// Signal registration of a business number: the register call with its
// outcomes, the code the platform captures on its own SMS numbers, and the
// verify call that sets the registration-lock PIN and creates (or
// reactivates) the Signal channel.
//
// Numbers with a fixed behaviour in the demo organisation:
// - the organisation's SMS numbers: `auto_intercept`; the code "arrives" on
//   the number CAPTURE_DELAY_MS later and is read with "sigcheckotp";
// - CAPTCHA_NUMBER: Signal asks for a security challenge until a
//   "signalcaptcha://" token is sent;
// - REFUSED_NUMBER: Signal refuses the number;
// - a number already registered as a working Signal channel: `already_registered`;
// - any other number of 10+ digits: a code, readable at GET /__sim/signal.

const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId, nowSec } = require('../state');

const CAPTCHA_NUMBER = '14155550166';
const REFUSED_NUMBER = '14155550999';
const CAPTURE_DELAY_MS = 3000;
const SMS_KINDS = ['tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms', 'mms'];
const SIGNAL_KINDS = ['sig', 'signal'];

// Digits with a 10-digit North-American number given its leading "1".
const normal = (v) => {
  const d = String(v ?? '').replace(/\D/g, '');
  return d.length === 10 ? '1' + d : d;
};

function requireAdmin(ctx) {
  const user = requireUser(ctx);
  if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
  return user;
}

// Registrations in progress, per number; kept on the state so a reset forgets them.
const pendingOf = (sim) => (sim.state.signalRegistrations ||= new Map());

const sixDigits = () => String(100000 + Math.floor(Math.random() * 900000));

function register(router, sim) {
  const controlled = (digits) => sim.state.channels.find((c) => SMS_KINDS.includes(c.c) && normal(c.oc) === digits);
  const signalChannel = (digits) => sim.state.channels.find((c) => SIGNAL_KINDS.includes(c.c) && normal(c.oc) === digits);
  const captureDelay = () => sim.state.signalCaptureDelayMs ?? CAPTURE_DELAY_MS;
  const working = (c) => c && c.st !== 'Disconnected' && c.sig_health_status !== 'DEREGISTERED';

  router.add('GET', '/proc/chan?a=sigregister', 'query', (ctx) => {
    requireAdmin(ctx);
    const q = ctx.query;
    const digits = normal(q.phone);
    if (digits.length < 10 || digits.length > 15) return { ok: false, err: 'Enter the number with its country code.' };
    if (!sim.state.inboxes.some((b) => b.id === q.g)) return { ok: false, err: 'Unknown inbox' };
    if (digits === REFUSED_NUMBER) return { ok: false, err: 'Signal refused this number (rate limited). Try again later.' };
    if (working(signalChannel(digits))) return { ok: true, already_registered: true };
    const captcha = typeof q.captcha === 'string' ? q.captcha : '';
    if (digits === CAPTCHA_NUMBER && !/^signalcaptcha:\/\/[\w.\-]+$/.test(captcha)) {
      return { ok: false, need_captcha: true, err: captcha ? 'The challenge token was not accepted.' : 'Signal requires a security challenge.' };
    }
    const own = !!controlled(digits);
    const voice = q.voice === '1' && !own;
    const reg = { phone: digits, code: sixDigits(), voice, captcha, at: Date.now(), arrives: own ? Date.now() + captureDelay() : 0 };
    pendingOf(sim).set(digits, reg);
    if (own) return { ok: true, auto_intercept: true, msg: 'Verification requested. Quillmere will capture the code on your number.' };
    return { ok: true, msg: voice ? 'Signal is calling the number with the code.' : 'Verification code sent via Signal!' };
  });

  router.add('GET', '/proc/chan?a=sigcheckotp', 'query', (ctx) => {
    requireAdmin(ctx);
    const reg = pendingOf(sim).get(normal(ctx.query.phone));
    const since = Number(ctx.query.since);
    if (!Number.isFinite(since)) throw httpError(400, 'since must be Unix seconds');
    // Only codes the platform received on its own number, after the moment asked about.
    if (!reg || !reg.arrives || Date.now() < reg.arrives || reg.arrives / 1000 < since) return { ok: true, found: false };
    return { ok: true, found: true, code: reg.code };
  });

  router.add('POST', '/proc/chan?a=sigverify', 'json', async (ctx) => {
    requireAdmin(ctx);
    const body = await ctx.body();
    if (!body || typeof body !== 'object' || body.a !== 'sigverify') throw httpError(400, 'expected {a: "sigverify", ...}');
    const digits = normal(body.phone);
    const existing = signalChannel(digits);
    const reg = pendingOf(sim).get(digits);
    if (!/^\d{6}$/.test(String(body.pin ?? ''))) return { ok: false, err: 'The registration-lock PIN must be 6 digits.' };
    if (!working(existing)) {
      if (!reg) return { ok: false, err: 'No verification was requested for this number.' };
      if (String(body.code ?? '') !== reg.code) return { ok: false, err: 'Invalid verification code.' };
    }
    const inbox = sim.state.inboxes.find((b) => b.id === body.g);
    if (!inbox) return { ok: false, err: 'Unknown inbox' };
    pendingOf(sim).delete(digits);
    const fields = {
      n: String(body.n || `Signal (${digits.slice(-4)})`).slice(0, 150),
      fr: String(body.fr ?? '').slice(0, 155),
      g: inbox.id,
      gn: inbox.n,
      st: 'Active',
      sig_health_status: 'REGISTERED',
      sig_reg_pin: String(body.pin),
      ...(body.avatar ? { avatar_url: String(body.avatar), avatar_applied: true } : {}),
    };
    if (existing) {
      Object.assign(existing, fields);
      return { ok: true, id: existing.id };
    }
    const d = nowSec();
    const chan = { id: newId(d), c: 'sig', oc: digits, d, s: sim.state.org.id, ...fields };
    sim.state.channels.push(chan);
    return { ok: true, id: chan.id };
  });

  // The codes Signal sent to numbers the platform does not receive on (the user's phone).
  router.add('GET', '/__sim/signal', () => ({
    ok: true,
    registrations: [...pendingOf(sim).values()].map(({ phone, code, voice, captcha }) => ({ phone, code, voice, captcha })),
  }));

  // { captureDelayMs }: how long after a register the code reaches a captured number (until the next reset).
  router.add('POST', '/__sim/signal', async (ctx) => {
    const { captureDelayMs } = await ctx.body();
    if (!Number.isInteger(captureDelayMs) || captureDelayMs < 0) throw httpError(400, 'captureDelayMs must be a whole number of milliseconds');
    sim.state.signalCaptureDelayMs = captureDelayMs;
    return { ok: true };
  });
}

module.exports = { register, CAPTCHA_NUMBER, REFUSED_NUMBER, CAPTURE_DELAY_MS };
