'use strict';
// The contact book: read-all, search, count, delete, the tag list and its
// writes, and the controls that add contacts (announced to the organisation
// as "contact_created" frames), add 50 000 of them, or fail the next write.

const { httpError, requireUser } = require('../router');
const { canSee } = require('../access');
const { newId, nowSec, takeContactWriteFailure } = require('../state');
const { tagIdsOf } = require('../contact-values');
const { tagsWithCounts } = require('../gvars');

const digits = (s) => String(s || '').replace(/\D/g, '');
const MAX_TAG_NAME = 100;
const MAX_BULK = 50_000;

// A write the control interface asked to fail: HTTP 500, or an answer with `ok` false.
function failedWrite(sim) {
  const how = takeContactWriteFailure(sim.state);
  if (!how) return null;
  if (how === 'ok-false') return { ok: false, err: 'The platform refused the change (simulated).' };
  throw httpError(500, 'Simulated write failure');
}

// The frame a new contact is announced with, as a client's broadcast is relayed.
function contactCreatedFrame(os, contact) {
  return { t: '#all#', s: 's', os, type: 'contact_created', action: 'contact_created', a: 'contact_created', id: contact.id, contact };
}

// A demo contact numbered k of a bulk load: a few tags and owners, some DNC,
// dates spread over the past year in seconds and in milliseconds.
function bulkContact(state, k, now) {
  const first = ['Ava', 'Ben', 'Cara', 'Dev', 'Eli', 'Fay', 'Gus', 'Hal', 'Ivy', 'Jon'][k % 10];
  const last = ['Reyes', 'Stone', 'Park', 'Quinn', 'Lopez', 'Wells', 'Young'][k % 7];
  const tags = state.tags.filter((_, n) => (k >> n) % 3 === 0).map((t) => t.i);
  const owners = state.users.filter((_, n) => (k + n) % 4 === 0).map((u) => u.id);
  const da = now - (k % 365) * 86400 - (k % 1000);
  return {
    id: newId(now),
    n: `${first} ${last} ${k}`,
    f: first,
    l: `${last} ${k}`,
    e: k % 5 === 0 ? '' : `${first.toLowerCase()}.${k}@bulk.example.com`,
    p: k % 6 === 0 ? '' : `1628${String(1000000 + k).slice(-7)}`,
    t: k % 2 ? tags : tags.join('||'),
    ow: k % 3 ? owners : owners.join(','),
    dnc: k % 17 === 0 ? 1 : 0,
    ds: k % 23 === 0 ? 99 : 1,
    da: k % 2 ? da : da * 1000,
  };
}

function register(router, sim) {
  const get = (action, fn) => router.add('GET', `/proc2/contacts?a=${action}`, fn);
  const byId = (id) => sim.state.contacts.findIndex((c) => c.id === String(id || ''));

  // Search: contacts whose name, phone or e-mail contains the term, each with
  // the id of their newest conversation (`h_id`) the user may see.
  router.add('GET', '/proc2/contacts?a=', (ctx) => {
    const user = requireUser(ctx);
    if (ctx.query.q === undefined) throw httpError(400, 'q is required');
    const term = String(ctx.query.q).trim().toLowerCase();
    const limit = Number(ctx.query.r) > 0 ? Number(ctx.query.r) : 50;
    if (!term) return [];
    const d = digits(term);
    const newest = new Map(); // contact id -> newest visible conversation
    for (const row of sim.state.conversations.values()) {
      if (!row.x || row.c === 'it' || !canSee(sim.state, user, row)) continue;
      const seen = newest.get(row.x);
      if (!seen || row.d > seen.d) newest.set(row.x, row);
    }
    const hit = (c) =>
      [c.n, c.f, c.l, c.e].some((v) => String(v || '').toLowerCase().includes(term)) || (d.length >= 4 && digits(c.p).includes(d));
    return sim.state.contacts
      .filter(hit)
      .slice(0, limit)
      .map((c) => {
        const row = newest.get(c.id);
        return { i: c.id, id: c.id, l: c.n, d: c.p || c.e || '', d2: c.e || '', p: c.p || '', e: c.e || '', ...(row ? { h_id: row.id } : {}) };
      });
  });

  // Read all: whole records, page p (from 1) of l contacts.
  get('ra', (ctx) => {
    requireUser(ctx);
    const limit = Number(ctx.query.l) > 0 ? Math.min(Number(ctx.query.l), Number.MAX_SAFE_INTEGER) : 100;
    const page = Number(ctx.query.p) > 1 ? Math.floor(Number(ctx.query.p)) : 1;
    const from = (page - 1) * limit;
    return sim.state.contacts.slice(from, from + limit).map((c) => ({ ...c, i: c.id }));
  });

  get('count', (ctx) => {
    requireUser(ctx);
    return { ok: true, count: sim.state.contacts.length };
  });

  get('d', (ctx) => {
    requireUser(ctx);
    const failed = failedWrite(sim);
    if (failed) return failed;
    const k = byId(ctx.query.i);
    if (k < 0) return { ok: false, err: 'No such contact' };
    sim.state.contacts.splice(k, 1);
    return { ok: true };
  });

  get('rts', (ctx) => {
    requireUser(ctx);
    return { ok: true, tag: tagsWithCounts(sim.state) };
  });

  // Save tag: id "add" or empty creates one, else renames the tag with that record id.
  get('st', (ctx) => {
    requireUser(ctx);
    const failed = failedWrite(sim);
    if (failed) return failed;
    const name = String(ctx.query.n ?? '').trim();
    if (!name) return { ok: false, err: 'Tag name is required' };
    if (name.length > MAX_TAG_NAME) return { ok: false, err: `Tag name is longer than ${MAX_TAG_NAME} characters` };
    const id = String(ctx.query.id ?? '').trim();
    const clash = sim.state.tags.find((t) => t.n.toLowerCase() === name.toLowerCase() && t.id !== id);
    if (clash) return { ok: false, err: 'A tag with this name already exists' };
    if (!id || id === 'add') {
      const used = new Set(sim.state.tags.map((t) => t.i));
      let n = sim.state.tags.length + 1;
      while (used.has(`tg${n}`)) n++;
      const tag = { i: `tg${n}`, id: newId(), n: name };
      sim.state.tags.push(tag);
      return { ok: true, ...tag };
    }
    const tag = sim.state.tags.find((t) => t.id === id);
    if (!tag) return { ok: false, err: 'No such tag' };
    tag.n = name;
    return { ok: true, ...tag };
  });

  // Delete tag: the tag record `id`; contacts carrying its tag id `i` lose it.
  get('dt', (ctx) => {
    requireUser(ctx);
    const failed = failedWrite(sim);
    if (failed) return failed;
    const k = sim.state.tags.findIndex((t) => t.id === String(ctx.query.id || ''));
    if (k < 0) return { ok: false, err: 'No such tag' };
    const [tag] = sim.state.tags.splice(k, 1);
    for (const c of sim.state.contacts) {
      const ids = tagIdsOf(c);
      if (ids.includes(tag.i)) c.t = ids.filter((x) => x !== tag.i);
    }
    return { ok: true };
  });

  // { contact } or { contacts: [...] }: added at the top, each announced to the organisation.
  router.add('POST', '/__sim/contacts', async (ctx) => {
    const b = await ctx.body();
    const list = b.contacts !== undefined ? b.contacts : [b.contact];
    if (!Array.isArray(list) || !list.every((c) => c && typeof c === 'object' && !Array.isArray(c))) {
      throw httpError(400, 'contact must be an object, or contacts a list of objects');
    }
    const added = list.map((c) => ({ t: [], ow: [], dnc: 0, ds: 1, da: nowSec(), ...c, id: c.id ? String(c.id) : newId() }));
    sim.state.contacts.unshift(...added);
    let delivered = 0;
    for (const c of added) delivered = sim.realtime.send(sim.state.org.id, '#all#', contactCreatedFrame(sim.state.org.id, c));
    return { ok: true, contacts: added, delivered };
  });

  // { count } generated contacts (at most 50 000 per call); no frames.
  router.add('POST', '/__sim/contacts/bulk', async (ctx) => {
    const n = Number((await ctx.body()).count);
    if (!Number.isInteger(n) || n < 1 || n > MAX_BULK) throw httpError(400, `count must be a whole number from 1 to ${MAX_BULK}`);
    const now = nowSec();
    const start = sim.state.contacts.length;
    for (let k = 0; k < n; k++) sim.state.contacts.push(bulkContact(sim.state, start + k, now));
    return { ok: true, added: n, total: sim.state.contacts.length };
  });

  // { how: "http" (default, a 500 answer) or "ok-false" }: the next contact or tag write fails.
  router.add('POST', '/__sim/contacts/fail-next-write', async (ctx) => {
    const how = (await ctx.body()).how || 'http';
    if (how !== 'http' && how !== 'ok-false') throw httpError(400, 'how must be "http" or "ok-false"');
    sim.state.failNextContactWrite = how;
    return { ok: true, how };
  });
}

module.exports = { register, contactCreatedFrame };
