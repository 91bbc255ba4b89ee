'use strict';
// Organisation data the session store loads at start: the groups map, tags,
// channels, preferences and backgrounds.

const { httpError, requireUser } = require('../router');
const { userPrefs, accessibleGroupIds } = require('../gvars');
const { isAdmin } = require('../access');

// Preference values that are JSON documents are stored parsed.
const JSON_PREFS = new Set(['alert_prefs', 'user_status']);
const BG_TYPES = new Set(['g', 's', 'p', 'i', 'c']);
const BG_MODES = new Set(['auto', 'dark', 'light']);

function groupsMap(state, user) {
  const d = {};
  for (const b of state.inboxes) {
    d[b.id] = { id: b.id, t: 'i', n: b.n, c: b.c, gr: b.members.slice(), private: b.private, desc: b.desc, topic: false };
  }
  // Private topics are listed only for their members and administrators.
  for (const t of state.topics) {
    if (t.private && !t.members.includes(user.id) && !isAdmin(user)) continue;
    d[t.id] = { id: t.id, t: 'i', n: t.n, c: t.c, gr: t.members.slice(), private: t.private, desc: t.desc, topic: true, creator: t.creator || '' };
  }
  for (const u of state.users) {
    d[u.id] = { id: u.id, t: 'u', n: u.name, e: u.email, iga: accessibleGroupIds(state, u.id) };
  }
  return d;
}

function register(router, sim) {
  router.add('GET', '/proc2/process?a=pf', (ctx) => {
    const user = requireUser(ctx);
    const key = ctx.query.k;
    if (!key) throw httpError(400, 'k is required');
    let value = ctx.query.v ?? '';
    if (JSON_PREFS.has(key)) {
      try {
        value = JSON.parse(value);
      } catch {
        throw httpError(400, `${key} must be JSON`);
      }
    }
    if (key === 'ul' && !/^[a-z]{2,3}$/.test(String(value))) throw httpError(400, 'ul must be a language code');
    userPrefs(sim.state, user.id)[key] = value;
    return { ok: true };
  });

  router.add('GET', '/proc2/chat?a=lg', (ctx) => ({ ok: true, d: groupsMap(sim.state, requireUser(ctx)) }));

  // Background of the user ("user") or of the whole organisation ("org", administrators only).
  router.add('GET', '/proc2/usersettings', (ctx) => {
    const user = requireUser(ctx);
    const q = ctx.query;
    const prefs = userPrefs(sim.state, user.id);
    if (q.a === 'reset_bg') {
      delete prefs.BGu;
      return { ok: true };
    }
    const t = q.themeType;
    const m = q.m || 'auto';
    const h = Number(q.theme || 0);
    if (!BG_TYPES.has(t) || !BG_MODES.has(m) || !Number.isInteger(h) || h < 0) throw httpError(400, 'invalid background');
    const bg = { t, h, m };
    if (q.c !== undefined) bg.c = q.c;
    if (q.type === 'org') {
      if (!isAdmin(user)) throw httpError(403, 'Only administrators can set the organisation background');
      sim.state.org.background = bg;
      // The organisation's background shows, so the user's own one goes.
      delete prefs.BGu;
    } else if (q.type === 'user') {
      prefs.BGu = bg;
    } else {
      throw httpError(400, 'type must be user or org');
    }
    return { ok: true };
  });
}

module.exports = { register, groupsMap };
