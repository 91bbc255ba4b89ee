'use strict';
// WhatsApp Business set-up: Meta configuration, Embedded Signup's finish
// call, manual connections, and username suggestions and availability.
// Username writes go through "cu" in channels.js with the rules of
// lib/wa-usernames.js.

const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId } = require('../state');
const { rawQuery } = require('./channels');
const { availability } = require('../wa-usernames');

const APP_ID = '1077207914291145';
const DEFAULT_CONFIG_ID = 'sim-wa-config-1';
// The number Meta's signup stand-in hands over, and its verified name.
const SIGNUP_NUMBER = '14155550166';
const SIGNUP_NAME = 'Harbour & Pine';

function requireAdmin(ctx) {
  const user = requireUser(ctx);
  if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
  return user;
}

function addChannel(state, fields, g) {
  const inbox = state.inboxes.find((b) => b.id === g);
  const d = Math.floor(Date.now() / 1000);
  const chan = { id: newId(d), c: 'wa', st: 'Active', d, s: state.org.id, fr: '', ...fields, g: inbox.id, gn: inbox.n };
  state.channels.push(chan);
  return chan;
}

const waChannel = (state, q) => state.channels.find((c) => (c.id === q.id || c._id === q.id) && ['wa', 'whatsapp'].includes(c.c));

function register(router, sim) {
  const configId = () => (sim.state.org.waConfigId !== undefined ? sim.state.org.waConfigId : DEFAULT_CONFIG_ID);

  router.add('GET', '/proc/chan?a=waconfig', 'query', (ctx) => {
    requireAdmin(ctx);
    return { ok: true, app_id: APP_ID, config_id: configId() };
  });

  router.add('GET', '/proc/chan?a=wasaveconfig', 'query', (ctx) => {
    const user = requireAdmin(ctx);
    if (user.super !== true) return { ok: false, err: 'Only operators can change the Meta configuration' };
    const id = String(ctx.query.config_id || '').trim();
    if (!/^[A-Za-z0-9_-]{3,64}$/.test(id)) return { ok: false, err: 'Invalid config_id' };
    sim.state.org.waConfigId = id;
    return { ok: true };
  });

  router.add('POST', '/proc/chan?a=wa_embedded_finish', 'json', async (ctx) => {
    requireAdmin(ctx);
    const b = await ctx.body();
    if (b.a !== 'wa_embedded_finish') return { ok: false, err: 'Missing action' };
    if (!b.code) return { ok: false, err: 'Missing authorization code' };
    if (!b.phone_number_id || !b.waba_id) return { ok: false, err: "No phone number was selected in Meta's signup" };
    if (!sim.state.inboxes.some((x) => x.id === b.g)) return { ok: false, err: 'Unknown inbox' };
    const chan = addChannel(
      sim.state,
      { oc: SIGNUP_NUMBER, n: `WhatsApp (${SIGNUP_NUMBER.slice(-4)})`, osn: SIGNUP_NAME, fr: String(b.fr || ''), phone_number_id: String(b.phone_number_id), waba_id: String(b.waba_id), name_status: 'APPROVED', username: '', un: '', t: `EAAGsignup${String(b.code).slice(-6)}` },
      b.g,
    );
    return { ok: true, oc: chan.oc, verified_name: SIGNUP_NAME };
  });

  router.add('GET', '/proc/chan?a=waadd', 'query', (ctx) => {
    requireAdmin(ctx);
    const q = rawQuery(ctx.url);
    const phone = String(q.phone || '').replace(/\D/g, '');
    if (phone.length < 10) return { ok: false, err: 'Phone number must have country code and number' };
    if (!q.token) return { ok: false, err: 'Missing token' };
    if (q.token.toLowerCase().includes('invalid')) return { ok: false, err: '(#190) Invalid OAuth access token' };
    if (!q.phone_number_id || !q.waba_id) return { ok: false, err: 'Missing phone_number_id or waba_id' };
    if (!sim.state.inboxes.some((x) => x.id === q.g)) return { ok: false, err: 'Unknown inbox' };
    if (sim.state.channels.some((c) => ['wa', 'whatsapp'].includes(c.c) && c.oc === phone)) return { ok: false, err: 'This number is already connected' };
    const un = String(q.username || '').replace(/^@/, '');
    const chan = addChannel(sim.state, { oc: phone, n: q.n || 'WhatsApp', fr: q.fr || '', t: q.token, phone_number_id: q.phone_number_id, waba_id: q.waba_id, username: un ? `@${un}` : '', un, name_status: 'PENDING_REVIEW' }, q.g);
    return { ok: true, id: chan.id };
  });

  router.add('GET', '/proc/chan?a=wasuggestions', 'query', (ctx) => {
    requireAdmin(ctx);
    if (!waChannel(sim.state, ctx.query)) return { ok: false, err: 'WhatsApp channel not found' };
    return { ok: true, suggestions: ['harbourpine.shop', 'harbourpine_hq', 'harbourandpine'] };
  });

  router.add('GET', '/proc/chan?a=wacheckun', 'query', (ctx) => {
    requireAdmin(ctx);
    if (!waChannel(sim.state, ctx.query)) return { ok: false, err: 'WhatsApp channel not found' };
    return availability(String(ctx.query.username || '').toLowerCase());
  });
}

module.exports = { register, APP_ID, DEFAULT_CONFIG_ID, SIGNUP_NUMBER };
