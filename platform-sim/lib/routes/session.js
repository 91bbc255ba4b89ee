'use strict';
// Sign-in, the session record and sign-out.

const crypto = require('node:crypto');
const { httpError } = require('../router');
const { userByEmail } = require('../state');
const { buildGvars } = require('../gvars');

const BAD_LOGIN = 'Invalid email or password.';
const INACTIVE = 'This account has been deactivated. Ask an administrator of your organization to reactivate it.';

// Lower-case hex SHA-512 of normalised e-mail + password + salt: what the
// client sends as `p3`.
function signinDigest(email, password, salt) {
  return crypto.createHash('sha512').update(`${email}${password}${salt}`, 'utf8').digest('hex');
}

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

function sessionCookie(token, maxAge) {
  return `s2=${token}; Path=/; HttpOnly; SameSite=Lax; Max-Age=${maxAge}`;
}

function notSignedIn(ctx) {
  const expired = ctx.sim.sessions.isExpired(ctx.token);
  return { ok: false, err: expired ? 'Session expired. Please sign in again.' : 'Not signed in', expired };
}

function register(router, sim) {
  router.add('POST', '/api/signinup', 'json', async (ctx) => {
    const body = await ctx.body();
    if (body.a !== 'signin') return { ok: false, msg: 'Sign-up is not available here; ask your administrator for an invitation.' };
    const email = String(body.e || '').trim().toLowerCase();
    const user = userByEmail(sim.state, email);
    // The same answer for an unknown user and a wrong password.
    if (!user || typeof body.p3 !== 'string' || !sameText(body.p3.toLowerCase(), signinDigest(email, user.password, sim.config.salt))) {
      return { ok: false, msg: BAD_LOGIN };
    }
    if (user.active === false) return { ok: false, msg: INACTIVE };
    const token = sim.sessions.create(user.id, sim.state.org.id);
    ctx.res.setHeader('Set-Cookie', sessionCookie(token, 30 * 86400));
    return { ok: true, s: token, token, uid: user.id, os: sim.state.org.id, msg: 'Signed in' };
  });

  const getvars = (ctx) => (ctx.session ? buildGvars(sim, ctx.session) : notSignedIn(ctx));
  router.add('GET', '/proc2/getvars', getvars);
  router.add('GET', '/proc/getvars', getvars);

  const amiloggedin = (ctx) => (ctx.session ? { ok: true, uid: ctx.session.uid, os: ctx.session.os } : notSignedIn(ctx));
  for (const path of ['/proc2/amiloggedin', '/proc/amiloggedin', '/amiloggedin']) router.add('GET', path, amiloggedin);

  router.add(['GET', 'POST'], '/signout', 'query', (ctx) => {
    if (ctx.token) {
      sim.realtime.dropToken(ctx.token);
      sim.sessions.remove(ctx.token);
    }
    ctx.res.setHeader('Set-Cookie', sessionCookie('', 0));
    if (ctx.query.reason) sim.log(`sign-out (reason: ${ctx.query.reason})`);
    return { ok: true };
  });

  // { VC?, expire?: { email | uid | token }, gvars?: fields merged into every record (null removes) }
  router.add('POST', '/__sim/set', async (ctx) => {
    const body = await ctx.body();
    const out = { ok: true };
    if (body.VC !== undefined) {
      sim.state.vc = String(body.VC);
      // Open windows hear of the new version code at once.
      out.delivered = sim.realtime.send(sim.state.org.id, '#all#', { a: 'version', type: 'version', VC: sim.state.vc });
    }
    if (body.expire) {
      const { email, uid, token } = body.expire;
      const user = email ? userByEmail(sim.state, email) : null;
      if (email && !user) throw httpError(404, `no user ${email}`);
      const tokens = sim.sessions.expire({ token, uid: user ? user.id : uid });
      for (const t of tokens) sim.realtime.dropToken(t);
      out.expired = tokens.length;
    }
    if (body.gvars !== undefined) {
      if (body.gvars === null || typeof body.gvars !== 'object' || Array.isArray(body.gvars)) throw httpError(400, 'gvars must be an object');
      for (const [k, v] of Object.entries(body.gvars)) {
        if (v === null) delete sim.gvarsOverrides[k];
        else sim.gvarsOverrides[k] = v;
      }
      out.gvars = sim.gvarsOverrides;
    }
    return out;
  });
}

module.exports = { register, signinDigest };
