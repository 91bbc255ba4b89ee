'use strict';
// The signalling relay of instant video calls: a public WebSocket at
// "/api/meet/<room id>" (no session: the customer is not signed in). Each
// text frame a socket sends goes, as it is, to the room's other socket. A
// room holds two sockets, frames are at most 64 KB, and nothing is kept:
// a socket that joins later hears only what is sent after it joined.

const { WebSocketServer } = require('ws');

const PATH_RE = /^\/api\/meet\/([^/]*)\/?$/;
// The room ids the client makes: "meet-", six base-36 digits, "-", the time in base 36.
const ROOM_RE = /^meet-[0-9a-z]{6}-[0-9a-z]{1,12}$/;
const MAX_FRAME = 64 * 1024;
const SOCKETS_PER_ROOM = 2;

function createMeetRelay(sim) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_FRAME });
  const rooms = new Map(); // room id -> Set of sockets

  function refuse(socket, status, text) {
    socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  }

  const handles = (pathname) => pathname === '/api/meet' || pathname.startsWith('/api/meet/');

  function accept(req, socket, head, url) {
    sim.logRequest({ method: 'GET', path: url.pathname, query: { upgrade: 'websocket' }, time: Date.now(), user: null });
    const m = PATH_RE.exec(url.pathname);
    let room = '';
    try {
      room = m ? decodeURIComponent(m[1]) : '';
    } catch {
      room = '';
    }
    if (!ROOM_RE.test(room)) {
      refuse(socket, 404, 'Not Found');
      return;
    }
    const members = rooms.get(room) || new Set();
    if (members.size >= SOCKETS_PER_ROOM) {
      refuse(socket, 409, 'Conflict');
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      // Two upgrades may have raced for the last place.
      if (members.size >= SOCKETS_PER_ROOM) {
        ws.close(1013, 'room full');
        return;
      }
      members.add(ws);
      rooms.set(room, members);
      ws.on('message', (data, isBinary) => {
        if (isBinary) {
          sim.log(`meet relay: dropped a binary frame in ${room}`);
          return;
        }
        const text = data.toString('utf8');
        for (const other of members) if (other !== ws && other.readyState === other.OPEN) other.send(text);
      });
      ws.on('close', () => {
        members.delete(ws);
        if (!members.size && rooms.get(room) === members) rooms.delete(room);
      });
      ws.on('error', () => {});
    });
  }

  // The rooms open now, for tests and demos.
  sim.router.add('GET', '/__sim/meet', () => ({
    ok: true,
    rooms: [...rooms].map(([id, members]) => ({ id, sockets: members.size })),
  }));

  function dropAll() {
    let n = 0;
    for (const members of rooms.values()) {
      for (const ws of members) {
        ws.terminate();
        n++;
      }
    }
    rooms.clear();
    return n;
  }

  function close() {
    dropAll();
    wss.close();
  }

  return { handles, accept, dropAll, close };
}

module.exports = { createMeetRelay, MAX_FRAME, SOCKETS_PER_ROOM };
