'use strict';
// Endpoint table. A route is a method ("GET", "POST", or "ANY") and a path,
// optionally with the action query key `a` ("/proc2/chat?a=listchat"; "?a="
// alone matches only requests without an action), or a path prefix ending in
// "*" ("/js/langs/*", the rest given as ctx.rest).

function createRouter() {
  const exact = new Map(); // "METHOD path?a=action" or "METHOD path" -> handler
  const prefixes = []; // { method, prefix, handler }

  function add(methods, spec, handler) {
    for (const method of [].concat(methods)) {
      if (spec.endsWith('*')) {
        prefixes.push({ method, prefix: spec.slice(0, -1), handler });
        prefixes.sort((x, y) => y.prefix.length - x.prefix.length);
      } else {
        exact.set(`${method} ${spec}`, handler);
      }
    }
  }

  // The handler for a request and the rest of a prefix match, or null.
  function match(method, pathname, action) {
    for (const m of [method, 'ANY']) {
      const withAction = exact.get(`${m} ${pathname}?a=${action}`);
      if (withAction) return { handler: withAction, rest: '' };
      const h = exact.get(`${m} ${pathname}`);
      if (h) return { handler: h, rest: '' };
    }
    for (const p of prefixes) {
      if ((p.method === method || p.method === 'ANY') && pathname.startsWith(p.prefix)) {
        return { handler: p.handler, rest: pathname.slice(p.prefix.length) };
      }
    }
    return null;
  }

  return { add, match };
}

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
