'use strict';
// Cross-origin access for the client's embedded copy: its pages live on the
// embedded-asset origin and call this platform with credentials.

const ALLOWED_HEADERS = [
  'Authorization', 'Content-Type', 'Accept', 'X-Session-Token', 'X_FILENAME', 'X-Filename',
  'X-Requested-With', 'Cache-Control',
].join(', ');
const ALLOWED_METHODS = 'GET, POST, PUT, DELETE, OPTIONS';

function escapeRe(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// The embedded origins: "<scheme>://<host>" as the desktop host serves it, and
// "http://<host>[:port]" as a browser test serves the same build.
function embeddedOriginMatcher({ scheme = 'quillmere', host = 'bundle.localhost' } = {}) {
  const re = new RegExp(`^(?:${escapeRe(scheme)}://${escapeRe(host)}|http://${escapeRe(host)}(?::\\d{1,5})?)$`, 'i');
  return (origin) => typeof origin === 'string' && re.test(origin);
}

// Sets the CORS headers on res when the request comes from an embedded origin.
// Returns true when the headers were granted.
function applyCors(req, res, isEmbedded) {
  const origin = req.headers.origin;
  res.setHeader('Vary', 'Origin');
  if (!isEmbedded(origin)) return false;
  res.setHeader('Access-Control-Allow-Origin', origin);
  res.setHeader('Access-Control-Allow-Credentials', 'true');
  if (req.method === 'OPTIONS') {
    res.setHeader('Access-Control-Allow-Methods', ALLOWED_METHODS);
    res.setHeader('Access-Control-Allow-Headers', ALLOWED_HEADERS);
    res.setHeader('Access-Control-Max-Age', '600');
  }
  return true;
}

module.exports = { embeddedOriginMatcher, applyCors, ALLOWED_HEADERS, ALLOWED_METHODS };
