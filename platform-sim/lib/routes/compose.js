'use strict';
// What the composer needs besides sending: the organisation's snippets (canned
// responses) and their use counts, the link shortener, and for tests the
// stored replies of a conversation in order. (The contacts the new-conversation
// dialog lists come from the contact book's read-all, in contacts.js.)

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { repliesOf } = require('../replies');

const SHORT_HOST = 'qmr.link';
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

  router.add('POST', '/proc/shortlink?a=create', 'form', async (ctx) => {
    requireUser(ctx);
    const b = await ctx.body();
    let url;
    try {
      url = new URL(String(b.url || ''));
    } catch {
      throw httpError(400, 'a valid http or https url is required');
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') throw httpError(400, 'a valid http or https url is required');
    const code = crypto.createHash('sha256').update(url.href).digest('base64url').slice(0, 7);
    const shortUrl = `https://${SHORT_HOST}/${code}`;
    const links = (sim.state.shortLinks ||= []);
    links.push({ url: String(b.url), short_url: shortUrl, contactId: String(b.contactId || ''), chatId: String(b.chatId || '') });
    return { ok: true, short_url: shortUrl, saved_chars: Math.max(0, String(b.url).length - shortUrl.length) };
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
