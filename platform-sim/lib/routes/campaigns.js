'use strict';
// Broadcast campaigns: the list, writes, deletes, uploads, summaries, A/B
// statistics and winner roll-out; the link shortener with its per-campaign
// statistics; the e-mail assistant; the organisation profile read; and the
// channel list the campaign editors read. (The drip actions of
// "/proc/campaigns" live in drip.js: the router dispatches per action.)
//
// A broadcast saved ready with no date and no frequency ("now") is marked
// sent shortly after, and the organisation hears of it with a `ty` "camp" frame.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { newId, nowSec } = require('../state');
const { publicChannel } = require('./channels');

const SHORT_HOST = 'qmr.link';
// How long a "now" broadcast stays pending before the simulator reports it sent.
const SEND_DELAY_MS = 1500;
const DAY = 86400;

const textOf = (html) =>
  String(html || '')
    .replace(/<(head|style|script|xml)\b[\s\S]*?<\/\1>/gi, ' ')
    .replace(/<[^>]*>/g, ' ')
    .replace(/&(nbsp|amp|lt|gt|quot|#39);/g, (m, e) => ({ nbsp: ' ', amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[e])
    .replace(/\s+/g, ' ')
    .trim();

// The demo organisation's broadcasts: two drafts, two scheduled, two sent
// (one of them an A/B test with statistics).
function seedBroadcasts(state) {
  const now = nowSec();
  const tag = (n) => (state.tags.find((t) => t.n === n) || state.tags[0] || {}).id || '';
  const chan = (code) => (state.channels.find((c) => c.c === code) || {}).id || '';
  const sms = chan('tw');
  const mail = chan('gm');
  const ahead = new Date((now + 5 * DAY) * 1000);
  const base = { sub: '', mjml: '', summary: '', me: '', segs: [], re: 0, stz: 'America/New_York', stz_strategy: 'stagger', broadcast_type: 'standard', rcs_enabled: 1, rcs_carrier_fallback: 0, exclude_unsubscribed: 1, auto_track_links: true, link_click_tag: '', is_ab_test: false, variants: [] };
  const list = [
    { ...base, id: newId(now - 9 * DAY), n: 'Spring sale teaser', b: 'Hi {FIRST}, our spring sale starts soon. Reply STOP to opt out.', tags: [tag('VIP')], ch: [sms], r: 0, s: 0, d: now - 9 * DAY },
    {
      ...base,
      id: newId(now - 8 * DAY),
      n: 'Newsletter: new arrivals',
      sub: 'New arrivals at Harbour & Pine',
      b: '<!doctype html><html><head><style>p{color:#333}</style></head><body><div><p>Hello {FIRST},</p><p>Fresh stock of rain jackets &amp; boots is in.</p></div></body></html>',
      tags: [tag('Customer')],
      ch: [mail],
      r: 0,
      s: 0,
      d: now - 8 * DAY,
    },
    { ...base, id: newId(now - 3 * DAY), n: 'Weekend workshop reminder', b: 'Hi {FIRST}, see you at our repair workshop on Saturday!', tags: [tag('Customer')], ch: [sms], r: 1, s: 0, sdy: ahead.getUTCFullYear(), sdm: ahead.getUTCMonth() + 1, sdd: ahead.getUTCDate(), sth: 10, stm: 0, stz: 'America/Chicago', tcpa_guard: 1, d: now - 3 * DAY },
    { ...base, id: newId(now - 2 * DAY), n: 'Weekly tips', b: 'Tip of the week from {ORG}: waterproof your boots twice a season.', tags: [tag('Lead')], ch: [sms], r: 1, s: 0, frequency: { type: 'weekly', days: ['Mon', 'Wed', 'Fri'], timeWindow: '09:00', startDate: ahead.toISOString().slice(0, 10) + ' 09:00' }, d: now - 2 * DAY },
    { ...base, id: newId(now - 20 * DAY), n: 'Holiday hours', b: 'Hi {FIRST}, we are open 9-5 over the holidays.', tags: [tag('VIP')], ch: [sms], r: 1, s: 9, d: now - 20 * DAY },
    {
      ...base,
      id: newId(now - 14 * DAY),
      n: 'Winter boots A/B',
      b: 'Winter boots are 20% off this week, {FIRST}!',
      b_alt: 'Cold feet? Our winter boots are 20% off until Sunday.',
      tags: [tag('Customer')],
      ch: [sms],
      r: 1,
      s: 9,
      is_ab_test: true,
      variants: [
        { id: 'A', name: 'Variant A (Control)', text: 'Winter boots are 20% off this week, {FIRST}!', me: '' },
        { id: 'B', name: 'Variant B (Challenger)', text: 'Cold feet? Our winter boots are 20% off until Sunday.', me: '' },
      ],
      ab_config: { sample_pct: 20, equal_split: false, metric: 'reply_rate', duration_hours: 4, auto_rollout: true },
      d: now - 14 * DAY,
    },
  ];
  const abId = list[5].id;
  return {
    holdSends: false,
    heldSends: [],
    broadcasts: list,
    abStats: {
      [abId]: {
        variants: [
          { id: 'A', name: 'Variant A (Control)', delivered: 200, replies: 12, clicks: 30 },
          { id: 'B', name: 'Variant B (Challenger)', delivered: 198, replies: 19, clicks: 41 },
        ],
        holdout_status: 'holdout',
        winner_variant_id: '',
        metric: 'reply_rate',
      },
    },
    linkStats: {
      [abId]: { total_sent: 398, delivered: 391, unique_clicks: 64, total_clicks: 71, ctr: 16.4, devices: { mobile: 52, desktop: 12 }, top_links: [{ slug: 'wb20', target_url: 'https://harbourpine.example/boots', clicks_count: 71, unique_clicks: 64 }] },
    },
  };
}

function campaignsOf(sim) {
  const st = sim.state;
  if (!st.campaigns) st.campaigns = seedBroadcasts(st);
  return st.campaigns;
}

const findBroadcast = (sim, id) => campaignsOf(sim).broadcasts.find((b) => b.id === id) || null;

// The control interface can refuse the next broadcast write; routes take it with this.
function takeRefusal(sim) {
  const c = campaignsOf(sim);
  const refuse = c.refuseNext || '';
  c.refuseNext = '';
  return refuse;
}

function markSent(sim, id) {
  const rec = findBroadcast(sim, id);
  if (!rec || rec.r !== 1 || rec.s === 9 || rec.sdy !== undefined || rec.frequency) return false;
  rec.s = 9;
  rec.sent_at = nowSec();
  sim.realtime.send(sim.state.org.id, '#all#', { ty: 'camp', a: 'sent', id });
  return true;
}

// While sends are held (a test's control), "now" broadcasts wait for a release instead of the delay.
function scheduleSend(sim, id) {
  const c = campaignsOf(sim);
  if (c.holdSends) c.heldSends.push(id);
  else sim.later(SEND_DELAY_MS, () => markSent(sim, id));
}

function register(router, sim) {
  router.add('GET', '/proc/campaigns?a=r2', (ctx) => {
    requireUser(ctx);
    return { ok: true, data: campaignsOf(sim).broadcasts };
  });

  router.add('POST', '/proc/campaigns?a=w', 'multipart', async (ctx) => {
    requireUser(ctx);
    const b = await ctx.body();
    let rec;
    try {
      rec = JSON.parse(String(b.data ?? ''));
    } catch {
      throw httpError(400, 'data must be a broadcast record as JSON');
    }
    if (!rec || typeof rec !== 'object' || Array.isArray(rec)) throw httpError(400, 'data must be a broadcast record as JSON');
    const refusal = takeRefusal(sim);
    if (refusal) return { ok: false, err: refusal };
    if (typeof rec.n !== 'string' || !rec.n.trim()) return { ok: false, err: 'Broadcast name is required' };
    const list = campaignsOf(sim).broadcasts;
    const old = rec.id ? list.find((x) => x.id === rec.id) : null;
    if (rec.id && !old) return { ok: false, err: 'Broadcast not found' };
    const stored = { ...rec, id: old ? old.id : newId(), d: old ? old.d : nowSec() };
    if (old) list[list.indexOf(old)] = stored;
    else list.unshift(stored);
    if (stored.r === 1 && stored.s !== 9 && stored.sdy === undefined && !stored.frequency) scheduleSend(sim, stored.id);
    return { ok: true, replace: { id: stored.id } };
  });

  router.add('GET', '/proc/campaigns?a=d', (ctx) => {
    requireUser(ctx);
    const refusal = takeRefusal(sim);
    if (refusal) return { ok: false, err: refusal };
    const c = campaignsOf(sim);
    const i = c.broadcasts.findIndex((x) => x.id === ctx.query.i);
    if (i < 0) return { ok: false, err: 'Broadcast not found' };
    c.broadcasts.splice(i, 1);
    return { ok: true };
  });

  router.add('POST', '/proc/campaigns?a=upload', 'multipart', async (ctx) => {
    requireUser(ctx);
    const b = await ctx.body();
    const file = b.file;
    if (!file || typeof file !== 'object' || !file.size) return { ok: false, err: 'No file received' };
    const safe = String(file.name || 'file').replace(/[^A-Za-z0-9._-]/g, '_').slice(-80);
    return { ok: true, me: `/clientfiles/campaigns/${newId()}-${safe}` };
  });

  // The platform's summaries are written by its assistant; the simulator
  // gives the first words of the body's text instead.
  router.add('GET', '/proc/campaigns?a=ai_summary', (ctx) => {
    requireUser(ctx);
    const rec = findBroadcast(sim, ctx.query.id);
    if (!rec) return { ok: false, err: 'Broadcast not found' };
    const words = textOf(rec.b).split(' ').slice(0, 14).join(' ');
    rec.summary = words ? `${words}…` : '';
    return { ok: true, summary: rec.summary };
  });

  router.add('GET', '/proc/campaigns?a=ab_stats', (ctx) => {
    requireUser(ctx);
    const rec = findBroadcast(sim, ctx.query.id);
    if (!rec) return { ok: false, err: 'Broadcast not found' };
    const stats = campaignsOf(sim).abStats[rec.id];
    if (!stats) return { ok: true, variants: [], holdout_status: 'pending', winner_variant_id: '', metric: (rec.ab_config && rec.ab_config.metric) || 'reply_rate' };
    return { ok: true, ...stats };
  });

  router.add('POST', '/proc/campaigns?a=ab_winner_rollout', 'json', async (ctx) => {
    requireUser(ctx);
    const { id, winner_variant_id: winner } = await ctx.body();
    const refusal = takeRefusal(sim);
    if (refusal) return { ok: false, err: refusal };
    const rec = findBroadcast(sim, String(id || ''));
    if (!rec) return { ok: false, err: 'Broadcast not found' };
    const stats = campaignsOf(sim).abStats[rec.id];
    if (!stats || !stats.variants.some((v) => v.id === winner)) return { ok: false, err: 'Unknown variant' };
    stats.holdout_status = 'rolled_out';
    stats.winner_variant_id = winner;
    return { ok: true, holdout_status: 'rolled_out', winner_variant_id: winner };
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
    links.push({ url: String(b.url), short_url: shortUrl, contactId: String(b.contactId || ''), chatId: String(b.chatId || ''), campaignId: String(b.campaignId || '') });
    return { ok: true, short_url: shortUrl, saved_chars: Math.max(0, String(b.url).length - shortUrl.length) };
  });

  // Statistics exist only for broadcasts the platform has sent and tracked;
  // others answer `stats: null` rather than figures nobody measured.
  router.add('GET', '/proc/shortlink?a=stats', (ctx) => {
    requireUser(ctx);
    const id = String(ctx.query.campaign_id || '');
    if (!id) return { ok: false, error: 'campaign_id is required' };
    return { ok: true, stats: campaignsOf(sim).linkStats[id] || null };
  });

  router.add('POST', '/proc2/email-ai', 'json', async (ctx) => {
    requireUser(ctx);
    const b = await ctx.body();
    const c = campaignsOf(sim);
    c.aiUsed = c.aiUsed || 0;
    const usage = () => ({ daily_used: c.aiUsed, daily_limit: 40, daily_remaining: Math.max(0, 40 - c.aiUsed) });
    if (b.action === 'get_usage') return { ok: true, usage: usage() };
    if (!b.org_info || typeof b.org_info !== 'object') return { ok: false, error: 'org_info is required' };
    if (c.aiUsed >= 40) return { ok: false, error: 'Daily AI limit reached', usage: usage() };
    const org = String(b.org_info.name || 'our team');
    let out;
    switch (b.action) {
      case 'generate_text':
        out = { text: `${String(b.prompt || 'News').trim()} — a note from ${org}.` };
        break;
      case 'improve_text':
        out = { text: String(b.text || '').trim().replace(/\s+/g, ' ') };
        break;
      case 'generate_subject':
        out = { subjects: [`News from ${org}`, `${org}: something new for you`, 'A quick update'] };
        break;
      case 'generate_template':
        out = { content: `<mjml><mj-body><mj-section><mj-column><mj-text>Hello {FIRST}, news from ${org}.</mj-text></mj-column></mj-section></mj-body></mjml>` };
        break;
      default:
        return { ok: false, error: 'Unknown action' };
    }
    c.aiUsed++;
    return { ok: true, ...out, usage: usage() };
  });

  router.add('GET', '/proc2/org-profile', (ctx) => {
    requireUser(ctx);
    const o = sim.state.org;
    return { ok: true, id: o.id, name: o.name, website: o.website || '', phone: o.phone || '', lo: o.logo || '' };
  });

  router.add('GET', '/proc2/chan?a=ro', (ctx) => {
    requireUser(ctx);
    return { ok: true, ch: sim.state.channels.map(publicChannel) };
  });

  // { refuse: "message" } makes the next broadcast write, delete or roll-out answer ok:false with it.
  router.add('POST', '/__sim/campaigns/refuse-next', async (ctx) => {
    const { refuse } = await ctx.body();
    campaignsOf(sim).refuseNext = typeof refuse === 'string' && refuse ? refuse : 'Refused by the platform';
    return { ok: true };
  });

  // { on }: holds "now" broadcasts as pending until POST /__sim/campaigns/release sends them.
  router.add('POST', '/__sim/campaigns/hold-sends', async (ctx) => {
    const { on } = await ctx.body();
    const c = campaignsOf(sim);
    c.holdSends = on !== false;
    return { ok: true, holding: c.holdSends };
  });

  router.add('POST', '/__sim/campaigns/release', () => {
    const c = campaignsOf(sim);
    const ids = c.heldSends.splice(0);
    return { ok: true, sent: ids.filter((id) => markSent(sim, id)) };
  });

  router.add('GET', '/__sim/campaigns', () => ({ ok: true, broadcasts: campaignsOf(sim).broadcasts, abStats: campaignsOf(sim).abStats, shortLinks: sim.state.shortLinks || [] }));
}

module.exports = { register };
