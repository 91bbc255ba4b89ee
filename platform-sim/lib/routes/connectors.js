'use strict';
// Social and messaging-app connectors: token connections that create their
// channel kind, Meta pages chosen from the read's `cha`, and stand-ins for
// the providers' whole-window sign-ins that come back to the channel page.

const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId } = require('../state');
const { rawQuery } = require('./channels');
const { embeddedOriginMatcher } = require('../cors');

// A token containing this word is refused by the "provider" (see README).
const REFUSED_MARK = 'invalid';

function requireAdmin(ctx) {
  const user = requireUser(ctx);
  if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
  return user;
}

function inboxFor(state, g) {
  return state.inboxes.find((b) => b.id === g) || state.inboxes.find((b) => b.n === 'Main') || state.inboxes[0];
}

function addChannel(state, fields, g) {
  const inbox = inboxFor(state, g);
  const d = Math.floor(Date.now() / 1000);
  const chan = { id: newId(d), st: 'Active', d, s: state.org.id, fr: '', ...fields, g: inbox.id, gn: inbox.n };
  state.channels.push(chan);
  return chan;
}

const refused = (v) => typeof v === 'string' && v.toLowerCase().includes(REFUSED_MARK);
const TG_TOKEN = /^[0-9]{8,11}:[a-zA-Z0-9_-]{35}$/;

// Each token connection: what it needs and the channel it makes.
const TOKEN_CONNECTIONS = {
  tgadd: (b) => {
    if (!b.token) return 'Missing token';
    if (!TG_TOKEN.test(b.token) || refused(b.token)) return 'Unauthorized: the bot token was rejected by Telegram (getMe returned 401)';
    const id = b.token.split(':')[0];
    return { c: 'tg', oc: id, n: b.n || `Telegram bot ${id}`, bot_username: `bot${id.slice(-4)}_bot` };
  },
  tgbadd: (b) => {
    if (!b.token) return 'Missing token';
    if (!TG_TOKEN.test(b.token) || refused(b.token)) return 'Unauthorized: the bot token was rejected by Telegram';
    const id = b.token.split(':')[0];
    return { c: 'tgb', oc: id, n: b.n || `Telegram Business ${id}`, bot_username: `bot${id.slice(-4)}_bot` };
  },
  slackadd: (b) => {
    if (!b.token && !b.channel_id) return 'Missing token or channel_id';
    if (refused(b.token)) return 'invalid_auth: the Slack token is not valid';
    if (!['true', 'false'].includes(b.shared)) return 'shared must be "true" or "false"';
    const oc = b.channel_id || `C${Date.now().toString(36).toUpperCase()}`;
    return { c: 'slack', oc, n: b.n || `#${oc}`, channel_id: oc, workspace: b.workspace || '', shared: b.shared === 'true' };
  },
  teamsadd: (b) => {
    if (!b.token && !b.tenant_id) return 'Missing token or tenant_id';
    if (refused(b.token)) return 'AADSTS7000215: Invalid client secret provided';
    if (!['true', 'false'].includes(b.shared)) return 'shared must be "true" or "false"';
    const oc = b.channel_id || b.tenant_id || 'teams-bot';
    return { c: 'msteams', oc, n: b.n || 'Microsoft Teams', tenant_id: b.tenant_id || '', shared: b.shared === 'true' };
  },
  lineadd: (b) => {
    if (!b.token) return 'Missing token';
    if (refused(b.token)) return 'Authentication failed: invalid channel access token';
    return { c: 'line', oc: `@line${b.token.length}`, n: b.n || 'LINE', basic_id: `@${b.token.slice(0, 6).toLowerCase()}` };
  },
  wechatadd: (b) => {
    if (!b.appid) return 'Missing appid';
    if (refused(b.appsecret)) return 'errcode 40125: invalid appsecret';
    return { c: 'wechat', oc: b.appid, n: b.n || 'WeChat' };
  },
  viberadd: (b) => {
    if (!b.token) return 'Missing token';
    if (refused(b.token)) return 'Viber: invalid auth token';
    return { c: 'viber', oc: `viber-${b.token.slice(-6)}`, n: b.n || 'Viber', sender_name: b.n || 'Viber' };
  },
  tiktokadd: (b) => {
    if (!b.token && !b.username) return 'Missing token or username';
    if (refused(b.token)) return 'TikTok: access token invalid or expired';
    const username = String(b.username || '').replace(/^@/, '') || 'tiktok_business';
    return { c: 'tt', oc: username, n: b.n || `TikTok @${username}`, username };
  },
  liadd: (b) => {
    if (!b.token) return 'Missing token';
    if (refused(b.token)) return 'LinkedIn: invalid access token';
    return { c: 'li', oc: b.company || 'linkedin-profile', n: b.n || 'LinkedIn' };
  },
};

const GET_CONNECTIONS = {
  gbpadd: (q) => {
    if (!q.agent_id) return 'Missing agent_id';
    if (refused(q.token)) return 'PERMISSION_DENIED: the service account key was rejected';
    return { c: 'gbp', oc: q.agent_id, n: q.n || 'Google Business Chat' };
  },
  gbradd: (q) => {
    if (!q.location_id) return 'Missing location_id';
    if (refused(q.token)) return 'API key not valid. Please pass a valid API key.';
    return { c: 'gbr', oc: q.location_id, n: q.n || 'Google Reviews' };
  },
};

function register(router, sim) {
  const isEmbedded = embeddedOriginMatcher({ scheme: sim.config.assetScheme, host: sim.config.assetHost });

  for (const [action, make] of Object.entries(TOKEN_CONNECTIONS)) {
    router.add('POST', `/proc/chan?a=${action}`, 'multipart', async (ctx) => {
      requireAdmin(ctx);
      const b = await ctx.body();
      if (b.a !== action) return { ok: false, err: 'Missing action' };
      // The inbox is required except where the connection names it "if set".
      if (!b.g && !['tiktokadd', 'liadd'].includes(action)) return { ok: false, err: 'Missing g' };
      if (b.g && !sim.state.inboxes.some((x) => x.id === b.g)) return { ok: false, err: 'Unknown inbox' };
      const made = make(b);
      if (typeof made === 'string') return { ok: false, err: made };
      const chan = addChannel(sim.state, { ...made, fr: b.fr || '' }, b.g);
      return { ok: true, id: chan.id };
    });
  }

  for (const [action, make] of Object.entries(GET_CONNECTIONS)) {
    router.add('GET', `/proc/chan?a=${action}`, 'query', (ctx) => {
      requireAdmin(ctx);
      const q = rawQuery(ctx.url);
      if (!q.g || !sim.state.inboxes.some((x) => x.id === q.g)) return { ok: false, err: 'Unknown inbox' };
      const made = make(q);
      if (typeof made === 'string') return { ok: false, err: made };
      const chan = addChannel(sim.state, { ...made, fr: q.fr || '' }, q.g);
      return { ok: true, id: chan.id };
    });
  }

  // Meta pages and accounts from the read's `cha`, connected by id.
  router.add('GET', '/proc/chan?a=fbcm', 'query', (ctx) => {
    requireAdmin(ctx);
    const ids = String(ctx.query.i || '').split(',').filter(Boolean);
    if (!ids.length) return { ok: false, err: 'No pages selected' };
    const pages = sim.state.org.metaPages || [];
    const chosen = ids.map((id) => pages.find((p) => p.oc === id));
    if (chosen.some((p) => !p)) return { ok: false, err: 'Unknown page or account' };
    for (const p of chosen) {
      if (sim.state.channels.some((c) => c.oc === p.oc)) continue;
      addChannel(sim.state, { c: p.c, oc: p.oc, n: p.n }, '');
    }
    return { ok: true };
  });

  // Where a whole-window sign-in returns: an address on the client's own
  // origin (the simulator or an embedded one), never anywhere else.
  function clientReturn(ctx, address) {
    const own = `http://${ctx.req.headers.host}`;
    try {
      const u = new URL(address);
      if (u.origin === own || isEmbedded(u.origin)) return u.href;
    } catch {
      /* not an address */
    }
    return null;
  }
  function channelPage(ctx, query) {
    const ref = clientReturn(ctx, String(ctx.req.headers.referer || ''));
    const base = ref ? new URL(ref) : new URL(`http://${ctx.req.headers.host}/`);
    return `${base.origin}${base.pathname}?${query}#/channels`;
  }
  function redirect(ctx, location) {
    ctx.res.writeHead(302, { Location: location, 'Cache-Control': 'no-store' });
    ctx.res.end();
  }

  // Meta's login stand-in: straight back to `final` (the pages are already offered in `cha`).
  router.add('GET', '/api/fbauth', (ctx) => {
    const target = clientReturn(ctx, String(ctx.query.final || ''));
    if (!target) throw httpError(400, 'final must be an address on the client origin');
    redirect(ctx, target);
  });

  router.add('GET', '/api/tiktok', (ctx) => {
    if (ctx.query.a !== 'login') throw httpError(400, 'unknown request');
    addChannel(sim.state, { c: 'tt', oc: 'harbourpine_tt', n: 'TikTok @harbourpine_tt', username: 'harbourpine_tt' }, String(ctx.query.g || ''));
    redirect(ctx, channelPage(ctx, 'msg=TikTokConnected'));
  });

  router.add('GET', '/api/linkedin', (ctx) => {
    if (ctx.query.a !== 'login') throw httpError(400, 'unknown request');
    addChannel(sim.state, { c: 'li', oc: 'urn:li:organization:4242', n: 'Harbour & Pine on LinkedIn' }, '');
    redirect(ctx, channelPage(ctx, 'msg=ChannelAdded'));
  });

  // X's app credentials are not configured in the demo organisation.
  router.add('GET', '/api/twitter', (ctx) => {
    if (ctx.query.a !== 'login') throw httpError(400, 'unknown request');
    redirect(ctx, channelPage(ctx, 'err=TwitterConfigError'));
  });
}

module.exports = { register, REFUSED_MARK };
