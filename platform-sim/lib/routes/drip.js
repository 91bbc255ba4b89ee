'use strict';
// Drip sequences: the drip actions of "/proc/campaigns" (`drip_r`, `drip_w`,
// `drip_d`). Every accepted write or delete is announced to the organisation
// with a `ty` "drip" frame. Two sequences are seeded on first use after a
// start or reset.

const { httpError, requireUser } = require('../router');
const { newId, nowSec } = require('../state');

const STATUSES = ['active', 'inactive'];
const UNITS = ['minutes', 'hours', 'days'];
const STEP_ZONES = ['recipient', 'America/New_York', 'America/Chicago', 'America/Denver', 'America/Los_Angeles', 'UTC'];
const RECORD_KEYS = ['id', 'n', 'tags', 'ch', 'status', 'rcs_carrier_fallback', 'steps', 'rules', 'ty'];
const COUNTERS = ['active_enrollments', 'completed_enrollments'];

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isTextList = (v) => Array.isArray(v) && v.every((x) => typeof x === 'string' && x !== '');

function seedDrips(state) {
  const tag = (n) => (state.tags.find((t) => t.n === n) || state.tags[0] || {}).id || '';
  const sms = (state.channels.find((c) => c.c === 'tw') || state.channels[0] || {}).id || '';
  const step = (i, b, delay, unit, extra = {}) => ({
    id: `step_${i}`,
    title: `Step ${i}`,
    b,
    me: '',
    delay_value: delay,
    delay_unit: unit,
    stop_on_reply: true,
    pref_time_start: '09:00',
    pref_time_end: '17:00',
    stz: 'recipient',
    conditions: [],
    meta_gate_policy: 'standard',
    ...extra,
  });
  return [
    {
      id: newId(nowSec() - 86400 * 20),
      n: 'New Lead Welcome',
      tags: [tag('Lead')],
      ch: [sms],
      status: 'active',
      rcs_carrier_fallback: 1,
      steps: [
        step(1, 'Hi {FIRST}, thanks for reaching out to {ORG_NAME}! Reply here any time.', 0, 'minutes'),
        step(2, 'Hi {FIRST}, did you get a chance to look at our catalogue?', 2, 'days'),
        step(3, 'Last note from us, {FIRST}: book a call and get 10% off your first order.', 5, 'days', {
          conditions: [{ type: 'replied', operator: 'not_contains', tag_id: '', value: '' }],
        }),
      ],
      rules: {
        stopOnReply: true, stopOnTag: false, targetTag: '', stopOnStage: true, targetStage: 3,
        hasConversionGoal: false, conversionTag: '', tcpaGuard: true,
        deliveryWindowStart: '09:00', deliveryWindowEnd: '18:00', timezoneStrategy: 'stagger', avoidSundays: true,
      },
      ty: 'drip',
      active_enrollments: 42,
      completed_enrollments: 118,
    },
    {
      id: newId(nowSec() - 86400 * 5),
      n: 'Wholesale Re-engagement',
      tags: [tag('Wholesale'), tag('Follow-up')],
      ch: [sms],
      status: 'inactive',
      rcs_carrier_fallback: 0,
      steps: [
        step(1, 'Hello {FIRST}, our new wholesale price list is out. Want a copy?', 1, 'hours'),
        step(2, 'Hi {FIRST}, just checking in: any questions about the price list?', 3, 'days'),
      ],
      // Stored before the rules had every switch: the client fills the missing ones in.
      rules: { stopOnTag: true, targetTag: tag('Customer') },
      ty: 'drip',
      active_enrollments: 0,
      completed_enrollments: 7,
    },
  ];
}

function dripsOf(state) {
  if (!state.drips) state.drips = seedDrips(state);
  return state.drips;
}

// The sequence of a write, or a 400 error naming what is wrong.
function parseSequence(text) {
  let rec;
  try {
    rec = JSON.parse(text);
  } catch {
    throw httpError(400, 'data is not valid JSON');
  }
  if (!isObject(rec)) throw httpError(400, 'data must be a sequence object');
  for (const k of COUNTERS) if (k in rec) throw httpError(400, `${k} is the platform's counter and is never written`);
  for (const k of Object.keys(rec)) if (!RECORD_KEYS.includes(k)) throw httpError(400, `unknown key ${k}`);
  if (rec.ty !== 'drip') throw httpError(400, 'ty must be "drip"');
  if (typeof rec.id !== 'string' && rec.id !== undefined) throw httpError(400, 'id must be text');
  if (typeof rec.n !== 'string' || !rec.n.trim()) throw httpError(400, 'n (name) is required');
  if (!isTextList(rec.tags) || rec.tags.length === 0) throw httpError(400, 'tags must list at least one tag id');
  if (!isTextList(rec.ch) || rec.ch.length === 0) throw httpError(400, 'ch must list at least one channel id');
  if (!STATUSES.includes(rec.status)) throw httpError(400, 'status must be "active" or "inactive"');
  if (![0, 1].includes(rec.rcs_carrier_fallback)) throw httpError(400, 'rcs_carrier_fallback must be 0 or 1');
  if (!isObject(rec.rules)) throw httpError(400, 'rules must be an object');
  if (!Array.isArray(rec.steps) || rec.steps.length === 0) throw httpError(400, 'steps must be a non-empty list');
  rec.steps.forEach((s, i) => {
    const at = `step ${i + 1}`;
    if (!isObject(s)) throw httpError(400, `${at} must be an object`);
    if (typeof s.id !== 'string' || !s.id) throw httpError(400, `${at}: id is required`);
    if (typeof s.b !== 'string' || !s.b.trim()) throw httpError(400, `${at}: b (body) is required`);
    if (!Number.isInteger(s.delay_value) || s.delay_value < 0) throw httpError(400, `${at}: delay_value must be a whole number`);
    if (!UNITS.includes(s.delay_unit)) throw httpError(400, `${at}: delay_unit must be minutes, hours or days`);
    if (typeof s.stop_on_reply !== 'boolean') throw httpError(400, `${at}: stop_on_reply must be true or false`);
    if (!STEP_ZONES.includes(s.stz)) throw httpError(400, `${at}: stz is not a known zone choice`);
    if (!Array.isArray(s.conditions)) throw httpError(400, `${at}: conditions must be a list`);
    if (s.meta_gate_policy !== 'standard') throw httpError(400, `${at}: meta_gate_policy must be "standard"`);
  });
  return rec;
}

function register(router, sim) {
  const announce = (id, action) =>
    sim.realtime.send(sim.state.org.id, '#all#', { t: '#all#', ty: 'drip', a: action, id, os: sim.state.org.id });

  router.add('GET', '/proc/campaigns?a=drip_r', 'query', (ctx) => {
    requireUser(ctx);
    return { ok: true, data: dripsOf(sim.state) };
  });

  router.add('POST', '/proc/campaigns?a=drip_w', 'multipart', async (ctx) => {
    requireUser(ctx);
    const body = await ctx.body();
    if (typeof body.data !== 'string') throw httpError(400, 'data is required');
    const refusal = sim.state.refuseNextDripWrite;
    if (refusal) {
      sim.state.refuseNextDripWrite = null;
      return { ok: false, err: refusal.err };
    }
    const rec = parseSequence(body.data);
    const list = dripsOf(sim.state);
    const at = rec.id ? list.findIndex((d) => d.id === rec.id) : -1;
    if (rec.id && at < 0) return { ok: false, err: 'Drip campaign not found' };
    const counters = at >= 0 ? { active_enrollments: list[at].active_enrollments, completed_enrollments: list[at].completed_enrollments } : { active_enrollments: 0, completed_enrollments: 0 };
    const stored = { ...rec, id: rec.id || newId(), ...counters };
    if (at >= 0) list[at] = stored;
    else list.unshift(stored);
    announce(stored.id, 'drip_w');
    return { ok: true, id: stored.id };
  });

  router.add('GET', '/proc/campaigns?a=drip_d', 'query', (ctx) => {
    requireUser(ctx);
    const id = String(ctx.query.id || '');
    const list = dripsOf(sim.state);
    const at = list.findIndex((d) => d.id === id);
    if (at < 0) return { ok: false, err: 'Drip campaign not found' };
    list.splice(at, 1);
    announce(id, 'drip_d');
    return { ok: true };
  });

  // The sender channels of campaigns. The broadcast routes answer this too; this
  // copy only stands in while they are not registered.
  if (!router.match('GET', '/proc2/chan', 'ro')) {
    router.add('GET', '/proc2/chan?a=ro', 'query', (ctx) => {
      requireUser(ctx);
      return { ok: true, ch: sim.state.channels };
    });
  }

  // Control: { err } (default "Drip campaign could not be saved"): the next drip write is refused with ok false.
  router.add('POST', '/__sim/drip/refuse-next-write', async (ctx) => {
    const { err } = await ctx.body();
    sim.state.refuseNextDripWrite = { err: typeof err === 'string' && err ? err : 'Drip campaign could not be saved' };
    return { ok: true };
  });

  // Control: the stored sequences, for tests.
  router.add('GET', '/__sim/drips', () => ({ ok: true, data: dripsOf(sim.state) }));
}

module.exports = { register, parseSequence };
