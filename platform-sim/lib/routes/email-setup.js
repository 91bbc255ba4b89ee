'use strict';
// E-mail channels: IMAP mailboxes, campaign relays, and the two sign-in
// pop-ups (a stand-in for Google's consent page and for Microsoft's), which
// end on a platform page that tells the opener "chan_added".

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId } = require('../state');
const { rawQuery } = require('./channels');
const { embeddedOriginMatcher } = require('../cors');

// Demo IMAP accounts the simulator accepts (documented in the README).
const IMAP_ACCOUNTS = { 'demo.mailbox@icloud.com': 'p@ss&word=1', 'support@harbourpine.example': 'imap-demo-1' };
// A relay host the simulator answers as a real one would: anything else is unknown.
const RELAY_HOSTS = new Set(['smtp.sendgrid.net', 'smtp.mailgun.org', 'email-smtp.us-east-1.amazonaws.com', 'smtp.postmarkapp.com', 'smtp-relay.brevo.com', 'smtp.harbourpine.example']);
const RELAY_DELAY_MS = 300;

// Sign-ins started and not yet finished: code -> { kind, email, g, origin }.
const pending = new Map();

function requireAdmin(ctx) {
  const user = requireUser(ctx);
  if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
  return user;
}

const esc = (s) => String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

function sendHtml(res, html) {
  res.writeHead(200, {
    'Content-Type': 'text/html; charset=utf-8',
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; form-action 'self'",
  });
  res.end(html);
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

// The origin that opened a sign-in pop-up, from the navigation's Referer:
// the simulator's own origin or an embedded one; anything else gets nothing.
function openerOrigin(ctx, isEmbedded) {
  const own = `http://${ctx.req.headers.host}`;
  let origin = '';
  try {
    origin = new URL(String(ctx.req.headers.referer || '')).origin;
  } catch {
    origin = '';
  }
  return origin === own || isEmbedded(origin) ? origin : own;
}

function consentPage({ provider, code, email, cancelTo }) {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${esc(provider)} sign-in (simulated)</title>
<style>body{font-family:sans-serif;max-width:420px;margin:40px auto}.sim{background:#fff3cd;padding:8px;border-radius:4px}</style></head>
<body><p class="sim" data-testid="simulated">Simulated consent page of the Quillmere platform simulator: no real ${esc(provider)} account is involved.</p>
<h1>Choose an account</h1>
<form method="get" action="/sim/consent/allow"><input type="hidden" name="code" value="${esc(code)}">
<label>Account <input name="email" value="${esc(email)}" aria-label="Account"></label>
<p>Quillmere asks to read, send and manage your e-mail.</p>
<button type="submit">Allow</button> <a href="${esc(cancelTo)}" role="button">Cancel</a></form></body></html>`;
}

// The platform's last page in the pop-up: tells the opener, then closes.
function finishedPage({ email, origin }) {
  const message = JSON.stringify({ type: 'chan_added', email });
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Mailbox connected</title></head>
<body><p>Connected ${esc(email)}. You can close this window.</p>
<script>try { if (window.opener) window.opener.postMessage(${message.replace(/</g, '\\u003c')}, ${JSON.stringify(origin)}); } catch (e) {} window.close();</script></body></html>`;
}

function register(router, sim) {
  const isEmbedded = embeddedOriginMatcher({ scheme: sim.config.assetScheme, host: sim.config.assetHost });

  router.add('GET', '/proc/chan?a=imapadd', 'query', (ctx) => {
    requireAdmin(ctx);
    const q = rawQuery(ctx.url);
    for (const k of ['imap_host', 'imap_user', 'imap_pass', 'g']) if (!q[k]) return { ok: false, err: `Missing ${k}` };
    if (String(q.smtp_port) === '25') return { ok: false, err: 'Port 25 is not supported' };
    const expected = IMAP_ACCOUNTS[q.imap_user.toLowerCase()];
    if (expected === undefined) return { ok: false, err: `IMAP connect to ${q.imap_host}:${q.imap_port || 993} failed: [AUTHENTICATIONFAILED] Unknown user ${q.imap_user}` };
    if (q.imap_pass !== expected) return { ok: false, err: `IMAP connect to ${q.imap_host}:${q.imap_port || 993} failed: [AUTHENTICATIONFAILED] Invalid credentials (Failure)` };
    if (!sim.state.inboxes.some((b) => b.id === q.g)) return { ok: false, err: 'Unknown inbox' };
    const chan = addChannel(sim.state, { c: 'e', n: q.n || q.imap_user, oc: q.imap_user, email: q.imap_user, fr: q.fr || '' }, q.g);
    return { ok: true, id: chan.id };
  });

  router.add('POST', '/proc/chan?a=smtpbcadd', 'form', async (ctx) => {
    requireAdmin(ctx);
    const b = await ctx.body();
    if (b.a !== 'smtpbcadd') return { ok: false, err: 'Missing action' };
    if (!b.smtp_host || !b.from_email || !b.g) return { ok: false, err: 'Missing smtp_host, from_email or g' };
    // The platform sends a test message before it answers.
    await new Promise((resolve) => setTimeout(resolve, RELAY_DELAY_MS));
    if (String(b.smtp_port) === '25') return { ok: false, err: 'Port 25 is not supported' };
    if (!RELAY_HOSTS.has(String(b.smtp_host).toLowerCase())) return { ok: false, err: `getaddrinfo ENOTFOUND ${b.smtp_host}` };
    if (!sim.state.inboxes.some((x) => x.id === b.g)) return { ok: false, err: 'Unknown inbox' };
    const chan = addChannel(sim.state, { c: 'smtp', n: b.n || `SMTP Broadcast - ${b.from_email}`, oc: b.from_email, email: b.from_email, smtp_enc: b.smtp_enc || 'tls' }, b.g);
    return { ok: true, id: chan.id };
  });

  // Google's authorisation endpoint, as a development build reaches it.
  router.add('GET', '/sim/google/consent', (ctx) => {
    const q = ctx.query;
    const own = `http://${ctx.req.headers.host}`;
    if (q.redirect_uri !== `${own}/proc/gmail` || q.response_type !== 'code' || !q.client_id) {
      throw httpError(400, 'invalid_request: client_id, response_type=code and redirect_uri to /proc/gmail are required');
    }
    const code = crypto.randomBytes(12).toString('hex');
    pending.set(code, { kind: 'gm', g: '', origin: openerOrigin(ctx, isEmbedded) });
    sendHtml(ctx.res, consentPage({ provider: 'Google', code, email: 'harbourpine.sales@gmail.com', cancelTo: '/proc/gmail?error=access_denied' }));
  });

  // Microsoft 365 sign-in start: the stand-in consent page.
  router.add('GET', '/proc/chan?a=o365oauth', (ctx) => {
    const code = crypto.randomBytes(12).toString('hex');
    pending.set(code, { kind: 'o', g: String(ctx.query.g || ''), origin: openerOrigin(ctx, isEmbedded) });
    sendHtml(ctx.res, consentPage({ provider: 'Microsoft', code, email: 'sales@harbourpine.onmicrosoft.com', cancelTo: '/proc/gmail?error=access_denied' }));
  });

  // "Allow": back to the platform's redirect with a code, as the provider would.
  router.add('GET', '/sim/consent/allow', (ctx) => {
    const entry = pending.get(String(ctx.query.code || ''));
    if (!entry) throw httpError(400, 'unknown code');
    entry.email = String(ctx.query.email || '').trim() || 'mailbox@example.com';
    ctx.res.writeHead(302, { Location: `/proc/gmail?code=${encodeURIComponent(ctx.query.code)}&scope=email`, 'Cache-Control': 'no-store' });
    ctx.res.end();
  });

  // The platform's redirect target: creates the mailbox and tells the opener.
  router.add('GET', '/proc/gmail', (ctx) => {
    const code = String(ctx.query.code || '');
    const entry = pending.get(code);
    if (!entry || !entry.email) {
      sendHtml(ctx.res, '<!doctype html><title>Sign-in canceled</title><p>No mailbox was connected. You can close this window.</p><script>window.close()</script>');
      return;
    }
    pending.delete(code);
    addChannel(sim.state, { c: entry.kind, n: entry.email, oc: entry.email, email: entry.email }, entry.g);
    sendHtml(ctx.res, finishedPage({ email: entry.email, origin: entry.origin }));
  });
}

module.exports = { register, IMAP_ACCOUNTS, RELAY_HOSTS };
