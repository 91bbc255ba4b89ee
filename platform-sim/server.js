'use strict';
// Quillmere platform simulator: serves the built client and answers the
// platform's HTTP interface and realtime socket from a seeded demo
// organisation, on loopback. See README.md.

const http = require('node:http');
const path = require('node:path');

const { sendJson, parseBody, parseCookies, encodingError } = require('./lib/http');
const { createStatic } = require('./lib/static');
const { embeddedOriginMatcher, applyCors } = require('./lib/cors');
const { createRouter } = require('./lib/router');
const { createSessions, tokenFromRequest } = require('./lib/sessions');
const { loadState, userById } = require('./lib/state');
const { createRealtime } = require('./lib/realtime');

const ROUTE_MODULES = ['control', 'session', 'lang', 'org', 'presence', 'chat', 'contacts', 'contact-records', 'push', 'compose', 'thread', 'layout', 'inboxes', 'channels', 'fields', 'assistant', 'campaigns', 'drip', 'contact-import', 'team', 'dialer', 'attachments', 'webchat-widget', 'sms-setup', 'email-setup', 'connectors', 'whatsapp-setup', 'internal-chat', 'conversation', 'signal-setup', 'rcs-setup', 'voice-agent', 'pipeline'].map((name) => require(`./lib/routes/${name}`));

const REQUEST_LOG_LIMIT = 5000;
const FRAME_LOG_LIMIT = 5000;

// Query keys that carry passwords and provider tokens: the request log keeps only a mark.
const SECRET_KEYS = new Set(['imap_pass', 'smtp_pass', 'token', 'secret', 'appsecret']);
function maskSecrets(query) {
  const out = { ...query };
  for (const k of Object.keys(out)) if (SECRET_KEYS.has(k) && out[k]) out[k] = '***';
  return out;
}

function defaultLog(line) {
  console.log(`[sim] ${line}`);
}

function configFrom(opts) {
  const env = process.env;
  const port = opts.port ?? (env.QUILLMERE_SIM_PORT !== undefined && env.QUILLMERE_SIM_PORT !== '' ? Number(env.QUILLMERE_SIM_PORT) : 8787);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`invalid port: ${port}`);
  return {
    port,
    host: opts.host || '127.0.0.1',
    dist: path.resolve(opts.dist || path.join(__dirname, '..', 'client', 'dist')),
    salt: opts.salt || env.QUILLMERE_AUTH_SALT || 'QUILLMERE',
    assetScheme: opts.assetScheme || env.QUILLMERE_ASSET_SCHEME || 'quillmere',
    assetHost: opts.assetHost || env.QUILLMERE_ASSET_HOST || 'bundle.localhost',
    wsHost: opts.wsHost || env.QUILLMERE_SIM_WS_HOST || '127.0.0.1',
    // Delays of the "sent", "delivered" and "read" states after a reply is stored.
    sentDelay: opts.sentDelay ?? 150,
    deliveryDelays: opts.deliveryDelays || [400, 1500],
    log: opts.log || defaultLog,
  };
}

// Starts a simulator. Resolves to { port, url, sim, close }.
async function start(opts = {}) {
  const config = configFrom(opts);
  const router = createRouter();
  const sim = {
    config,
    router,
    state: loadState(),
    sessions: createSessions(),
    requests: [],
    down: false,
    // while down: hold socket upgrades instead of refusing them
    stall: false,
    // while down: take every request and socket upgrade and never answer (a silent network)
    blackhole: false,
    heldRequests: new Set(),
    gvarsOverrides: {},
    failSends: false,
    refuseNext: 0,
    loseAnswers: 0,
    pushDevices: new Map(), // user id -> [{ endpoint, keys, ua, created }]
    activeDevices: new Map(), // user id -> device id -> its last active heartbeat
    timers: new Set(),
    realtime: null,
    // Runs fn after ms unless the simulator is reset or closed first.
    later(ms, fn) {
      const timer = setTimeout(() => {
        sim.timers.delete(timer);
        fn();
      }, ms);
      sim.timers.add(timer);
    },
    cancelTimers() {
      for (const t of sim.timers) clearTimeout(t);
      sim.timers.clear();
    },
    log: config.log,
    frames: [],
    // Frames the clients sent on their sockets, for tests (at most the last FRAME_LOG_LIMIT).
    logFrame(entry) {
      sim.frames.push(entry);
      if (sim.frames.length > FRAME_LOG_LIMIT) sim.frames.splice(0, sim.frames.length - FRAME_LOG_LIMIT);
    },
    logRequest(entry) {
      if (entry.query) entry.query = maskSecrets(entry.query);
      sim.requests.push(entry);
      if (sim.requests.length > REQUEST_LOG_LIMIT) sim.requests.splice(0, sim.requests.length - REQUEST_LOG_LIMIT);
    },
    reset() {
      sim.state = loadState();
      sim.gvarsOverrides = {};
      sim.failSends = false;
      sim.refuseNext = 0;
      sim.loseAnswers = 0;
      sim.pushDevices.clear();
      sim.activeDevices.clear();
      sim.cancelTimers();
      sim.sessions.clear();
      sim.requests.length = 0;
      sim.frames.length = 0;
      sim.realtime.dropAll();
    },
  };
  const statics = createStatic(config.dist);
  const isEmbedded = embeddedOriginMatcher({ scheme: config.assetScheme, host: config.assetHost });
  for (const mod of ROUTE_MODULES) mod.register(router, sim);

  const server = http.createServer((req, res) => {
    handle(req, res).catch((err) => {
      config.log(`error in ${req.method} ${req.url}: ${err && err.stack ? err.stack : err}`);
      if (!res.headersSent) sendJson(res, 500, { ok: false, err: 'internal simulator error' });
      else res.destroy();
    });
  });

  async function handle(req, res) {
    const url = new URL(req.url, 'http://sim.invalid');
    const pathname = url.pathname;
    const isControl = pathname.startsWith('/__sim/');
    if (sim.down && !isControl) {
      if (sim.blackhole) {
        // Taken and never answered: only the caller giving up ends it.
        sim.logRequest({ method: req.method, path: pathname, query: Object.fromEntries(url.searchParams), time: Date.now(), user: null, held: true });
        sim.heldRequests.add(req);
        req.socket.on('close', () => sim.heldRequests.delete(req));
        req.resume();
        return;
      }
      // The platform is "down": no answer at all, so the caller sees a network error.
      req.socket.destroy();
      return;
    }
    applyCors(req, res, isEmbedded);
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { 'Content-Length': 0 });
      res.end();
      return;
    }

    const cookies = parseCookies(req.headers.cookie);
    const token = tokenFromRequest(req, cookies);
    const session = sim.sessions.lookup(token);
    const query = Object.fromEntries(url.searchParams);
    if (!isControl) {
      sim.logRequest({ method: req.method, path: pathname, query, time: Date.now(), user: session ? session.uid : null });
    }

    const action = url.searchParams.get('a') || '';
    const found = router.match(req.method, pathname, action);
    if (found) {
      // The platform takes each endpoint's body only in the encoding of its contract;
      // the control interface takes whatever a test sends.
      const wrongEncoding = isControl ? null : encodingError(req, found.encodings || (req.method === 'GET' ? ['query'] : null));
      if (wrongEncoding) {
        req.resume();
        sendJson(res, 415, { ok: false, err: wrongEncoding });
        return;
      }
      let bodyPromise = null;
      const ctx = {
        req,
        res,
        sim,
        url,
        path: pathname,
        query,
        action,
        rest: found.rest,
        cookies,
        token,
        session,
        user: session ? userById(sim.state, session.uid) : null,
        body: () => (bodyPromise ||= parseBody(req)),
      };
      let result;
      try {
        result = await found.handler(ctx);
      } catch (err) {
        if (!err || !err.status) throw err;
        result = { status: err.status, json: { ok: false, err: err.message } };
      }
      if (result === undefined || res.headersSent) return;
      if (result && result.json !== undefined && result.status) sendJson(res, result.status, result.json, result.headers);
      else sendJson(res, 200, result);
      return;
    }
    if (statics.serve(req, res, pathname)) return;

    const label = `${req.method} ${pathname}${action ? `?a=${action}` : ''}`;
    config.log(`unknown endpoint: ${label}`);
    sendJson(res, 404, { ok: false, err: `unknown endpoint: ${label}` });
  }

  sim.realtime = createRealtime(server, sim);

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(config.port, config.host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const port = server.address().port;
  sim.port = port;

  return {
    port,
    url: `http://${config.host}:${port}`,
    sim,
    close() {
      sim.cancelTimers();
      sim.realtime.close();
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

function parseArgs(argv) {
  const opts = {};
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const [flag, inline] = arg.includes('=') ? [arg.slice(0, arg.indexOf('=')), arg.slice(arg.indexOf('=') + 1)] : [arg, undefined];
    const value = () => (inline !== undefined ? inline : argv[++i]);
    if (flag === '--port') opts.port = Number(value());
    else if (flag === '--dist') opts.dist = value();
    else if (flag === '--host') opts.host = value();
    else if (flag === '--help' || flag === '-h') opts.help = true;
    else throw new Error(`unknown option: ${arg}`);
  }
  return opts;
}

if (require.main === module) {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (err) {
    console.error(`${err.message}\nusage: node server.js [--port N] [--dist DIR] [--host ADDR]`);
    process.exit(2);
  }
  if (opts.help) {
    console.log('usage: node server.js [--port N] [--dist DIR] [--host ADDR]   (see README.md)');
    process.exit(0);
  }
  start(opts).then(
    ({ url, sim }) => {
      sim.log(`platform simulator on ${url} (client from ${sim.config.dist})`);
      const stop = () => process.exit(0);
      process.on('SIGINT', stop);
      process.on('SIGTERM', stop);
    },
    (err) => {
      console.error(`platform simulator failed to start: ${err.message}`);
      process.exit(1);
    },
  );
}

module.exports = { start, parseArgs };
