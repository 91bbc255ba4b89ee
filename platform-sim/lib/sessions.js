'use strict';
// Session tokens issued by sign-in. Tokens are random and opaque; they are
// never logged. An expired session stays known so answers can say why.

const crypto = require('node:crypto');

function createSessions() {
  const byToken = new Map();

  return {
    create(uid, os) {
      const token = crypto.randomBytes(24).toString('base64url');
      byToken.set(token, { token, uid, os, created: Date.now(), expired: false });
      return token;
    },
    // The live session of a token, or null (unknown or expired).
    lookup(token) {
      const s = token ? byToken.get(token) : null;
      return s && !s.expired ? s : null;
    },
    isExpired(token) {
      const s = token ? byToken.get(token) : null;
      return Boolean(s && s.expired);
    },
    // Expires one token, or every session of a user; returns the tokens expired.
    expire({ token, uid }) {
      const out = [];
      for (const s of byToken.values()) {
        if (!s.expired && ((token && s.token === token) || (uid && s.uid === uid))) {
          s.expired = true;
          out.push(s.token);
        }
      }
      return out;
    },
    remove(token) {
      return byToken.delete(token);
    },
    clear() {
      byToken.clear();
    },
  };
}

// The session token a request carries: the X-Session-Token header, a bearer
// Authorization header, or the s2 cookie (in that order).
function tokenFromRequest(req, cookies) {
  const h = req.headers['x-session-token'];
  if (typeof h === 'string' && h.trim()) return h.trim();
  const auth = req.headers.authorization;
  if (typeof auth === 'string') {
    const m = /^Bearer\s+(\S+)$/i.exec(auth.trim());
    if (m) return m[1];
  }
  if (cookies && cookies.s2) return cookies.s2;
  return '';
}

module.exports = { createSessions, tokenFromRequest };
