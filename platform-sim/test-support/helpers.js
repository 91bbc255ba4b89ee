'use strict';
// Shared test set-up: a simulator on a free port over a tiny client build.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const WebSocket = require('ws');
const { start } = require('../server');

// A small stand-in for client/dist, with a secret file beside it that no
// request may reach.
function makeDist() {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-sim-'));
  const dist = path.join(base, 'dist');
  const files = {
    'index.html': '<!doctype html><title>Quillmere</title><div id="q-app"></div>',
    'assets/index-abc123.js': 'console.log("app")',
    'assets/index-abc123.css': 'body{}',
    'sw.js': 'self.addEventListener("fetch",()=>{})',
    'favicon.ico': 'ICO',
    'favicon.svg': '<svg xmlns="http://www.w3.org/2000/svg"/>',
    'icons/favicon-32x32.png': 'PNG',
    'img/logo-with-icon-bg.webp': 'WEBP',
    'audio/chime-classic.mp3': 'MP3',
    'notify.mp3': 'MP3',
    'guides/getting-started.md': '# Start',
  };
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dist, rel)), { recursive: true });
    fs.writeFileSync(path.join(dist, rel), text);
  }
  fs.writeFileSync(path.join(base, 'secret.txt'), 'TOP-SECRET');
  fs.symlinkSync(path.join(base, 'secret.txt'), path.join(dist, 'escape.txt'));
  return { base, dist, cleanup: () => fs.rmSync(base, { recursive: true, force: true }) };
}

async function startSim(opts = {}) {
  const tmp = makeDist();
  const logs = [];
  const handle = await start({ port: 0, dist: tmp.dist, log: (line) => logs.push(line), ...opts });
  const base = handle.url;
  const api = {
    ...handle,
    base,
    logs,
    dist: tmp.dist,
    async close() {
      await handle.close();
      tmp.cleanup();
    },
    fetch: (p, init) => fetch(base + p, init),
    async json(p, init) {
      const res = await fetch(base + p, init);
      return { status: res.status, headers: res.headers, body: await res.json() };
    },
    control(p, body, method = 'POST') {
      return api.json(`/__sim/${p}`, {
        method,
        headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    },
    async login(email = 'agent@demo.quillmere.test') {
      const { body } = await api.control('login', { email });
      return body;
    },
    // Opens the realtime socket; resolves with { ws, frames, next(pred) }.
    socket(token, instance = 'abcdefghij0123456789') {
      return openSocket(`${base.replace('http', 'ws')}/ws/${instance}?s=${encodeURIComponent(token)}`);
    },
  };
  return api;
}

function openSocket(url) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url);
    const frames = [];
    const waiters = [];
    ws.on('message', (data) => {
      let frame;
      try {
        frame = JSON.parse(data.toString());
      } catch {
        return; // raw malformed frames pushed on purpose: only `ws` listeners see them
      }
      frames.push(frame);
      for (const w of [...waiters]) {
        if (w.pred(frame)) {
          waiters.splice(waiters.indexOf(w), 1);
          w.resolve(frame);
        }
      }
    });
    ws.once('open', () =>
      resolve({
        ws,
        frames,
        send: (frame) => ws.send(JSON.stringify(frame)),
        // The first frame (already received or coming) that matches pred.
        next(pred = () => true, ms = 2000) {
          const seen = frames.find(pred);
          if (seen) return Promise.resolve(seen);
          return new Promise((res, rej) => {
            const w = { pred, resolve: res };
            waiters.push(w);
            setTimeout(() => rej(new Error('no matching frame within ' + ms + ' ms')), ms).unref();
          });
        },
        closed: new Promise((res) => ws.once('close', (code) => res(code))),
        close: () => ws.close(),
      }),
    );
    ws.once('unexpected-response', (req, res) => reject(Object.assign(new Error(`upgrade refused: ${res.statusCode}`), { status: res.statusCode })));
    ws.once('error', reject);
  });
}

// A raw GET whose path is sent exactly as written (fetch would normalise it).
function rawGet(port, rawPath) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, method: 'GET' }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
    });
    req.on('error', reject);
    req.end();
  });
}

module.exports = { startSim, rawGet, openSocket, makeDist };
