'use strict';
// Endpoint table. A route is a method ("GET", "POST", or "ANY") and a path,
// optionally with the action query key `a` ("/proc2/chat?a=listchat"; "?a="
// alone matches only requests without an action), or a path prefix ending in
// "*" ("/js/langs/*", the rest given as ctx.rest). A route may name the body
// encodings its contract uses ("form", "multipart", "json", or "query" for a
// request whose arguments are all in the address); a request whose body is in
// another encoding is answered 415 before the handler runs.

function createRouter() {
  const exact = new Map(); // "METHOD path?a=action" or "METHOD path" -> handler
  const prefixes = []; // { method, prefix, handler }

  // add(methods, spec, handler) or add(methods, spec, accepts, handler).
  function add(methods, spec, ...rest) {
    const [accepts, handler] = rest.length > 1 ? rest : [undefined, rest[0]];
    const encodings = accepts === undefined ? null : [].concat(accepts);
    for (const e of encodings || []) if (!ENCODINGS.includes(e)) throw new Error(`unknown body encoding ${e} for ${spec}`);
    for (const method of [].concat(methods)) {
      if (spec.endsWith('*')) {
        prefixes.push({ method, prefix: spec.slice(0, -1), handler, encodings });
        prefixes.sort((x, y) => y.prefix.length - x.prefix.length);
      } else {
        exact.set(`${method} ${spec}`, { handler, encodings });
      }
    }
  }

  // The handler for a request and the rest of a prefix match, or null.
  function match(method, pathname, action) {
    for (const m of [method, 'ANY']) {
      const found = exact.get(`${m} ${pathname}?a=${action}`) || exact.get(`${m} ${pathname}`);
      if (found) return { handler: found.handler, encodings: found.encodings, rest: '' };
    }
    for (const p of prefixes) {
      if ((p.method === method || p.method === 'ANY') && pathname.startsWith(p.prefix)) {
        return { handler: p.handler, encodings: p.encodings, rest: pathname.slice(p.prefix.length) };
      }
    }
    return null;
  }

  // Every route of a method and path, for tests: [{ method, spec, encodings }].
  function list() {
    const out = [];
    for (const [key, r] of exact) {
      const space = key.indexOf(' ');
      out.push({ method: key.slice(0, space), spec: key.slice(space + 1), encodings: r.encodings });
    }
    for (const p of prefixes) out.push({ method: p.method, spec: `${p.prefix}*`, encodings: p.encodings });
    return out;
  }

  return { add, match, list };
}

const ENCODINGS = ['form', 'multipart', 'json', 'query'];

// An error that becomes a JSON answer {ok:false, err} with the given status.
function httpError(status, message) {
  return Object.assign(new Error(message), { status });
}

module.exports = { createRouter, httpError };

// The signed-in user of a request, or a 401 error.
function requireUser(ctx) {
  if (!ctx.session || !ctx.user) {
    throw httpError(401, ctx.sim.sessions.isExpired(ctx.token) ? 'Session expired. Please sign in again.' : 'Not signed in');
  }
  return ctx.user;
}

module.exports.requireUser = requireUser;
