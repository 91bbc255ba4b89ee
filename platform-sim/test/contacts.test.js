'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');
const { tagIdsOf, ownerIdsOf } = require('../lib/contact-values');

const ADMIN = 'admin@demo.quillmere.test';
const THEO = 'theo@demo.quillmere.test';

describe('contact book', () => {
  let sim;
  let headers;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    headers = { 'x-session-token': (await sim.login(ADMIN)).token };
  });
  after(() => sim.close());
  const get = (p) => sim.json(p, { headers });
  const tagByName = async (n) => (await get('/proc2/contacts?a=rts&t')).body.tag.find((t) => t.n === n);

  test('read-all answers whole records, page by page; count answers the total', async () => {
    const all = (await get('/proc2/contacts?a=ra&p=1&l=9999999999')).body;
    const { count } = (await get('/proc2/contacts?a=count')).body;
    assert.equal(all.length, count);
    const olivia = all.find((c) => c.n === 'Olivia Hartley');
    for (const k of ['id', 'i', 'f', 'l', 'e', 'p', 'cp', 't', 'ow', 'dnc', 'ds', 'da']) assert.ok(k in olivia, k);
    const second = (await get('/proc2/contacts?a=ra&p=2&l=3')).body;
    assert.deepEqual(second.map((c) => c.id), all.slice(3, 6).map((c) => c.id));
    assert.equal((await sim.json('/proc2/contacts?a=ra&p=1&l=5')).status, 401);
  });

  test('the seeds hold every stored form of tags and owners, and the awkward records', async () => {
    const all = (await get('/proc2/contacts?a=ra&p=1&l=9999999999')).body;
    const theo = sim.sim.state.users.find((u) => u.email === THEO);
    const forms = new Set(all.map((c) => (Array.isArray(c.t) ? (typeof c.t[0] === 'object' ? 'objects' : 'list') : typeof c.t)));
    assert.deepEqual([...forms].sort(), ['list', 'object', 'objects', 'string']);
    assert.ok(all.some((c) => typeof c.ow === 'string' && c.ow.includes('|') && ownerIdsOf(c).includes(theo.id)));
    assert.ok(all.some((c) => c.ds === 99 && c.dnc === 0));
    assert.ok(all.some((c) => c.da >= 10_000_000_000 && Math.abs(c.da / 1000 - Date.now() / 1000) < 200 * 86400));
    assert.ok(all.some((c) => c.n === 'No name'));
    assert.ok(all.some((c) => !c.n && !c.f && !c.l && c.cp));
  });

  test('the tag list counts contacts in every tag form; save, rename, refuse and delete', async () => {
    const vip = await tagByName('VIP');
    const expected = sim.sim.state.contacts.filter((c) => tagIdsOf(c).includes(vip.i)).length;
    assert.equal(vip.s, expected);
    assert.ok(expected > sim.sim.state.contacts.filter((c) => Array.isArray(c.t) && c.t.includes(vip.i)).length);

    const made = (await get('/proc2/contacts?a=st&id=add&n=%20Spring%20fair%20')).body;
    assert.equal(made.ok, true);
    assert.equal((await tagByName('Spring fair')).s, 0);
    assert.equal((await get(`/proc2/contacts?a=st&id=${made.id}&n=Autumn`)).body.ok, true);
    assert.ok(await tagByName('Autumn'));
    for (const [n, err] of [['', /required/], ['x'.repeat(101), /100/], ['vip', /exists/]]) {
      const a = (await get(`/proc2/contacts?a=st&id=add&n=${encodeURIComponent(n)}`)).body;
      assert.equal(a.ok, false, n);
      assert.match(a.err, err);
    }
    assert.equal((await get(`/proc2/contacts?a=dt&id=${vip.id}&i=${vip.i}`)).body.ok, true);
    assert.equal(await tagByName('VIP'), undefined);
    assert.ok(sim.sim.state.contacts.every((c) => !tagIdsOf(c).includes(vip.i)));
  });

  test('delete removes the contact; a failed next write fails once, as a 500 or as ok false', async () => {
    const [first, second] = sim.sim.state.contacts;
    assert.equal((await sim.control('contacts/fail-next-write', {})).body.ok, true);
    const failed = await get(`/proc2/contacts?a=d&i=${first.id}`);
    assert.equal(failed.status, 500);
    assert.ok(sim.sim.state.contacts.some((c) => c.id === first.id));
    assert.equal((await get(`/proc2/contacts?a=d&i=${first.id}`)).body.ok, true);
    assert.ok(!sim.sim.state.contacts.some((c) => c.id === first.id));

    await sim.control('contacts/fail-next-write', { how: 'ok-false' });
    const refused = await get(`/proc2/contacts?a=d&i=${second.id}`);
    assert.deepEqual([refused.status, refused.body.ok], [200, false]);
    assert.equal((await sim.control('contacts/fail-next-write', { how: 'later' })).status, 400);
  });

  test('a contact added through the control reaches the organisation as a contact_created frame', async () => {
    const sock = await sim.socket(headers['x-session-token']);
    const { body } = await sim.control('contacts', { contact: { n: 'Wren Ashby', p: '14155559999' } });
    const frame = await sock.next((f) => f.type === 'contact_created');
    assert.equal(frame.contact.id, body.contacts[0].id);
    assert.equal(frame.os, sim.sim.state.org.id);
    assert.equal((await get('/proc2/contacts?a=ra&p=1&l=1')).body[0].n, 'Wren Ashby');
    assert.equal((await sim.control('contacts', { contact: 'Wren' })).status, 400);
    sock.close();
  });

  test('50 000 contacts can be added at once, in the stored forms the client must read', async () => {
    const before = sim.sim.state.contacts.length;
    const { body } = await sim.control('contacts/bulk', { count: 50_000 });
    assert.equal(body.total, before + 50_000);
    const bulk = sim.sim.state.contacts.slice(before);
    assert.equal(new Set(bulk.map((c) => c.id)).size, 50_000);
    assert.ok(bulk.some((c) => typeof c.t === 'string') && bulk.some((c) => Array.isArray(c.t)));
    assert.ok(bulk.some((c) => c.da >= 10_000_000_000) && bulk.some((c) => c.da < 10_000_000_000));
    assert.equal((await sim.control('contacts/bulk', { count: 50_001 })).status, 400);
  });

  test('Theo is restricted to his own records and in sales mode; the administrator is not restricted', async () => {
    const gv = async (email) => (await sim.json('/proc2/getvars', { headers: { 'x-session-token': (await sim.login(email)).token } })).body;
    const theo = await gv(THEO);
    assert.equal(theo.CRM_OWN_ONLY, true);
    assert.ok(theo.R.includes('sm'));
    assert.equal((await gv(ADMIN)).CRM_OWN_ONLY, false);
  });
});

describe('stored forms of tags and owners', () => {
  test('tags', () => {
    const cases = [
      [{ t: ['tg1', 2] }, ['tg1', '2']],
      [{ t: [{ i: 'tg1' }, { id: 'tg2' }, { n: 'VIP' }] }, ['tg1', 'tg2', 'VIP']],
      [{ t: 'tg1||tg2||' }, ['tg1', 'tg2']],
      [{ t: '||' }, []],
      [{ t: { a: 'tg1', b: 'tg3' } }, ['tg1', 'tg3']],
      [{ t: 7 }, ['7']],
      [{ tags: ['tg4'] }, ['tg4']],
      [{}, []],
    ];
    for (const [c, want] of cases) assert.deepEqual(tagIdsOf(c), want, JSON.stringify(c));
  });
  test('owners', () => {
    const cases = [
      [{ ow: ['u1', 'u2'] }, ['u1', 'u2']],
      [{ ow: '["u1","u2"]' }, ['u1', 'u2']],
      [{ ow: '[u1' }, ['u1']],
      [{ ow: 'u1|u2' }, ['u1', 'u2']],
      [{ ow: 'u1, u2' }, ['u1', 'u2']],
      [{ ow: '' }, []],
      [{}, []],
    ];
    for (const [c, want] of cases) assert.deepEqual(ownerIdsOf(c), want, JSON.stringify(c));
  });
});
