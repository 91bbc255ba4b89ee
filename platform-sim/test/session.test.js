'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { tagIdsOf } = require('../lib/contact-values');
const { startSim } = require('../test-support/helpers');

const p3 = (email, password, salt = 'QUILLMERE') => crypto.createHash('sha512').update(email + password + salt).digest('hex');

function signin(sim, email, password, salt) {
  const e = email.trim().toLowerCase();
  return sim.fetch('/api/signinup', {
    method: 'POST',
    headers: { 'content-type': 'application/json', accept: 'application/json' },
    body: JSON.stringify({ a: 'signin', e, la: 'en', p: password, p3: p3(e, password, salt) }),
  });
}

describe('sign-in', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  test('right and wrong credentials', async () => {
    const cases = [
      ['admin@demo.quillmere.test', 'demo-admin-1', undefined, true],
      ['  Agent@Demo.Quillmere.TEST ', 'demo-agent-1', undefined, true],
      ['admin@demo.quillmere.test', 'demo-admin-2', undefined, false],
      ['admin@demo.quillmere.test', 'demo-admin-1', 'WRONGSALT', false],
      ['nobody@demo.quillmere.test', 'demo-admin-1', undefined, false],
    ];
    for (const [email, password, salt, ok] of cases) {
      const res = await signin(sim, email, password, salt);
      const body = await res.json();
      assert.equal(body.ok, ok, `${email} / ${password} / ${salt}`);
      if (ok) {
        assert.ok(body.s && body.token === body.s);
        assert.match(res.headers.get('set-cookie'), new RegExp(`^s2=${body.s};.*HttpOnly`));
      } else {
        assert.equal(body.msg, 'Invalid email or password.', 'one message, whether the user exists or not');
        assert.equal(res.headers.get('set-cookie'), null);
      }
    }
  });

  test('a digest without the plain password is what counts, and p3 is required', async () => {
    const e = 'manager@demo.quillmere.test';
    const post = (body) => sim.json('/api/signinup', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    assert.equal((await post({ a: 'signin', e, p: 'demo-manager-1' })).body.ok, false);
    assert.equal((await post({ a: 'signin', e, p: 'anything', p3: p3(e, 'demo-manager-1').toUpperCase() })).body.ok, true);
  });

  test('the salt is a setting', async () => {
    const salted = await startSim({ salt: 'ABCDEFGHI' });
    try {
      assert.equal((await (await signin(salted, 'agent@demo.quillmere.test', 'demo-agent-1', 'ABCDEFGHI')).json()).ok, true);
      assert.equal((await (await signin(salted, 'agent@demo.quillmere.test', 'demo-agent-1')).json()).ok, false);
    } finally {
      await salted.close();
    }
  });
});

describe('session record', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  test('the token is accepted from the token header, a bearer header or the s2 cookie', async () => {
    const res = await signin(sim, 'agent@demo.quillmere.test', 'demo-agent-1');
    const { s: token, uid } = await res.json();
    const carriers = [{ 'x-session-token': token }, { authorization: `Bearer ${token}` }, { cookie: `other=1; s2=${token}` }];
    for (const headers of carriers) {
      for (const path of ['/proc2/getvars?i=ab12C', '/proc/getvars']) {
        const { body } = await sim.json(path, { headers });
        assert.equal(body.ok, true, `${path} ${Object.keys(headers)}`);
        assert.equal(body.UID, uid);
      }
    }
    for (const headers of [{}, { 'x-session-token': 'forged' }, { authorization: 'Bearer forged' }]) {
      const { body } = await sim.json('/proc2/getvars', { headers });
      assert.equal(body.ok, false);
      assert.ok(body.err);
    }
  });

  test('the record names the user, organisation, roles, inboxes and realtime socket', async () => {
    const { token } = await sim.login('agent@demo.quillmere.test');
    const { body: g } = await sim.json('/proc2/getvars', { headers: { 'x-session-token': token } });
    assert.equal(g.UEMAIL, 'agent@demo.quillmere.test');
    assert.equal(g.UOS, sim.sim.state.org.id);
    assert.equal(g.ORGNAME, sim.sim.state.org.name);
    assert.equal(g.S, token);
    assert.equal(g.DOMAIN, '127.0.0.1');
    assert.equal(g.WSP, sim.port);
    assert.equal(g.VC, '1');
    assert.ok(!g.R.includes('a') && !g.R.includes('u'));
    const sales = sim.sim.state.inboxes.find((b) => b.n === 'Sales');
    const support = sim.sim.state.inboxes.find((b) => b.n === 'Support');
    assert.ok(g.IGA.includes(support.id) && !g.IGA.includes(sales.id), 'IGA lists only the inboxes the agent is in');
    assert.equal(g.GET_TAGS.length, 6);
    assert.ok(g.GET_TAGS.every((t) => typeof t.s === 'number'));
    assert.equal(g.crmStages[0].title, 'New');
    assert.equal(g.user_status.code, 'available');

    const roleCases = [
      ['admin@demo.quillmere.test', 'admin', true, true],
      ['manager@demo.quillmere.test', 'manager', false, true],
    ];
    for (const [email, role, hasA, hasU] of roleCases) {
      const t = (await sim.login(email)).token;
      const { body } = await sim.json('/proc2/getvars', { headers: { 'x-session-token': t } });
      assert.equal(body.role, role);
      assert.equal(body.R.includes('a'), hasA, email);
      assert.equal(body.R.includes('u'), hasU, email);
    }
  });

  test('sign-out ends the session', async () => {
    const { token } = await sim.login('agent@demo.quillmere.test');
    const headers = { 'x-session-token': token };
    assert.equal((await sim.json('/proc2/amiloggedin', { headers })).body.ok, true);
    const out = await sim.fetch('/signout?reason=inactivity', { headers });
    assert.equal(out.status, 200);
    assert.match(out.headers.get('set-cookie'), /^s2=;.*Max-Age=0/);
    for (const path of ['/proc2/amiloggedin', '/amiloggedin', '/proc2/getvars']) {
      assert.equal((await sim.json(path, { headers })).body.ok, false, path);
    }
  });

  test('a new version code and an expired session can be set from outside', async () => {
    const { token } = await sim.login('agent@demo.quillmere.test');
    const headers = { 'x-session-token': token };
    const sock = await sim.socket(token);

    await sim.control('set', { VC: '2' });
    assert.equal((await sim.json('/proc2/getvars', { headers })).body.VC, '2');
    assert.equal((await sock.next((f) => f.VC !== undefined)).VC, '2');

    await sim.control('set', { gvars: { AUTO_SIGNOUT_INACTIVE: true, AUTO_SIGNOUT_MINUTES: 1 } });
    const g = (await sim.json('/proc2/getvars', { headers })).body;
    assert.equal(g.AUTO_SIGNOUT_INACTIVE, true);
    assert.equal(g.AUTO_SIGNOUT_MINUTES, 1);
    await sim.control('set', { gvars: { AUTO_SIGNOUT_INACTIVE: null } });
    assert.equal((await sim.json('/proc2/getvars', { headers })).body.AUTO_SIGNOUT_INACTIVE, false);

    const { body } = await sim.control('set', { expire: { email: 'agent@demo.quillmere.test' } });
    assert.ok(body.expired >= 1);
    await sock.closed;
    const after = (await sim.json('/proc2/getvars', { headers })).body;
    assert.equal(after.ok, false);
    assert.equal(after.expired, true);
    assert.equal((await sim.json('/proc2/amiloggedin', { headers })).body.ok, false);
    await assert.rejects(sim.socket(token), (err) => err.status === 401);
  });
});

describe('organisation data and preferences', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());
  const as = async (email) => ({ 'x-session-token': (await sim.login(email)).token });

  test('data endpoints refuse requests without a session', async () => {
    for (const path of ['/proc2/chat?a=lg', '/proc2/contacts?a=rts&t', '/proc2/chan?a=r', '/proc2/process?a=pf&k=ul&v=de', '/proc2/usersettings?a=reset_bg']) {
      const { status, body } = await sim.json(path);
      assert.equal(status, 401, path);
      assert.equal(body.ok, false);
    }
  });

  test('preference writes show up in the session record', async () => {
    const headers = await as('agent@demo.quillmere.test');
    const status = { code: 'busy', text: 'Do Not Disturb', emoji: '⛔', clearAt: 1, clearDuration: '2h', dnd: true };
    const writes = [
      [`/proc2/process?a=pf&k=ul&v=fr`, 200],
      [`/proc2/process?a=pf&k=user_status&v=${encodeURIComponent(JSON.stringify(status))}`, 200],
      [`/proc2/process?a=pf&k=alert_prefs&v=${encodeURIComponent('{"soundVolume":40}')}`, 200],
      [`/proc2/process?a=pf&k=user_status&v=${encodeURIComponent('{broken')}`, 400],
      [`/proc2/process?a=pf&k=ul&v=${encodeURIComponent('<b>')}`, 400],
      [`/proc2/process?a=pf&v=1`, 400],
    ];
    for (const [path, code] of writes) assert.equal((await sim.fetch(path, { headers })).status, code, path);
    const g = (await sim.json('/proc2/getvars', { headers })).body;
    assert.equal(g.UL, 'fr');
    assert.deepEqual(g.user_status, status);
    assert.deepEqual(g.alert_prefs, { soundVolume: 40 });
  });

  test('the groups map shows private topics only to members and administrators', async () => {
    const managers = sim.sim.state.topics.find((t) => t.private);
    const cases = [
      ['agent@demo.quillmere.test', false],
      ['manager@demo.quillmere.test', true],
      ['admin@demo.quillmere.test', true],
    ];
    for (const [email, sees] of cases) {
      const { body } = await sim.json('/proc2/chat?a=lg', { headers: await as(email) });
      assert.equal(body.ok, true);
      assert.equal(managers.id in body.d, sees, email);
      const users = Object.values(body.d).filter((e) => e.t === 'u');
      assert.equal(users.length, 4);
      assert.ok(Object.values(body.d).filter((e) => e.t === 'i').every((e) => Array.isArray(e.gr) && e.n));
    }
  });

  test('tags carry their contact counts and channels their inboxes', async () => {
    const headers = await as('agent@demo.quillmere.test');
    const tags = (await sim.json('/proc2/contacts?a=rts&t', { headers })).body.tag;
    const expected = sim.sim.state.contacts.filter((c) => tagIdsOf(c).includes('tg1')).length;
    assert.equal(tags.find((t) => t.i === 'tg1').s, expected);
    const chan = (await sim.json('/proc2/chan?a=r', { headers })).body;
    // The internal chat's shared channels (Slack, Teams) belong to no inbox.
    chan.c = chan.c.filter((c) => !c.is_shared);
    assert.deepEqual(chan.c.map((c) => c.c).sort(), ['e', 'fb', 'gm', 'ig', 'rcs', 'rcs', 'sig', 'sig', 'tg', 'tw', 'tw', 'w', 'w', 'wa', 'wa']);
    assert.ok(chan.c.every((c) => c.oc && chan.g.some((g) => g.id === c.g)));
    assert.equal(chan.g.reduce((n, g) => n + g.chanCnt, 0), 15);
  });

  test('backgrounds: the user sets their own, only administrators the organisation one', async () => {
    const agent = await as('agent@demo.quillmere.test');
    const admin = await as('admin@demo.quillmere.test');
    const set = (headers, q) => sim.fetch(`/proc2/usersettings?${q}`, { headers });
    assert.equal((await set(agent, 'theme=3&themeType=s&type=user&m=dark')).status, 200);
    assert.deepEqual((await sim.json('/proc2/getvars', { headers: agent })).body.BGu, { t: 's', h: 3, m: 'dark' });
    assert.equal((await set(agent, 'theme=1&themeType=g&type=org&m=auto')).status, 403);
    assert.equal((await set(agent, 'theme=1&themeType=zz&type=user&m=auto')).status, 400);
    assert.equal((await set(admin, `theme=0&themeType=c&type=org&m=light&c=${encodeURIComponent('background:red')}`)).status, 200);
    assert.deepEqual((await sim.json('/proc2/getvars', { headers: agent })).body.BGo, { t: 'c', h: 0, m: 'light', c: 'background:red' });
    assert.equal((await set(agent, 'a=reset_bg')).status, 200);
    assert.equal((await sim.json('/proc2/getvars', { headers: agent })).body.BGu, undefined);
  });
});
