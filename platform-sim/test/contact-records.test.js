'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';

describe('contact records', () => {
  let sim;
  let admin;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    admin = await sim.login(ADMIN);
  });
  after(() => sim.close());

  const headers = () => ({ 'x-session-token': admin.token, accept: 'application/json' });
  const get = (path) => sim.json(path, { headers: headers() });
  const contacts = () => sim.sim.state.contacts;
  const wc = (i, k, v) => get(`/proc2/contacts?a=wc&i=${encodeURIComponent(i)}&k=${k}&v=${encodeURIComponent(v)}`);

  test('read one answers the whole record; an unknown id is a 404', async () => {
    const c = contacts()[0];
    const { body } = await get(`/proc2/contacts?a=r&i=${c.id}`);
    assert.equal(body.id, c.id);
    assert.equal(body.e, c.e);
    assert.deepEqual(body.t, c.t);
    assert.equal((await get('/proc2/contacts?a=r&i=ffffffffffffffffffffffff')).status, 404);
  });

  test('the first field written to "NewContact" creates a contact and answers its id; later writes use that id', async () => {
    const before = contacts().length;
    const { body } = await wc('NewContact', 'f', 'Jo');
    assert.equal(body.ok, true);
    assert.match(body.i, /^[0-9a-f]{24}$/);
    assert.equal(contacts().length, before + 1);
    await wc(body.i, 'l', 'Bloggs');
    await wc(body.i, 'ow', 'u1,u2');
    await wc(body.i, 't', 'tg1||tg2');
    const c = (await sim.json(`/__sim/contact?id=${body.i}`)).body.contact;
    assert.equal(c.n, 'Jo Bloggs');
    assert.deepEqual([c.ow, c.t, c.ds, c.dnc], [['u1', 'u2'], ['tg1', 'tg2'], 1, 0]);
  });

  test('a write needs a known contact and a field name', async () => {
    assert.equal((await wc('ffffffffffffffffffffffff', 'p', '1')).status, 404);
    assert.equal((await get('/proc2/contacts?a=wc&i=NewContact&v=x')).status, 400);
  });

  test('create takes a JSON record only, keeps the filled fields and answers the id in nc', async () => {
    const body = JSON.stringify({ f: 'Ann', cp: 'Acme', o: 'Acme', p: '4155550101', t: 'tg1||tg3', ow: ['u9'] });
    const r = await sim.json('/proc2/contacts?a=nc', { method: 'POST', headers: { ...headers(), 'content-type': 'application/json' }, body });
    assert.equal(r.body.ok, true);
    const c = (await sim.json(`/__sim/contact?id=${r.body.nc.i}`)).body.contact;
    assert.deepEqual([c.n, c.cp, c.o, c.p, c.t, c.ow], ['Ann', 'Acme', 'Acme', '4155550101', ['tg1', 'tg3'], ['u9']]);
    const form = await sim.fetch('/proc2/contacts?a=nc', {
      method: 'POST',
      headers: { ...headers(), 'content-type': 'application/x-www-form-urlencoded' },
      body: 'f=Ann',
    });
    assert.equal(form.status, 415);
    const empty = await sim.json('/proc2/contacts?a=nc', { method: 'POST', headers: { ...headers(), 'content-type': 'application/json' }, body: '{"cm":"x"}' });
    assert.equal(empty.body.ok, false);
    assert.ok(empty.body.msg);
  });

  test('create from a conversation takes its handle, and the conversation then names the contact', async () => {
    const rows = [...sim.sim.state.conversations.values()];
    const sms = rows.find((r) => r.c === 'tw' && String(r.x).startsWith('t-'));
    const nc = (h) => sim.json(`/proc2/contacts?a=nc&h=${h}`, { method: 'POST', headers: { ...headers(), 'content-type': 'application/json' }, body: '{}' });
    const r = await nc(sms.id);
    assert.equal(r.body.ok, true);
    const c = (await sim.json(`/__sim/contact?id=${r.body.nc.i}`)).body.contact;
    assert.deepEqual([c.p, c.n], [sms.tc, 'No name']);
    assert.equal(sim.sim.state.conversations.get(sms.id).x, c.id);
    assert.equal((await nc('ffffffffffffffffffffffff')).status, 404);
  });

  test('the fail control refuses, errors or drops the next writes, then writes go through again', async () => {
    const id = contacts()[0].id;
    await sim.control('fail-contact-writes', { count: 1 });
    assert.equal((await wc(id, 'p', '1')).body.ok, false);
    await sim.control('fail-contact-writes', { count: 1, mode: 'http' });
    assert.equal((await wc(id, 'p', '2')).status, 500);
    await sim.control('fail-contact-writes', { count: 1, mode: 'drop' });
    await assert.rejects(wc(id, 'p', '3'));
    await sim.control('contacts/fail-next-write', { how: 'ok-false' });
    assert.equal((await wc(id, 'p', '5')).body.ok, false);
    assert.equal((await wc(id, 'p', '4')).body.ok, true);
    assert.equal(contacts()[0].p, '4');
  });

  test('merge keeps the primary, fills its gaps from the secondary, removes the secondary and moves its conversations', async () => {
    const [p, s] = contacts();
    p.e = '';
    p.nt = 'first';
    s.nt = 'second';
    s.p = '+44 20 7946 0958 12';
    const row = [...sim.sim.state.conversations.values()].find((r) => r.x);
    row.x = s.id;
    const { body } = await get(`/proc2/contacts?a=merge&p=${p.id}&s=${s.id}`);
    assert.equal(body.ok, true);
    const merged = body.results[0].merged;
    assert.deepEqual([merged.id, merged.n, merged.e, merged.p, merged.nt], [p.id, p.n, s.e, s.p, 'first\nsecond']);
    assert.deepEqual(merged.t, [...new Set([...p.t, ...s.t])]);
    assert.equal(contacts().some((c) => c.id === s.id), false);
    assert.equal(row.x, p.id);
    const again = await get(`/proc2/contacts?a=merge&p=${p.id}&s=${p.id}`);
    assert.equal(again.body.ok, false);
    assert.ok(again.body.error);
  });

  test('batch merge takes multipart json and answers each result', async () => {
    const [a, b, c, d] = contacts();
    const fd = new FormData();
    fd.append('json', JSON.stringify({ merges: [{ primary: a.id, secondary: b.id }, { primary: c.id, secondary: d.id }] }));
    const { body } = await sim.json('/proc2/contacts?a=batchmerge', { method: 'POST', headers: headers(), body: fd });
    assert.equal(body.ok, true);
    assert.deepEqual(body.results.map((r) => [r.primary, r.secondary]), [[a.id, b.id], [c.id, d.id]]);
  });

  test('the journal records merges posted as JSON', async () => {
    const post = (obj) => sim.json('/proc/notes', { method: 'POST', headers: { ...headers(), 'content-type': 'application/json' }, body: JSON.stringify(obj) });
    assert.equal((await post({ action: 'merge', primary_id: 'p1', secondary_id: 's1' })).body.ok, true);
    assert.equal((await post({ action: 'merge' })).status, 400);
    assert.deepEqual((await sim.json('/__sim/journal-merges')).body.merges, [{ primary_id: 'p1', secondary_id: 's1' }]);
  });

  test('recent conversations of a contact come from the chat search by contact id', async () => {
    const row = [...sim.sim.state.conversations.values()].find((r) => r.x && r.c !== 'ai');
    const { body } = await get(`/proc2/chat?qchat=${row.x}&r=5`);
    assert.ok(Array.isArray(body));
    assert.ok(body.length >= 1 && body.length <= 5);
    assert.ok(body.every((r) => r.x === row.x && r.c && r.d));
  });

  test('a client\'s contact_created and contacts_merged frames reach the organisation\'s other sessions, not the sender', async () => {
    const other = await sim.login('agent@demo.quillmere.test');
    const a = await sim.socket(admin.token, 'aaaaaaaaaaaaaaaaaaaa');
    const b = await sim.socket(other.token, 'bbbbbbbbbbbbbbbbbbbb');
    try {
      a.send({ t: '#all#', type: 'contact_created', a: 'contact_created', os: 'spoofed', contact: { id: 'c1', n: 'Jo' } });
      a.send({ t: '#all#', type: 'contacts_merged', action: 'reload_chats', primaryId: 'p1', secondaryId: 's1' });
      const created = await b.next((f) => f.type === 'contact_created');
      assert.deepEqual([created.contact, created.os, created.f], [{ id: 'c1', n: 'Jo' }, sim.sim.state.org.id, admin.uid]);
      const merged = await b.next((f) => f.type === 'contacts_merged');
      assert.deepEqual([merged.primaryId, merged.secondaryId], ['p1', 's1']);
      assert.equal(a.frames.some((f) => f.type === 'contact_created'), false);
    } finally {
      a.close();
      b.close();
    }
  });
});
