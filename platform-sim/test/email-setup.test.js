'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

describe('e-mail channel routes', () => {
  let sim;
  let admin;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    admin = await sim.login('admin@demo.quillmere.test');
  });
  after(() => sim.close());

  const auth = () => ({ 'x-session-token': admin.token });
  const get = (p, headers = auth()) => sim.json(p, { headers });
  const channels = async () => (await get('/proc2/chan?a=r')).body.c;
  const inbox = async () => (await get('/proc2/chan?a=r')).body.g.find((b) => b.n === 'Main').id;
  const imap = (fields) => get('/proc/chan?a=imapadd&' + Object.entries(fields).map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&'));

  test('an IMAP mailbox is added only with its password, which arrives whole; the log masks it', async () => {
    const g = await inbox();
    const base = { imap_host: 'imap.mail.me.com', imap_port: '993', imap_user: 'demo.mailbox@icloud.com', smtp_host: 'smtp.mail.me.com', smtp_port: '587', smtp_user: '', smtp_pass: 'smtp-secret', n: 'iCloud', g, fr: 'Hi' };
    const wrong = await imap({ ...base, imap_pass: 'p@ss' });
    assert.equal(wrong.body.ok, false);
    assert.match(wrong.body.err, /AUTHENTICATIONFAILED/);
    assert.equal((await imap({ ...base, imap_pass: 'p@ss&word=1' })).body.ok, true);
    const added = (await channels()).find((c) => c.n === 'iCloud');
    assert.deepEqual([added.c, added.oc, added.g, added.fr], ['e', 'demo.mailbox@icloud.com', g, 'Hi']);
    const { body: log } = await sim.json('/__sim/requests');
    const entries = (Array.isArray(log) ? log : log.requests).filter((r) => r.query && r.query.a === 'imapadd');
    assert.equal(entries.length, 2);
    for (const e of entries) assert.deepEqual([e.query.imap_pass, e.query.smtp_pass], ['***', '***']);
    assert.ok(!JSON.stringify(log).includes('p@ss'));
  });

  test('the relay takes its form body, refuses an unknown host and port 25, and names itself after the sender', async () => {
    const g = await inbox();
    const post = (fields, type = 'application/x-www-form-urlencoded') =>
      sim.json('/proc/chan?a=smtpbcadd', { method: 'POST', headers: { ...auth(), 'content-type': type }, body: new URLSearchParams({ a: 'smtpbcadd', g, ...fields }).toString() });
    assert.equal((await post({ smtp_host: 'smtp.sendgrid.net', from_email: 'news@x.example', smtp_port: '25' })).body.ok, false);
    const unknown = await post({ smtp_host: 'relay.nowhere.invalid', from_email: 'news@x.example' });
    assert.deepEqual(unknown.body, { ok: false, err: 'getaddrinfo ENOTFOUND relay.nowhere.invalid' });
    assert.equal((await post({ smtp_host: 'smtp.sendgrid.net', smtp_user: 'apikey', smtp_pass: 'SG.x', from_email: 'news@x.example', n: '' })).body.ok, true);
    assert.equal((await channels()).find((c) => c.oc === 'news@x.example').c, 'smtp');
    assert.equal((await post({ smtp_host: 'smtp.sendgrid.net' }, 'application/json')).status, 415);
  });

  test('the Google stand-in: "Allow" returns to /proc/gmail, which adds the mailbox and posts to the opening origin only; "Cancel" adds nothing', async () => {
    const redirect = `${sim.base}/proc/gmail`;
    assert.equal((await sim.fetch(`/sim/google/consent?client_id=x&response_type=code&redirect_uri=${encodeURIComponent('https://evil.example/cb')}`)).status, 400);
    const consent = await sim.fetch(`/sim/google/consent?client_id=x&response_type=code&redirect_uri=${encodeURIComponent(redirect)}`, { headers: { referer: 'http://bundle.localhost:5999/index.html' } });
    const page = await consent.text();
    assert.match(page, /Simulated consent page/);
    const code = page.match(/name="code" value="([0-9a-f]+)"/)[1];
    const allow = await sim.fetch(`/sim/consent/allow?code=${code}&email=${encodeURIComponent('ops@gmail.com')}`, { redirect: 'manual' });
    assert.equal(allow.status, 302);
    const done = await (await sim.fetch(allow.headers.get('location'))).text();
    assert.match(done, /postMessage\(\{"type":"chan_added","email":"ops@gmail.com"\}, "http:\/\/bundle\.localhost:5999"\)/);
    assert.equal((await channels()).find((c) => c.oc === 'ops@gmail.com').c, 'gm');
    // The code is used once; a cancelled sign-in posts nothing.
    const again = await (await sim.fetch(allow.headers.get('location'))).text();
    assert.doesNotMatch(again, /postMessage/);
    const cancelled = await (await sim.fetch('/proc/gmail?error=access_denied')).text();
    assert.doesNotMatch(cancelled, /postMessage/);
  });

  test('the Microsoft stand-in puts the mailbox in the inbox it was started for; a foreign opener gets the platform origin', async () => {
    const g = (await get('/proc2/chan?a=r')).body.g.find((b) => b.n === 'Sales').id;
    const page = await (await sim.fetch(`/proc/chan?a=o365oauth&g=${g}`, { headers: { referer: 'https://evil.example/' } })).text();
    const code = page.match(/name="code" value="([0-9a-f]+)"/)[1];
    const allow = await sim.fetch(`/sim/consent/allow?code=${code}&email=${encodeURIComponent('a@b.onmicrosoft.com')}`, { redirect: 'manual' });
    const done = await (await sim.fetch(allow.headers.get('location'))).text();
    assert.ok(done.includes(`, "${sim.base}")`));
    const chan = (await channels()).find((c) => c.oc === 'a@b.onmicrosoft.com');
    assert.deepEqual([chan.c, chan.g], ['o', g]);
  });
});
