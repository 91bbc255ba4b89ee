'use strict';
// What the composer needs besides sending: the organisation's snippets (canned
// responses) and their use counts, and for tests the stored replies of a
// conversation in order. (The contacts the new-conversation dialog lists come
// from the contact book's read-all, in contacts.js; the link shortener lives
// in campaigns.js.)

const { httpError, requireUser } = require('../router');
const { repliesOf } = require('../replies');

const SNIPPET_FIELDS = ['id', 'shortcut', 'title', 'content', 'category', 'channels', 'is_favorite'];

function snippetOf(raw, k) {
  const s = raw && typeof raw === 'object' ? raw : {};
  const out = {};
  for (const f of SNIPPET_FIELDS) if (s[f] !== undefined) out[f] = s[f];
  if (out.id === undefined) out.id = k + 1;
  return out;
}

function register(router, sim) {
  // The demo organisation keeps no snippets of its own (the client then offers
  // its defaults); tests set some with POST /__sim/snippets.
  const snippets = () => sim.state.snippets || [];

  router.add('GET', '/proc/canned?a=list', (ctx) => {
    requireUser(ctx);
    return { ok: true, snippets: snippets() };
  });

  router.add('POST', '/proc/canned?a=use', 'json', async (ctx) => {
    requireUser(ctx);
    const { id } = await ctx.body();
    if (id === undefined || id === null || id === '') throw httpError(400, 'id is required');
    const uses = (sim.state.snippetUses ||= {});
    uses[String(id)] = (uses[String(id)] || 0) + 1;
    return { ok: true };
  });

  router.add('GET', '/__sim/replies', (ctx) => ({ ok: true, replies: repliesOf(sim.state, ctx.query.conversation || '') }));

  router.add('POST', '/__sim/snippets', async (ctx) => {
    const b = await ctx.body();
    if (!Array.isArray(b.snippets)) throw httpError(400, 'snippets must be a list');
    sim.state.snippets = b.snippets.map(snippetOf);
    return { ok: true, snippets: sim.state.snippets };
  });

  router.add('GET', '/__sim/composer', () => ({
    ok: true,
    snippetUses: sim.state.snippetUses || {},
    shortLinks: sim.state.shortLinks || [],
  }));
}

module.exports = { register };
