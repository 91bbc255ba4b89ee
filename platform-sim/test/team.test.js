'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';
const MANAGER = 'manager@demo.quillmere.test';
const AGENT = 'agent@demo.quillmere.test';
const THEO = 'theo@demo.quillmere.test';

const BUILT_IN = [
  { id: 'admin', name: 'Full Access Admin', permissions: ['a', 'u', 't', 'cn', 'b', 'co', 'coa', 'c', 'ct', 'i', 'sm'], inboxes: [] },
  { id: 'manager', name: 'Manager', permissions: ['u', 't', 'cn', 'co', 'coa', 'c', 'ct', 'i'], inboxes: [] },
  { id: 'agent', name: 'Support Specialist', permissions: ['c', 'ct', 't', 'co'], inboxes: [] },
  { id: 'billing', name: 'Billing Coordinator', permissions: ['b'], inboxes: [] },
];

describe('team', () => {
  let sim;
  const tokens = {};
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());
  beforeEach(async () => {
    await sim.control('reset');
    for (const e of [ADMIN, MANAGER, AGENT, THEO]) tokens[e] = (await sim.login(e)).token;
  });

  const get = (who, path) => sim.json(path, { headers: { 'x-session-token': tokens[who] } });
  const post = (who, fields, { file, headers = {} } = {}) => {
    const fd = new FormData();
    for (const [k, v] of Object.entries(fields)) fd.append(k, v);
    if (file) fd.append('file', file, 'avatar.png');
    return sim.json('/proc2/process', { method: 'POST', headers: { 'x-session-token': tokens[who], ...headers }, body: fd });
  };
  const members = async () => (await get(ADMIN, '/proc2/process?a=r&aa=u')).body;
  const inboxIds = () => sim.sim.state.inboxes.map((b) => b.id);
  const memberFields = (patch = {}) => ({
    doAction1: 'cu',
    doAction2: 'u',
    u: '',
    nf: 'Rosa',
    nl: 'Delgado',
    e: 'rosa.delgado@demo.quillmere.test',
    m: '+1 415 555 0300',
    a: 'true',
    iga: inboxIds()[0],
    r: 'c,ct,t,co,coa,sm',
    role: 'sales',
    overridePerms: 'false',
    ne: 'true',
    nm: 'false',
    ...patch,
  });

  test('every member reads the seeded team in the member shape; signed-out requests are refused', async () => {
    const list = (await get(AGENT, '/proc2/process?a=r&aa=u')).body;
    assert.equal(list.length, 4);
    const theo = list.find((m) => m.e === THEO);
    assert.deepEqual(
      Object.keys(theo).sort(),
      ['_id', 'a', 'e', 'id', 'iga', 'lip', 'll', 'm', 'ne', 'nf', 'nl', 'nm', 'overridePerms', 'r', 'role', 'u'].sort(),
    );
    assert.deepEqual([theo.nf, theo.role, theo.r, theo.overridePerms, theo.ne, theo.a], ['Theo', 'agent', ['c', 'ct', 't', 'co', 'sm'], true, false, true]);
    assert.ok(theo.iga.length > 0 && theo.iga.every((id) => inboxIds().includes(id)));
    assert.equal((await sim.json('/proc2/process?a=r&aa=u')).status, 401);
    assert.equal((await get(ADMIN, '/proc2/process?a=r&aa=x')).status, 400);
    assert.deepEqual((await get(ADMIN, '/proc2/process?a=r&aa=org_roles')).body, []);
    assert.equal((await get(ADMIN, '/proc2/process?a=r&aa=roles')).body.length, 6);
  });

  test('an administrator adds a member, who is listed, joins the chosen inbox and can sign in to the record', async () => {
    const answer = (await post(ADMIN, memberFields())).body;
    assert.equal(answer.ok, true);
    assert.equal(answer.existing, false);
    assert.match(answer.replace._id, /^[0-9a-f]{24}$/);
    const rosa = (await members()).find((m) => m.id === answer.replace._id);
    assert.deepEqual([rosa.nf, rosa.nl, rosa.role, rosa.r, rosa.nm, rosa.m, rosa.u], ['Rosa', 'Delgado', 'sales', ['c', 'ct', 't', 'co', 'coa', 'sm'], false, '14155550300', 'rosa.delgado']);
    assert.deepEqual(rosa.iga, [inboxIds()[0]]);
    const token = (await sim.login('rosa.delgado@demo.quillmere.test')).token;
    const record = (await sim.json('/proc2/getvars', { headers: { 'x-session-token': token } })).body;
    assert.deepEqual([record.role, record.R], ['sales', ['c', 'ct', 't', 'co', 'coa', 'sm']]);
    // Someone with an account elsewhere on the platform is added, not invited.
    const known = (await post(ADMIN, memberFields({ e: 'jordan.reyes@harbourpine.test' }))).body;
    assert.equal(known.existing, true);
    // The same e-mail twice is one person.
    assert.match((await post(ADMIN, memberFields())).body.err, /already uses this e-mail/);
  });

  test('writes are strict about the encoding and every field', async () => {
    const cases = [
      [{ nf: ' ' }, /nf is required/],
      [{ e: 'not-an-address' }, /e must be an e-mail/],
      [{ a: 'yes' }, /a must be "true" or "false"/],
      [{ ne: undefined }, /ne must be/],
      [{ r: '' }, /r must list/],
      [{ r: 'c,<b>' }, /r must list/],
      [{ iga: 'nope' }, /unknown inbox nope/],
      [{ _id: '000000000000000000000000' }, /no team member/],
      [{ doAction2: 'x' }, /doAction2/],
    ];
    for (const [patch, pattern] of cases) {
      const fields = Object.fromEntries(Object.entries(memberFields(patch)).filter(([, v]) => v !== undefined));
      const res = await post(ADMIN, fields);
      assert.ok(res.status === 400 || res.status === 404, `${JSON.stringify(patch)} answered ${res.status}`);
      assert.match(res.body.err, pattern);
    }
    const asJson = await sim.json('/proc2/process', {
      method: 'POST',
      headers: { 'x-session-token': tokens[ADMIN], 'content-type': 'application/json' },
      body: JSON.stringify(memberFields()),
    });
    assert.equal(asJson.status, 415);
    assert.equal((await members()).length, 4);
  });

  test('rights: only "u" or "a" holders write members, only administrators grant "a" or "b"', async () => {
    const theo = (await members()).find((m) => m.e === THEO);
    const cases = [
      [AGENT, memberFields(), 403],
      [MANAGER, memberFields({ r: 'c,b' }), 403],
      [MANAGER, memberFields({ role: 'billing', r: 'c' }), 403],
      [MANAGER, memberFields({ _id: theo.id, e: THEO, r: 'c,ct,t,co,a', role: 'agent' }), 403],
      [MANAGER, memberFields({ _id: sim.sim.state.users[0].id, e: ADMIN, r: 'a,c', role: 'admin' }), 403],
      [MANAGER, memberFields(), 200],
      [ADMIN, memberFields({ e: 'pay@demo.quillmere.test', r: 'b', role: 'billing', iga: '' }), 200],
    ];
    for (const [who, fields, status] of cases) {
      const res = await post(who, fields);
      assert.equal(res.status, status, `${who} ${fields.r} ${fields.role}: ${JSON.stringify(res.body)}`);
      assert.equal(res.body.ok, status === 200);
    }
    assert.equal((await get(AGENT, `/proc2/users?a=d&i=${theo.id}`)).status, 403);
    assert.equal((await members()).find((m) => m.e === THEO).r.includes('a'), false);
  });

  test('nobody locks themselves out, and the organisation keeps an administrator', async () => {
    const list = await members();
    const ada = list.find((m) => m.e === ADMIN);
    const milo = list.find((m) => m.e === MANAGER);
    const self = (patch) => memberFields({ _id: ada.id, e: ADMIN, nf: 'Ada', nl: 'Lindqvist', role: 'admin', r: ada.r.join(','), iga: ada.iga.join(','), ...patch });
    assert.match((await post(ADMIN, self({ r: 'c,u', role: 'manager' }))).body.err, /own administrator access/);
    assert.match((await post(ADMIN, self({ a: 'false' }))).body.err, /deactivate your own/);
    assert.match((await get(ADMIN, `/proc2/users?a=d&i=${ada.id}`)).body.err, /own account/);
    assert.match(
      (await post(MANAGER, memberFields({ _id: milo.id, e: MANAGER, role: 'agent', r: 'c,ct,t,co', iga: milo.iga.join(',') }))).body.err,
      /own team management/,
    );
    assert.equal((await get(MANAGER, `/proc2/users?a=d&i=${ada.id}`)).status, 403);
    assert.equal((await post(ADMIN, self({ m: '+1 415 555 0299' }))).body.ok, true);
  });

  test('deleting a member removes them from the list and the inboxes and ends their sessions', async () => {
    const theo = (await members()).find((m) => m.e === THEO);
    assert.deepEqual((await get(MANAGER, `/proc2/users?a=d&i=${theo.id}`)).body, { ok: true });
    assert.equal((await members()).some((m) => m.id === theo.id), false);
    assert.equal(sim.sim.state.inboxes.some((b) => b.members.includes(theo.id)), false);
    assert.equal((await get(THEO, '/proc2/process?a=r&aa=u')).status, 401);
    assert.equal((await get(ADMIN, `/proc2/users?a=d&i=${theo.id}`)).status, 404);
  });

  test('a deactivated member is signed out and cannot sign in until reactivated', async () => {
    const theo = (await members()).find((m) => m.e === THEO);
    const signIn = () =>
      sim.json('/api/signinup', {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ a: 'signin', e: THEO, la: 'en', p: 'demo-agent-2', p3: crypto.createHash('sha512').update(THEO + 'demo-agent-2QUILLMERE').digest('hex') }),
      });
    const edit = (active) => post(ADMIN, memberFields({ _id: theo.id, u: theo.u, nf: 'Theo', nl: 'Marchetti', e: THEO, a: String(active), r: 'c,ct,t,co', role: 'agent' }));
    const off = (await edit(false)).body;
    assert.equal(off.ok, true, JSON.stringify(off));
    assert.equal((await get(THEO, '/proc2/process?a=r&aa=u')).status, 401);
    const refused = (await signIn()).body;
    assert.equal(refused.ok, false);
    assert.match(refused.msg, /deactivated/);
    assert.equal(refused.s, undefined);
    assert.equal((await edit(true)).body.ok, true);
    assert.equal((await signIn()).body.ok, true);
  });

  test('roles: stored and read back; a non-administrator may not add or change a role holding "a" or "b"', async () => {
    const save = (who, roles) => post(who, { doAction1: 'cu', doAction2: 'roles', roles: JSON.stringify(roles) });
    // First save by a manager: the built-in admin and billing roles may be listed as they are.
    assert.equal((await save(MANAGER, BUILT_IN)).body.ok, true);
    assert.deepEqual((await get(AGENT, '/proc2/process?a=r&aa=org_roles')).body.map((r) => r.id), BUILT_IN.map((r) => r.id));
    const cases = [
      [MANAGER, [...BUILT_IN, { id: 'role_x', name: 'Finance', permissions: ['b'], inboxes: [] }], 403],
      [MANAGER, BUILT_IN.map((r) => (r.id === 'billing' ? { ...r, permissions: ['b', 'c'] } : r)), 403],
      [MANAGER, BUILT_IN.filter((r) => r.id !== 'billing'), 403],
      [MANAGER, [...BUILT_IN, { id: 'role_y', name: 'Night', permissions: ['c'], inboxes: [] }], 200],
      [AGENT, BUILT_IN, 403],
      [ADMIN, [...BUILT_IN, { id: 'role_x', name: 'Finance', permissions: ['b'] }], 200],
      [ADMIN, [{ id: 'x', name: 'X', permissions: 'c' }], 400],
      [ADMIN, [{ id: 'x', name: '', permissions: [] }], 400],
      [ADMIN, [BUILT_IN[0], BUILT_IN[0]], 400],
    ];
    for (const [who, roles, status] of cases) assert.equal((await save(who, roles)).status, status, `${who}: ${JSON.stringify(roles.map((r) => r.id))}`);
    const stored = (await get(ADMIN, '/proc2/process?a=r&aa=org_roles')).body;
    assert.deepEqual(stored.find((r) => r.id === 'role_x'), { id: 'role_x', name: 'Finance', permissions: ['b'], inboxes: [] });
    assert.equal((await post(ADMIN, { doAction1: 'cu', doAction2: 'roles', roles: '{' })).status, 400);
  });

  test('the refusal control refuses the next write with its message, then writes go through', async () => {
    await sim.control('team', { refuseNext: 1, message: 'Directory is read-only right now' });
    assert.deepEqual((await post(ADMIN, memberFields())).body, { ok: false, err: 'Directory is read-only right now' });
    assert.equal((await members()).length, 4);
    assert.equal((await post(ADMIN, memberFields())).body.ok, true);
    assert.equal((await members()).length, 5);
  });

  test('avatars: uploaded as avatar.png, served in both sizes; bad uploads refused', async () => {
    const ada = (await members()).find((m) => m.e === ADMIN);
    const aggie = (await members()).find((m) => m.e === AGENT);
    const png = new Blob([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex')], { type: 'image/png' });
    const upload = (who, id, file, headers = { X_FILENAME: 'avatar.png' }) => post(who, { a: 'ua', id }, { file, headers });
    assert.equal((await sim.fetch(`/clientfiles/avatars/${ada.id}.png?1`)).status, 404);
    assert.deepEqual((await upload(ADMIN, ada.id, png)).body, { ok: true });
    for (const name of [`${ada.id}.png?5`, `${ada.id}-30.png?6`]) {
      const res = await sim.fetch(`/clientfiles/avatars/${name}`);
      assert.equal(res.status, 200);
      assert.equal(res.headers.get('content-type'), 'image/png');
      assert.deepEqual(Buffer.from(await res.arrayBuffer()), Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'));
    }
    // Anyone changes their own picture; only team managers change another's.
    assert.equal((await upload(AGENT, aggie.id, png)).body.ok, true);
    assert.equal((await upload(AGENT, ada.id, png)).status, 403);
    assert.equal((await upload(ADMIN, ada.id, new Blob(['hello'], { type: 'text/plain' }))).status, 400);
    assert.equal((await upload(ADMIN, ada.id, png, {})).status, 400);
    const big = new Blob([Buffer.alloc(25 * 1024 * 1024 + 10)], { type: 'image/png' });
    const tooBig = await upload(ADMIN, ada.id, big);
    assert.equal(tooBig.status, 413);
  });
});
