'use strict';
// What the client's main layout asks: switching organisation, the
// organisation's website (with a DNS check) and the password change by e-mailed code.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { orgsOf, currentOrg } = require('../orgs');
const { isAdmin } = require('../access');
const { signinDigest } = require('./session');

const CODE_TTL_MS = 15 * 60 * 1000;
const RESEND_COOLDOWN_S = 60;
const DOMAIN = /^(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,}$/;

// "ab***@example.com"
function maskEmail(email) {
  const [name, host] = String(email).split('@');
  return `${name.slice(0, 2)}***@${host || ''}`;
}

// The simulator resolves nothing: every well-formed domain has an A record
// except those under the reserved top-level name "invalid", which never resolve.
function hasARecord(domain) {
  return !domain.endsWith('.invalid');
}

function register(router, sim) {
  const codes = () => {
    if (!sim.state.passwordCodes) sim.state.passwordCodes = new Map(); // uid -> { code, expires, sentAt }
    return sim.state.passwordCodes;
  };

  router.add('POST', '/proc2/org?a=switch', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const { os } = await ctx.body();
    const target = orgsOf(sim.state, user).find((o) => o.os === os);
    if (!target) return { ok: false, err: 'Not authorized to switch to organization' };
    if (target.active === false) return { ok: false, err: 'Organization is inactive' };
    ctx.session.os = target.os;
    return { ok: true, os: target.os };
  });

  router.add('GET', '/proc2/check-domain', (ctx) => {
    requireUser(ctx);
    const domain = String(ctx.query.domain || '').trim().toLowerCase();
    if (!DOMAIN.test(domain)) return { ok: false, error: 'Invalid domain format.' };
    if (!hasARecord(domain)) return { ok: false, error: `No DNS 'A' record found for ${domain}.` };
    return { ok: true, domain, url: `https://${domain}` };
  });

  // Administrators set the website; anyone may answer "no website" for the organisation.
  router.add('POST', '/proc2/org-profile', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const body = await ctx.body();
    const website = typeof body.website === 'string' ? body.website.trim() : '';
    if (!website) return { ok: false, error: 'website is required' };
    if (website !== 'na') {
      if (!isAdmin(user)) return { ok: false, error: 'Only administrators can change the organization website.' };
      let host = '';
      try {
        const url = new URL(website);
        if (url.protocol === 'http:' || url.protocol === 'https:') host = url.hostname;
      } catch {
        /* not an address */
      }
      if (!DOMAIN.test(host)) return { ok: false, error: 'Invalid website address.' };
    }
    const org = currentOrg(sim.state, ctx.session);
    if (org.sister) org.sister.website = website;
    else sim.state.org.website = website;
    return { ok: true, website };
  });

  router.add('POST', '/proc/changepassword', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const body = await ctx.body();
    const now = Date.now();
    if (body.action === 'send_code') {
      const prev = codes().get(user.id);
      const wait = prev ? Math.ceil((prev.sentAt + RESEND_COOLDOWN_S * 1000 - now) / 1000) : 0;
      if (wait > 0) return { ok: false, msg: `Please wait ${wait} seconds before requesting another code.`, cooldown: wait };
      const code = String(crypto.randomInt(0, 1_000_000)).padStart(6, '0');
      codes().set(user.id, { code, expires: now + CODE_TTL_MS, sentAt: now });
      sim.log(`password code sent to user ${user.id}`);
      return { ok: true, msg: 'Verification code sent.', cooldown: RESEND_COOLDOWN_S, email: maskEmail(user.email) };
    }
    if (body.action === 'change_password') {
      const entry = codes().get(user.id);
      if (!entry || entry.expires < now || String(body.code) !== entry.code) {
        return { ok: false, msg: 'Invalid or expired verification code.' };
      }
      const password = typeof body.password === 'string' ? body.password : '';
      if (password.length < 10) return { ok: false, msg: 'Password must be at least 10 characters.' };
      if (body.p3 !== signinDigest(user.email.toLowerCase(), password, sim.config.salt)) {
        return { ok: false, msg: 'Password digest does not match.' };
      }
      user.password = password;
      codes().delete(user.id);
      return { ok: true, msg: 'Password updated.' };
    }
    throw httpError(400, 'unknown action');
  });

  // Test hook: the code that would have been e-mailed.
  router.add('GET', '/__sim/password-code', (ctx) => {
    const user = sim.state.users.find((u) => u.email === ctx.query.email);
    const entry = user && codes().get(user.id);
    return entry ? { ok: true, code: entry.code } : { ok: false, err: 'no code' };
  });
}

module.exports = { register, maskEmail };
