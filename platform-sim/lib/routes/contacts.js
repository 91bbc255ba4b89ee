'use strict';
// Contact search: the contacts whose name, phone or e-mail contains the term,
// each with the id of their newest conversation (`h_id`) the user may see.

const { httpError, requireUser } = require('../router');
const { canSee } = require('../access');

const digits = (s) => String(s || '').replace(/\D/g, '');

function register(router, sim) {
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
}

module.exports = { register };
