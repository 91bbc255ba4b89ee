'use strict';
// The lead pipeline's own platform calls: a contact's stage change (the
// contact gets `stg` and `stg_cd`, and the change is recorded with who made
// it and the stage before), the setting that restricts stage customisation to
// administrators, and for tests a control that seeds many pipeline contacts
// and one that lists the recorded stage changes.

const { httpError, requireUser } = require('../router');
const { newId, nowSec } = require('../state');
const { contactWriteFailure } = require('./contact-records');
const { isAdmin } = require('../access');

const ID = /^[0-9a-f]{24}$/;
const STAGE = /^s?\d+$/;
const MAX_SEED = 10_000;
const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

// A pipeline contact numbered k of a seed: stages 1–4 in turn, values, stage
// ages from 1 to 40 days, a follow-up on every fifth, won and lost deals,
// owners taken in turn among the organisation's users.
function seedContact(state, k, now) {
  const first = ['Ava', 'Ben', 'Cara', 'Dev', 'Eli', 'Fay', 'Gus', 'Hal', 'Ivy', 'Jon'][k % 10];
  const last = ['Reyes', 'Stone', 'Park', 'Quinn', 'Lopez', 'Wells', 'Young'][k % 7];
  const ls = (k % 4) + 1;
  const age = (k % 40) + 1;
  const users = state.users;
  const c = {
    id: newId(now - age * 86400),
    n: `${first} ${last} ${k}`,
    f: first,
    l: `${last} ${k}`,
    cp: `${last} Holdings ${k % 500}`,
    e: `${first.toLowerCase()}.${k}@leads.example.com`,
    p: `1628${String(2000000 + k).slice(-7)}`,
    t: [],
    ow: users.length ? [users[k % users.length].id] : [],
    dnc: 0,
    ds: 1,
    da: now - age * 86400,
    ls,
    stg: `s${ls}`,
    stg_cd: now - age * 86400,
    lv: 500 + (k % 97) * 250,
  };
  if (k % 5 === 0) c.fup = JSON.stringify({ due: (now + ((k % 3) - 1) * 86400) * 1000, d: now + ((k % 3) - 1) * 86400, task: 'Call back', done: false });
  if (ls === 4) c.dst = k % 8 === 3 ? 'lost' : 'won';
  if (c.dst === 'lost') c.dlr = 'price';
  return c;
}

function register(router, sim) {
  const state = () => sim.state;
  const find = (id) => state().contacts.find((c) => c.id === id) || null;

  const injectedFailure = (ctx) => contactWriteFailure(state(), ctx);

  router.add('GET', '/proc/contacts?a=update_stage', 'query', (ctx) => {
    const user = requireUser(ctx);
    const cid = text(ctx.query.cid);
    const stage = text(ctx.query.stage);
    if (!ID.test(cid)) throw httpError(400, 'cid must be a contact id');
    if (!STAGE.test(stage)) throw httpError(400, 'stage must be a stage id');
    const failure = injectedFailure(ctx);
    if (failure) return failure.dropped ? undefined : failure;
    const c = find(cid);
    if (!c) throw httpError(404, 'no such contact');
    const at = nowSec();
    const change = { cid, from: text(c.stg), stage, by: user.id, at };
    c.stg = stage;
    c.stg_cd = at;
    (state().stageChanges ||= []).push(change);
    return { ok: true };
  });

  // Stage customisation for administrators only (val 1) or for everybody (val 0).
  router.add('GET', '/proc2/usersettings?a=crm_pipeline_admin_only', 'query', (ctx) => {
    const user = requireUser(ctx);
    const val = text(ctx.query.val);
    if (val !== '1' && val !== '0') throw httpError(400, 'val must be 1 or 0');
    if (!isAdmin(user)) throw httpError(403, 'Only administrators can modify pipeline settings.');
    state().org.crmPipelineAdminOnly = val === '1';
    return { ok: true, crm_pipeline_admin_only: val === '1' };
  });

  // Control: the recorded stage changes, optionally of one contact.
  router.add('GET', '/__sim/pipeline/stage-changes', (ctx) => {
    const cid = text(ctx.query.cid);
    const all = state().stageChanges || [];
    return { ok: true, changes: cid ? all.filter((c) => c.cid === cid) : all };
  });

  // Control: { count } pipeline contacts (at most 10 000 per call) added at the end.
  router.add('POST', '/__sim/pipeline/seed', async (ctx) => {
    const n = Number((await ctx.body()).count);
    if (!Number.isInteger(n) || n < 1 || n > MAX_SEED) throw httpError(400, `count must be a whole number from 1 to ${MAX_SEED}`);
    const now = nowSec();
    const start = state().contacts.length;
    for (let k = 0; k < n; k++) state().contacts.push(seedContact(state(), start + k, now));
    return { ok: true, added: n, total: state().contacts.length };
  });
}

module.exports = { register, seedContact };
