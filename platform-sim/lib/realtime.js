'use strict';
// The realtime socket: WebSocket upgrades on the HTTP port at "/ws/<instance>"
// with the session token as query key `s`. Frames are JSON objects routed by
// their target `t` within the sender's organisation.

const { WebSocketServer } = require('ws');
const { userById } = require('./state');
const { createMeetRelay } = require('./meet-relay');

const INSTANCE_RE = /^\/ws\/([A-Za-z0-9]{1,64})\/?$/;

function createRealtime(server, sim) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 1024 * 1024 });
  const clients = new Set(); // { ws, uid, os, instance, igs }
  // Video-call signalling shares the port and the platform's up/down state.
  const meet = createMeetRelay(sim);

  function refuse(socket, status, text) {
    socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  }

  // Upgrades held unanswered while the platform is down and stalling.
  const held = new Set();

  server.on('upgrade', (req, socket, head) => {
    if (sim.down && (sim.stall || sim.blackhole)) {
      hold(req, socket, head);
      return;
    }
    if (sim.down) {
      socket.destroy();
      return;
    }
    accept(req, socket, head);
  });

  // A connection attempt that hangs, as through a network that drops packets;
  // it goes on when the platform comes up, unless the client gave up on it.
  function hold(req, socket, head) {
    // Nobody reads an upgraded socket: a client that hangs up must be closed here.
    const hangUp = () => socket.destroy();
    const entry = { req, socket, head, hangUp };
    held.add(entry);
    socket.on('error', () => {});
    socket.on('end', hangUp);
    socket.on('close', () => held.delete(entry));
  }

  // Completes the held upgrades whose clients still wait; returns how many.
  function releaseHeld() {
    let n = 0;
    for (const e of [...held]) {
      held.delete(e);
      if (e.socket.destroyed || !e.socket.readable) {
        e.socket.destroy();
        continue;
      }
      e.socket.off('end', e.hangUp);
      accept(e.req, e.socket, e.head);
      n++;
    }
    return n;
  }

  function accept(req, socket, head) {
    const url = new URL(req.url, 'http://sim.invalid');
    if (meet.handles(url.pathname)) {
      meet.accept(req, socket, head, url);
      return;
    }
    const m = INSTANCE_RE.exec(url.pathname);
    const session = sim.sessions.lookup(url.searchParams.get('s') || '');
    // The token is left out of the log on purpose.
    sim.logRequest({ method: 'GET', path: url.pathname, query: { upgrade: 'websocket' }, time: Date.now(), user: session ? session.uid : null });
    if (!m) {
      sim.log(`unknown endpoint: websocket ${url.pathname}`);
      refuse(socket, 404, 'Not Found');
      return;
    }
    if (!session) {
      refuse(socket, 401, 'Unauthorized');
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const client = { ws, uid: session.uid, os: session.os, instance: m[1], token: session.token, igs: [] };
      const wasOnline = isOnline(client.uid);
      clients.add(client);
      ws.on('message', (data, isBinary) => onFrame(client, isBinary ? null : data.toString('utf8')));
      ws.on('close', () => {
        clients.delete(client);
        if (!isOnline(client.uid)) announcePresence(client.os, client.uid, 'offline');
      });
      ws.on('error', () => {});
      if (!wasOnline) announcePresence(client.os, client.uid, 'online');
    });
  }

  function isOnline(uid) {
    for (const c of clients) if (c.uid === uid) return true;
    return false;
  }

  function presenceWord(uid) {
    return isOnline(uid) ? 'online' : 'offline';
  }

  function announcePresence(os, uid, word) {
    broadcast(os, { a: 'presence', type: 'presence', presence: { [uid]: word } }, null);
  }

  // A frame object is sent as JSON; a text is sent as it is (tests feed
  // clients malformed frames this way).
  function deliver(client, frame) {
    if (client.ws.readyState !== client.ws.OPEN) return false;
    client.ws.send(typeof frame === 'string' ? frame : JSON.stringify(frame));
    return true;
  }

  function broadcast(os, frame, except) {
    let n = 0;
    for (const c of clients) if (c.os === os && c !== except && deliver(c, frame)) n++;
    return n;
  }

  // Sends a frame to "#all#" of an organisation, or to one user's sockets.
  // Returns how many sockets it reached.
  function send(os, target, frame) {
    if (!target || target === '#all#') return broadcast(os, frame, null);
    return sendToUsers(os, [target], frame);
  }

  function sendToUsers(os, uids, frame) {
    let n = 0;
    for (const c of clients) if (c.os === os && uids.includes(c.uid) && deliver(c, frame)) n++;
    return n;
  }

  // Round trip of a protocol ping to one of the user's open sockets, in ms;
  // null when the user has no open socket or it does not answer in time.
  function measureRtt(uid, timeoutMs = 1500) {
    const client = [...clients].find((c) => c.uid === uid && c.ws.readyState === c.ws.OPEN);
    if (!client) return Promise.resolve(null);
    return new Promise((resolve) => {
      const started = process.hrtime.bigint();
      const timer = setTimeout(() => {
        client.ws.off('pong', onPong);
        resolve(null);
      }, timeoutMs);
      function onPong() {
        clearTimeout(timer);
        resolve(Number(process.hrtime.bigint() - started) / 1e6);
      }
      client.ws.once('pong', onPong);
      client.ws.ping();
    });
  }

  function onFrame(client, text) {
    let frame;
    try {
      frame = JSON.parse(text);
    } catch {
      frame = null;
    }
    if (!frame || typeof frame !== 'object' || Array.isArray(frame)) {
      sim.log(`realtime: dropped a frame that is not a JSON object from user ${client.uid}`);
      return;
    }
    sim.logFrame({ user: client.uid, instance: client.instance, time: Date.now(), frame });
    const kind = frame.a || frame.type || frame.action;
    if (kind === 'presence') {
      const ids = Array.isArray(frame.uids) && frame.uids.length ? frame.uids.map(String) : sim.state.users.map((u) => u.id);
      const presence = {};
      for (const id of ids) if (userById(sim.state, id)) presence[id] = presenceWord(id);
      deliver(client, { a: 'presence', type: 'presence', presence, VC: sim.state.vc });
      return;
    }
    if (kind === 'ping') {
      deliver(client, { a: 'pong', type: 'pong', ts: Date.now() });
      return;
    }
    if (frame.r === 'igs') {
      client.igs = Array.isArray(frame.igs) ? frame.igs.map(String) : [];
      return;
    }
    if (kind === 'ping_active') {
      sim.recordHeartbeat(client.uid, frame, 'socket');
      return;
    }
    if (kind === 'activity') return;
    // A message to the assistant is answered by the platform, not relayed.
    if (frame.oc === 'ai-ge' && sim.answerAssistant) {
      sim.answerAssistant(client, frame);
      return;
    }

    // Internal-chat messages are stored and reach only the topic's members or the peer.
    if (frame.oc === 'it' && sim.internalFrame && !kind && (frame.b !== undefined || frame.me !== undefined)) {
      sim.internalFrame(client, frame);
      return;
    }

    // A message an agent's page announces (a payment request) is stored by the platform.
    if (frame.r === 'msg' && sim.clientMessageFrame && sim.clientMessageFrame(client, frame)) return;

    // Relay: the sender is who the session says, whatever the frame claims.
    const out = { ...frame, f: client.uid, os: client.os };
    if (out.s !== client.uid && out.s !== userEmail(client.uid)) out.s = client.uid;
    const t = frame.t;
    if (t === '#all#' || t === undefined || t === '') {
      broadcast(client.os, out, client);
    } else if (t === '#self#') {
      for (const c of clients) if (c !== client && c.uid === client.uid) deliver(c, out);
    } else {
      for (const c of clients) if (c.os === client.os && c.uid === String(t) && c !== client) deliver(c, out);
    }
  }

  function userEmail(uid) {
    const u = userById(sim.state, uid);
    return u ? u.email : undefined;
  }

  function dropAll() {
    for (const e of held) e.socket.destroy();
    held.clear();
    const n = clients.size;
    for (const c of clients) c.ws.terminate();
    clients.clear();
    meet.dropAll();
    return n;
  }

  // Closes the sockets of one session token (an expired or signed-out session).
  function dropToken(token) {
    for (const c of [...clients]) if (c.token === token) c.ws.terminate();
  }

  function close() {
    dropAll();
    meet.close();
    wss.close();
  }

  function countFor(uid) {
    let n = 0;
    for (const c of clients) if (c.uid === uid) n++;
    return n;
  }

  return { send, sendToUsers, measureRtt, dropAll, dropToken, releaseHeld, heldCount: () => held.size, close, presenceWord, countFor, count: () => clients.size };
}

module.exports = { createRealtime };
