'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');
const { tagIdsOf } = require('../lib/contact-values');

const ADMIN = 'admin@demo.quillmere.test';
const HEADER = 'First Name,Last Name,Phone Mobile,Phone Work Other,Email,Address,City,State,Zip,Comment,Tags';

describe('contact list upload', () => {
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

  const upload = (content, fields = {}, name = 'leads.csv') => {
    const fd = new FormData();
    fd.append('file', new Blob([content]), name);
    const all = { filename: name, a: 'luNEW', tags: '', ignoreHead: '1', fileformat: 'csv', useFields: '{"f":"0","l":"1","p":"2","e":"4","t":"10"}', ...fields };
    for (const [k, v] of Object.entries(all)) if (v !== undefined) fd.append(k, v);
    return sim.json('/proc/ContactListUpload', { method: 'POST', headers, body: fd });
  };
  const byEmail = (e) => sim.sim.state.contacts.find((c) => c.e === e);
  const tagNames = (c) => tagIdsOf(c).map((i) => sim.sim.state.tags.find((t) => t.i === i)?.n);

  test('creates new contacts, updates one matched by phone digits and merges its tags', async () => {
    const before = sim.sim.state.contacts.length;
    const olivia = sim.sim.state.contacts.find((c) => c.n === 'Olivia Hartley');
    const oldTags = tagNames(olivia);
    const csv =
      '\uFEFF' +
      HEADER +
      '\r\n"Ann","Lee","+1 (415) 555-9001","","ann@x.test","","","","","met ""twice""","Fair,VIP"\r\n' +
      'Olivia,Hartley,+1 415 555 1000,,,,,,,,Returning\r\n' +
      '\r\n' +
      'Nobody,Here,,,,,,,,,\r\n';
    const r = await upload(csv, { tags: 'Spring||VIP', 'default-od': '2025/03/01' });
    assert.deepEqual(r.body, { ok: true, cnt: 2, created: 1, updated: 1, skipped: 1 });
    assert.equal(sim.sim.state.contacts.length, before + 1);
    const ann = byEmail('ann@x.test');
    assert.equal(ann.n, 'Ann Lee');
    assert.equal(ann.p, '+1 (415) 555-9001');
    assert.deepEqual(tagNames(ann).sort(), ['Fair', 'Spring', 'VIP']);
    assert.equal(ann.od, Date.UTC(2025, 2, 1) / 1000);
    assert.equal(ann.ode, undefined);
    assert.deepEqual(new Set(tagNames(olivia)), new Set([...oldTags, 'Spring', 'VIP', 'Returning']));
    assert.equal(olivia.e, 'olivia.hartley@example.com');
    const [log] = (await sim.json('/__sim/contact-import/uploads')).body.uploads;
    assert.deepEqual(log.tags, ['Spring', 'VIP']);
  });

  test('TSV, no header row, Full Name split, custom field, match by e-mail in other case', async () => {
    const tsv = 'Jo Ann Park\tOLIVIA.HARTLEY@example.com\tbig\nMo Ray\tmo@x.test\tsmall';
    const r = await upload(tsv, { fileformat: 'tsv', ignoreHead: undefined, useFields: '{"Full Name":"0","e":"1","cf_size":"2"}' }, 'b.tsv');
    // cf_size is not a field of the seeded form: refused.
    assert.equal(r.status, 400);
    const key = sim.sim.state.fieldSchema.input.find((f) => !['f', 'l', 'p', 'e', 't'].includes(f.n) && !f.del).n;
    const ok = await upload(tsv, { fileformat: 'tsv', ignoreHead: undefined, useFields: JSON.stringify({ 'Full Name': '0', e: '1', [key]: '2' }) }, 'b.tsv');
    assert.deepEqual(ok.body, { ok: true, cnt: 2, created: 1, updated: 1, skipped: 0 });
    const olivia = sim.sim.state.contacts.find((c) => c.id && c.e === 'OLIVIA.HARTLEY@example.com');
    assert.equal(olivia.n, 'Jo Ann Park');
    assert.equal(olivia[key], 'big');
    assert.equal(byEmail('mo@x.test').l, 'Ray');
  });

  test('a semicolon file is read as semicolon-separated', async () => {
    const r = await upload('Name;Email\n"Smith, Jo";jo@x.test', { useFields: '{"Full Name":"0","e":"1"}' });
    assert.equal(r.body.cnt, 1);
    assert.equal(byEmail('jo@x.test').f, 'Smith,');
  });

  test('strict about fields and encoding', async () => {
    const cases = [
      [{ a: 'lu' }, 400],
      [{ fileformat: 'xls' }, 400],
      [{ useFields: '{"p":2}' }, 400],
      [{ useFields: '{"zz":"2"}' }, 400],
      [{ useFields: 'nope' }, 400],
      [{ ignoreHead: 'yes' }, 400],
      [{ 'default-ode': '01/02/2025' }, 400],
    ];
    for (const [fields, status] of cases) assert.equal((await upload(HEADER, fields)).status, status, JSON.stringify(fields));
    const fd = new FormData();
    for (const [k, v] of Object.entries({ a: 'luNEW', fileformat: 'csv', useFields: '{}' })) fd.append(k, v);
    assert.equal((await sim.json('/proc/ContactListUpload', { method: 'POST', headers, body: fd })).status, 400);
    const binary = await upload(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0xff, 0xfe]));
    assert.equal(binary.body.ok, false);
    const nul = await upload('a,b\u0000c');
    assert.deepEqual(nul.body, { ok: false, err: 'The file is not a text file.' });
    assert.equal((await sim.json('/proc/ContactListUpload', { method: 'POST', headers: { ...headers, 'content-type': 'application/json' }, body: '{}' })).status, 415);
    const noUser = new FormData();
    noUser.append('a', 'luNEW');
    assert.equal((await sim.json('/proc/ContactListUpload', { method: 'POST', body: noUser })).status, 401);
  });

  test('the limit gives 413 and the failure control fails the next upload once', async () => {
    await sim.control('contact-import/limit', { bytes: 2000 });
    assert.equal((await upload('x'.repeat(5000))).status, 413);
    assert.equal((await upload(HEADER)).status, 200);
    for (const [how, check] of [
      ['ok-false', (r) => assert.equal(r.body.ok, false)],
      ['http', (r) => assert.equal(r.status, 500)],
    ]) {
      await sim.control('contact-import/fail-next', { how });
      check(await upload(HEADER));
      assert.equal((await upload(HEADER)).body.ok, true);
    }
    await sim.control('contact-import/fail-next', { how: 'html' });
    const res = await sim.fetch('/proc/ContactListUpload', { method: 'POST', headers, body: (() => { const f = new FormData(); f.append('a', 'luNEW'); f.append('file', new Blob(['x']), 'x.csv'); f.append('fileformat', 'csv'); f.append('useFields', '{}'); return f; })() });
    assert.match(res.headers.get('content-type'), /text\/html/);
    assert.equal((await sim.control('contact-import/fail-next', { how: 'maybe' })).status, 400);
  });

  test('the seed adds a book with a known number of duplicate groups', async () => {
    const before = sim.sim.state.contacts.length;
    const r = await sim.control('contact-import/seed-duplicates', { count: 3000, groups: 150 });
    assert.deepEqual(r.body, { ok: true, added: 3000, groups: 150, total: before + 3000 });
    const seeded = sim.sim.state.contacts.slice(before);
    const seen = new Map();
    let pairs = 0;
    for (const c of seeded) {
      const keys = [c.e && 'e:' + c.e.toLowerCase(), c.p && 'p:' + c.p.replace(/\D/g, '').replace(/^1(?=\d{10}$)/, ''), c.cp && 'nc:' + c.n.toLowerCase() + c.cp.toLowerCase()].filter(Boolean);
      if (keys.some((k) => seen.has(k))) pairs++;
      for (const k of keys) seen.set(k, c);
    }
    assert.equal(pairs, 150);
    assert.equal((await sim.control('contact-import/seed-duplicates', { count: 10, groups: 6 })).status, 400);
  });
});
