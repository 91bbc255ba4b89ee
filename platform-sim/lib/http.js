'use strict';
// Small helpers shared by every handler: JSON answers, body reading, cookies.

const MAX_BODY = 25 * 1024 * 1024;

function sendJson(res, status, value, headers = {}) {
  const body = JSON.stringify(value);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(body);
}

function readBody(req, limit = MAX_BODY) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(Object.assign(new Error('request body too large'), { status: 413 }));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// Parses a request body by its content type into a plain object (JSON object,
// URL-encoded form or multipart form; file parts become {name, type, size}).
// Anything unparsable gives an error with status 400.
async function parseBody(req) {
  const raw = await readBody(req);
  if (raw.length === 0) return {};
  const type = String(req.headers['content-type'] || '').toLowerCase();
  const fail = (msg) => Object.assign(new Error(msg), { status: 400 });
  if (type.startsWith('application/x-www-form-urlencoded')) {
    return Object.fromEntries(new URLSearchParams(raw.toString('utf8')));
  }
  if (type.startsWith('multipart/form-data')) {
    let form;
    try {
      // The fetch Request of Node parses multipart bodies for us.
      form = await new Request('http://local/', { method: 'POST', headers: { 'content-type': req.headers['content-type'] }, body: raw }).formData();
    } catch {
      throw fail('malformed multipart body');
    }
    const out = {};
    for (const [k, v] of form.entries()) {
      out[k] = typeof v === 'string' ? v : { name: v.name, type: v.type, size: v.size };
    }
    return out;
  }
  const text = raw.toString('utf8');
  try {
    const value = JSON.parse(text);
    return value !== null && typeof value === 'object' ? value : { value };
  } catch {
    if (type.includes('json')) throw fail('malformed JSON body');
    return { text };
  }
}

// The encoding of a request's body: "none" (no body at all, whatever type it
// names), else "form", "multipart", "json" or "other", from its Content-Type.
function bodyEncoding(req) {
  const type = String(req.headers['content-type'] || '').toLowerCase().split(';')[0].trim();
  const length = req.headers['content-length'];
  const hasBody = req.headers['transfer-encoding'] !== undefined || (length !== undefined && length !== '0');
  // A type named on a request without a body describes nothing.
  if (!hasBody) return 'none';
  if (type === 'application/x-www-form-urlencoded') return 'form';
  if (type === 'multipart/form-data') return 'multipart';
  if (type === 'application/json' || /^application\/[a-z0-9.+-]*\+json$/.test(type)) return 'json';
  return 'other';
}

// Null when the body's encoding is one the route's contract uses, else the
// error text of the 415 answer. "query" accepts a request without a body; a
// route that declares nothing accepts anything.
function encodingError(req, accepted) {
  if (!accepted) return null;
  const got = bodyEncoding(req);
  if (accepted.includes(got === 'none' ? 'query' : got)) return null;
  const want = accepted.map((e) => (e === 'query' ? 'no body' : e)).join(' or ');
  return `unsupported body encoding: ${got === 'none' ? 'no body' : got === 'other' ? req.headers['content-type'] || 'no content type' : got}; this endpoint takes ${want}`;
}

function parseCookies(header) {
  const out = {};
  for (const part of String(header || '').split(';')) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    const key = part.slice(0, eq).trim();
    if (key && !(key in out)) out[key] = decodeURIComponent(part.slice(eq + 1).trim());
  }
  return out;
}

module.exports = { sendJson, readBody, parseBody, parseCookies, bodyEncoding, encodingError };
