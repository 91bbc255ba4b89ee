'use strict';
// The organisation's channels: the list read, single-field writes, deletes,
// avatar sync, RCS brand review checks, and the web-builder site list.

const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');

// Keys the channel editor and the set-up dialogs write.
const WRITABLE = new Set(['n', 'osn', 'g', 'fr', 't', 'username', 'phone_number_id', 'waba_id', 'st', 'du']);
const MAX_LEN = { n: 150, osn: 100, fr: 155 };

// How many status checks an RCS channel in review has had; the carrier
// approves the brand on the second one. Keyed by the channel object, so a
// reset starts over.
const rcsChecks = new WeakMap();

const masked = (t) => (t ? `***${String(t).slice(-4)}` : '');

// A channel as the client sees it: provider secrets masked.
function publicChannel(c) {
  const out = { ...c };
  if (typeof out.t === 'string' && out.t) out.t = masked(out.t);
  return out;
}

// The query exactly as sent: each value decoded once with decodeURIComponent,
// so a literal "+" stays a plus sign. Malformed escapes are a bad request.
function rawQuery(url) {
  const out = {};
  const search = url.search.startsWith('?') ? url.search.slice(1) : url.search;
  for (const part of search.split('&')) {
    if (!part) continue;
    const eq = part.indexOf('=');
    const [k, v] = eq < 0 ? [part, ''] : [part.slice(0, eq), part.slice(eq + 1)];
    try {
      out[decodeURIComponent(k)] = decodeURIComponent(v);
    } catch {
      throw httpError(400, `malformed escape in ${k}`);
    }
  }
  return out;
}

function requireAdmin(ctx) {
  const user = requireUser(ctx);
  if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
  return user;
}

const findById = (state, id) => (id ? state.channels.find((c) => c.id === id || c._id === id) : undefined);

function register(router, sim) {
  router.add('GET', '/proc2/chan?a=r', (ctx) => {
    requireUser(ctx);
    const { state } = sim;
    const g = state.inboxes.map((b) => ({ id: b.id, n: b.n, chanCnt: state.channels.filter((c) => c.g === b.id).length }));
    const cha = (state.org.metaPages || []).map((p) => ({ ...p }));
    return { ok: true, c: state.channels.map(publicChannel), g, cha };
  });

  router.add('GET', '/proc/chan?a=cu', (ctx) => {
    requireAdmin(ctx);
    const q = rawQuery(ctx.url);
    const { state } = sim;
    const chan = findById(state, q.id) || (q.oc ? state.channels.find((c) => c.oc === q.oc) : undefined);
    if (!chan) return { ok: false, err: 'Channel not found' };
    const key = q.k;
    if (!WRITABLE.has(key)) return { ok: false, err: `Unknown field ${key || ''}`.trim() };
    const value = q.v ?? '';
    // A refusal a test asked for (`/__sim/webchat` {refuseUpdate: key}).
    const faults = state.webchatFaults;
    if (faults && faults.refuseUpdate === key) {
      delete faults.refuseUpdate;
      return { ok: false, err: `Update of ${key} refused` };
    }
    if (MAX_LEN[key] && [...value].length > MAX_LEN[key]) return { ok: false, err: `Too long (at most ${MAX_LEN[key]} characters)` };
    if (key === 'g') {
      const inbox = state.inboxes.find((b) => b.id === value);
      if (!inbox) return { ok: false, err: 'Unknown inbox' };
      chan.g = inbox.id;
      chan.gn = inbox.n;
      return { ok: true };
    }
    if (key === 't') {
      const unchanged = (chan.t || '') === value;
      if (value) chan.t = value;
      else delete chan.t;
      return { ok: true, masked_t: masked(value), status: unchanged ? 'unchanged' : 'updated' };
    }
    if (key === 'du') {
      // Site ids joined by commas, or a JSON list.
      let list;
      if (value.trim().startsWith('[')) {
        try {
          list = JSON.parse(value);
        } catch {
          return { ok: false, err: 'du must be a JSON list' };
        }
      } else list = value.split(',').map((v) => v.trim()).filter(Boolean);
      if (!Array.isArray(list)) return { ok: false, err: 'du must be a JSON list' };
      chan.du = list.map(String);
      return { ok: true };
    }
    if (key === 'username') {
      const un = value.replace(/^@/, '');
      if (un && !/^[A-Za-z0-9._]{3,35}$/.test(un)) return { ok: false, err: 'Username must be 3-35 letters, digits, dots or underscores' };
      chan.username = un ? `@${un}` : '';
      chan.un = un;
      return { ok: true, status: un ? 'PENDING_REVIEW' : '' };
    }
    chan[key] = value;
    return { ok: true };
  });

  router.add('GET', '/proc/chan?a=delete', (ctx) => {
    requireAdmin(ctx);
    const { state } = sim;
    const chan = findById(state, ctx.query.i);
    if (!chan) return { ok: false, err: 'Channel not found' };
    // Conversations keep their channel: one that still has some cannot go.
    const open = [...state.conversations.values()].filter((r) => r.c === chan.c && r.oc === chan.oc).length;
    if (open) return { ok: false, err: `This channel still has ${open} conversation${open === 1 ? '' : 's'}. Move or close them before deleting it.` };
    state.channels.splice(state.channels.indexOf(chan), 1);
    return { ok: true };
  });

  router.add('GET', '/proc/chan?a=syncavatar', (ctx) => {
    requireAdmin(ctx);
    const { state } = sim;
    const chan = findById(state, ctx.query.id);
    if (!chan) return { ok: false, err: 'Channel not found' };
    if (!state.org.logo) return { ok: false, err: 'No logo set in Organization Profile' };
    chan.avatar_url = state.org.logo;
    chan.avatar_applied = true;
    return { ok: true, avatar_url: chan.avatar_url };
  });

  router.add('GET', '/proc/chan?a=sync_rcs_status', (ctx) => {
    requireAdmin(ctx);
    const { state } = sim;
    const id = ctx.query.id;
    const chan = findById(state, id) || state.channels.find((c) => c.oc === id);
    if (!chan || !['rcs', 'rbm'].includes(chan.c)) return { ok: false, err: 'RCS channel not found' };
    const cfg = (chan.rcs_config ||= {});
    const reviewing = String(chan.st).toLowerCase() === 'reviewing' || cfg.brand_status === 'REVIEWING';
    if (reviewing) {
      const n = (rcsChecks.get(chan) || 0) + 1;
      rcsChecks.set(chan, n);
      if (n >= 2) {
        chan.st = 'Active';
        cfg.brand_status = 'VERIFIED';
        cfg.agent_status = 'LAUNCHED';
      }
    }
    return { ok: true, st: chan.st || 'Active', brand_status: cfg.brand_status || '', agent_status: cfg.agent_status || '' };
  });

  // Web-builder sites of the organisation's builder account ("DU_USER").
  router.add('GET', '/getvars', (ctx) => {
    requireUser(ctx);
    if (!('dusites' in ctx.query)) throw httpError(400, 'unknown request');
    const { org } = sim.state;
    if (!org.duUser) return { ok: 0, err: 'No site builder account' };
    return { ok: 1, data: { ...(org.duSites || {}) } };
  });
}

module.exports = { register, publicChannel, rawQuery };
