'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const WebSocket = require('ws');
const { startSim, rawGet } = require('../test-support/helpers');

describe('serving the client', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  test('health answers as soon as the server listens', async () => {
    const { status, body } = await sim.json('/__sim/health');
    assert.equal(status, 200);
    assert.equal(body.ok, true);
  });

  test('build files and client routes get the right file and content type', async () => {
    const cases = [
      ['/', 'text/html', '<div id="q-app">'],
      ['/index.html', 'text/html', '<div id="q-app">'],
      ['/chat', 'text/html', '<div id="q-app">'],
      ['/chat/65a1b2c3d4e5f60718293a4b', 'text/html', '<div id="q-app">'],
      ['/signin', 'text/html', '<div id="q-app">'],
      ['/crm', 'text/html', '<div id="q-app">'],
      ['/assets/index-abc123.js', 'text/javascript', 'console.log'],
      ['/assets/index-abc123.css', 'text/css', 'body{}'],
      ['/sw.js', 'text/javascript', 'addEventListener'],
      ['/favicon.ico', 'image/x-icon', 'ICO'],
      ['/favicon.svg', 'image/svg+xml', '<svg'],
      ['/icons/favicon-32x32.png', 'image/png', 'PNG'],
      ['/img/logo-with-icon-bg.webp', 'image/webp', 'WEBP'],
      ['/audio/chime-classic.mp3', 'audio/mpeg', 'MP3'],
      ['/notify.mp3', 'audio/mpeg', 'MP3'],
      ['/guides/getting-started.md', 'text/markdown', '# Start'],
    ];
    for (const [path, type, content] of cases) {
      const res = await sim.fetch(path);
      assert.equal(res.status, 200, path);
      assert.ok(res.headers.get('content-type').startsWith(type), `${path}: ${res.headers.get('content-type')}`);
      assert.ok((await res.text()).includes(content), path);
    }
  });

  test('a missing build file is a 404, not the index page', async () => {
    for (const path of ['/assets/index-gone.js', '/icons/none.png', '/chatty']) {
      const { status, body } = await sim.json(path);
      assert.equal(status, 404, path);
      assert.equal(body.ok, false);
    }
  });

  test('paths that leave the build folder are refused', async () => {
    const attempts = [
      '/../secret.txt',
      '/assets/../../secret.txt',
      '/%2e%2e/secret.txt',
      '/assets/..%2f..%2fsecret.txt',
      '/..%5csecret.txt',
      '/%2e%2e%2fsecret.txt',
      '/escape.txt', // a link inside the folder pointing out of it
      '/assets/%00index-abc123.js',
      '/%E0%A4%A',
    ];
    for (const path of attempts) {
      const res = await rawGet(sim.port, path);
      assert.notEqual(res.status, 200, path);
      assert.ok(!res.body.includes('TOP-SECRET'), path);
    }
  });

  test('an unknown endpoint answers 404 JSON naming it and logs a line', async () => {
    const { status, body } = await sim.json('/proc2/nowhere?a=zap', { method: 'POST' });
    assert.equal(status, 404);
    assert.deepEqual(body, { ok: false, err: 'unknown endpoint: POST /proc2/nowhere?a=zap' });
    assert.ok(sim.logs.some((l) => l.includes('unknown endpoint: POST /proc2/nowhere')));
  });
});

describe('cross-origin access', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  const preflight = (origin, method = 'POST') =>
    sim.fetch('/proc2/getvars', {
      method: 'OPTIONS',
      headers: { origin, 'access-control-request-method': method, 'access-control-request-headers': 'x-session-token, authorization, content-type' },
    });

  test('the embedded origins get credentialed CORS on preflights and requests', async () => {
    for (const origin of ['quillmere://bundle.localhost', 'http://bundle.localhost:5173', 'http://bundle.localhost:41234']) {
      const res = await preflight(origin);
      assert.equal(res.status, 204, origin);
      assert.equal(res.headers.get('access-control-allow-origin'), origin);
      assert.equal(res.headers.get('access-control-allow-credentials'), 'true');
      const allowed = res.headers.get('access-control-allow-headers').toLowerCase();
      for (const h of ['authorization', 'content-type', 'x-session-token', 'x_filename']) assert.ok(allowed.includes(h), `${origin}: ${h}`);
      const methods = res.headers.get('access-control-allow-methods');
      for (const m of ['GET', 'POST', 'PUT', 'DELETE', 'OPTIONS']) assert.ok(methods.includes(m));

      const get = await sim.fetch('/__sim/health', { headers: { origin } });
      assert.equal(get.headers.get('access-control-allow-origin'), origin);
      assert.equal(get.headers.get('access-control-allow-credentials'), 'true');
    }
  });

  test('other origins get no CORS headers', async () => {
    for (const origin of ['http://evil.example', 'https://bundle.localhost', 'quillmere://bundle.localhost.evil.example', 'http://bundle.localhostx:80', 'null']) {
      const res = await preflight(origin);
      assert.equal(res.headers.get('access-control-allow-origin'), null, origin);
      assert.equal(res.headers.get('access-control-allow-credentials'), null, origin);
    }
  });

  test('the embedded scheme and host follow the settings', async () => {
    const other = await startSim({ assetScheme: 'qmtest', assetHost: 'assets.example.test' });
    try {
      const ok = await other.fetch('/__sim/health', { headers: { origin: 'qmtest://assets.example.test' } });
      assert.equal(ok.headers.get('access-control-allow-origin'), 'qmtest://assets.example.test');
      const old = await other.fetch('/__sim/health', { headers: { origin: 'quillmere://bundle.localhost' } });
      assert.equal(old.headers.get('access-control-allow-origin'), null);
    } finally {
      await other.close();
    }
  });
});

describe('taking the platform down', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  test('while down, requests fail at the network level and sockets are refused; up restores both', async () => {
    const { token } = await sim.login();
    const sock = await sim.socket(token);

    await sim.control('down');
    assert.ok((await sock.closed) > 0, 'open socket dropped');
    await assert.rejects(sim.fetch('/chat'), TypeError);
    await assert.rejects(sim.fetch('/proc2/getvars', { headers: { 'x-session-token': token } }), TypeError);
    await assert.rejects(sim.socket(token));
    const health = await sim.json('/__sim/health');
    assert.equal(health.body.down, true);

    await sim.control('up');
    assert.equal((await sim.fetch('/chat')).status, 200);
    const again = await sim.socket(token);
    again.close();
  });

  test('down with stall, a socket attempt hangs until the platform comes up and then opens', async () => {
    const { token } = await sim.login();
    await sim.control('down', { stall: true });
    await assert.rejects(sim.fetch('/proc2/amiloggedin'), TypeError);
    let opened = false;
    const pending = sim.socket(token).then((s) => ((opened = true), s));
    const abandoned = new WebSocket(`${sim.base.replace('http', 'ws')}/ws/abandoned000000000000?s=${token}`);
    abandoned.on('error', () => {});
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(opened, false, 'still connecting while down');
    abandoned.terminate();
    await new Promise((r) => setTimeout(r, 50));

    const { body } = await sim.control('up');
    assert.equal(body.released, 1, 'the attempt given up is not completed');
    const sock = await pending;
    sock.send({ a: 'presence', uids: [] });
    assert.equal((await sock.next((f) => f.a === 'presence')).presence !== undefined, true);
    sock.close();
  });

  test('down as a black hole, requests and socket attempts are taken and never answered; up cuts the requests', async () => {
    const { token } = await sim.login();
    await sim.control('down', { blackhole: true });
    const settled = (p) => p.then(() => 'answered', (e) => e.name);
    const silent = settled(sim.fetch('/proc2/amiloggedin', { headers: { 'x-session-token': token } }));
    const given = settled(sim.fetch('/proc2/amiloggedin', { signal: AbortSignal.timeout(200) }));
    let opened = false;
    const pending = sim.socket(token).then((s) => ((opened = true), s));
    assert.equal(await given, 'TimeoutError', 'only the caller giving up ends a request');
    assert.equal(await Promise.race([silent, new Promise((r) => setTimeout(() => r('pending'), 100))]), 'pending');
    assert.equal(opened, false);
    const health = (await sim.json('/__sim/health')).body;
    assert.deepEqual([health.down, health.held], [true, { requests: 1, sockets: 1 }], 'control calls still answer and count what is held');

    await sim.control('up');
    assert.equal(await silent, 'TypeError', 'a request held while silent fails once the platform is back');
    const sock = await pending;
    sock.close();
    assert.equal((await sim.fetch('/proc2/amiloggedin', { headers: { 'x-session-token': token } })).status, 200);
  });
});

describe('request log and inbound messages', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  test('requests are listed with method, path, query, time and user; DELETE clears them', async () => {
    const { token, uid } = await sim.login('manager@demo.quillmere.test');
    await sim.control('requests', undefined, 'DELETE');
    const before = Date.now();
    await sim.fetch('/chat?x=1');
    await sim.fetch('/proc2/nowhere?a=list&p=2', { headers: { authorization: `Bearer ${token}` } });
    const { body } = await sim.json('/__sim/requests');
    assert.equal(body.requests.length, 2, 'control requests are not listed');
    const [first, second] = body.requests;
    assert.deepEqual([first.method, first.path, first.query, first.user], ['GET', '/chat', { x: '1' }, null]);
    assert.deepEqual([second.path, second.query, second.user], ['/proc2/nowhere', { a: 'list', p: '2' }, uid]);
    assert.ok(first.time >= before && first.time <= Date.now());

    const filtered = await sim.json('/__sim/requests?path=/proc2/');
    assert.deepEqual(filtered.body.requests.map((r) => r.path), ['/proc2/nowhere']);

    await sim.control('requests', undefined, 'DELETE');
    assert.equal((await sim.json('/__sim/requests')).body.requests.length, 0);
  });

  test('an inbound message joins its conversation, updates the row and reaches the organisation', async () => {
    const { token } = await sim.login('agent@demo.quillmere.test');
    const sock = await sim.socket(token);
    const conv = [...sim.sim.state.conversations.values()].find((r) => r.ds === 4);
    const urBefore = conv.ur;

    const { status, body } = await sim.control('inbound', { conversation: conv.id, text: 'Are you open today?' });
    assert.equal(status, 200);
    assert.equal(body.created, false);
    assert.equal(body.delivered, 1);

    const read = await sim.json(`/__sim/conversation?id=${conv.id}`);
    const last = read.body.messages.at(-1);
    assert.equal(last.b, 'Are you open today?');
    assert.equal(last.f, '0');
    assert.equal(last.s, undefined, 'a customer message has no sender');
    assert.equal(read.body.conversation.b, 'Are you open today?');
    assert.equal(read.body.conversation.ur, urBefore + 1);
    assert.equal(read.body.conversation.ds, 1, 'a closed conversation reopens');
    assert.equal(read.body.conversation.d, last.d);

    const frame = await sock.next((f) => f.c === conv.id);
    assert.equal(frame.i, last.id);
    assert.equal(frame.b, 'Are you open today?');
    assert.equal(frame.chan, conv.c);
    sock.close();
  });

  test('an inbound message from an unknown handle starts a conversation; bad input is refused', async () => {
    const first = await sim.control('inbound', { channel: 'wa', handle: '4915112345678', name: 'Jana', text: 'Hallo!' });
    assert.equal(first.body.created, true);
    assert.match(first.body.conversation.id, /^[0-9a-f]{24}$/);
    assert.equal(first.body.conversation.c, 'wa');
    assert.equal(first.body.conversation.n, 'Jana');
    const second = await sim.control('inbound', { channel: 'wa', handle: '4915112345678', text: 'Noch da?' });
    assert.equal(second.body.created, false);
    assert.equal(second.body.conversation.id, first.body.conversation.id);
    assert.equal(second.body.conversation.ur, 2);

    const bad = [
      [{ conversation: '000000000000000000000000', text: 'x' }, 404],
      [{ channel: 'tw', text: 'no handle' }, 400],
      [{ channel: 'tw', handle: '1415', text: '' }, 400],
    ];
    for (const [input, status] of bad) {
      const res = await sim.control('inbound', input);
      assert.equal(res.status, status, JSON.stringify(input));
      assert.equal(res.body.ok, false);
    }
    const malformed = await sim.json('/__sim/inbound', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{oops' });
    assert.equal(malformed.status, 400);
  });

  test('reset reseeds the organisation', async () => {
    // The fixtures' conversations and one assistant conversation per user.
    const seeded = require('../fixtures/conversations.json').length + require('../fixtures/users.json').length;
    const { body } = await sim.control('inbound', { channel: 'tg', handle: '777', text: 'hi' });
    await sim.control('reset');
    assert.equal(sim.sim.state.conversations.size, seeded);
    assert.equal((await sim.json(`/__sim/conversation?id=${body.conversation.id}`)).status, 404);
  });
});
