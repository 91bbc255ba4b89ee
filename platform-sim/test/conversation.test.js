'use strict';
const { describe, test, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');
const VISITOR_CHAT = '68e0e080302e76b1c543eda1';
const VISITOR_CONTACT = '68bfeb00baeca80ba6208373';

const OLIVIA_CHAT = '68cd1978b2bc83affd9c3d95';
const OLIVIA = '683972005c75ab2b4176c22a';
const EMMA = '6836cf00c159d11cb5ce074d';
const INBOX = '6769250059c17686b0eff5a7';
const AGGIE = '675e9900586145e3aead0fb7';
const THEO = '675fea801956002d4c82c800';

describe('conversation side panel', () => {
  let sim;
  let token;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.close());
  beforeEach(async () => {
    await sim.control('reset');
    token = (await sim.login('admin@demo.quillmere.test')).token;
  });
  const headers = () => ({ Authorization: `Bearer ${token}`, Accept: 'application/json' });
  const get = (p) => sim.json(p, { headers: headers() });
  const post = (p, body, type = 'application/json') =>
    sim.json(p, { method: 'POST', headers: { ...headers(), 'content-type': type }, body: type === 'application/json' ? JSON.stringify(body) : body });
  const row = async (id) => (await sim.json(`/__sim/conversation?id=${id}`)).body.conversation;

  test('getcontact answers the bound contact, the asked one, or an empty object', async () => {
    assert.equal((await get(`/proc2/chat?a=getcontact&chatid=${OLIVIA_CHAT}&tc=14155551000`)).body.id, OLIVIA);
    assert.equal((await get(`/proc2/chat?a=getcontact&chatid=${OLIVIA_CHAT}&crmid=${EMMA}&tc=x`)).body.id, EMMA);
    assert.deepEqual((await get(`/proc2/chat?a=getcontact&chatid=${VISITOR_CHAT}&tc=x`)).body, {});
    assert.equal((await get('/proc2/chat?a=getcontact&chatid=ffffffffffffffffffffffff')).status, 404);
    // Asking about another contact does not rebind a bound conversation.
    assert.equal((await row(OLIVIA_CHAT)).x, OLIVIA);
  });

  test('getcontact binds a conversation without a contact to the one the client found for it', async () => {
    const visitor = `/proc2/chat?a=getcontact&chatid=${VISITOR_CHAT}&tc=maya.lindgren%40example.com`;
    assert.equal((await get(`${visitor}&crmid=${VISITOR_CONTACT}`)).body.id, VISITOR_CONTACT);
    assert.equal((await row(VISITOR_CHAT)).x, VISITOR_CONTACT);
    // A second read, without the contact id, answers the same contact; asking for another keeps the binding.
    assert.equal((await get(visitor)).body.id, VISITOR_CONTACT);
    assert.equal((await get(`${visitor}&crmid=${EMMA}`)).body.id, EMMA);
    assert.equal((await row(VISITOR_CHAT)).x, VISITOR_CONTACT);
    // An id that names no contact binds nothing.
    await sim.control('reset');
    token = (await sim.login('admin@demo.quillmere.test')).token;
    assert.deepEqual((await get(`${visitor}&crmid=ffffffffffffffffffffffff`)).body, {});
    assert.equal((await row(VISITOR_CHAT)).x, `t-${VISITOR_CHAT}`);
  });

  test('status, visibility and delete change the row; injected failures leave it', async () => {
    assert.equal((await get(`/proc2/chat?a=dsup&c=${OLIVIA_CHAT}&ds=4`)).body.ok, true);
    assert.equal((await row(OLIVIA_CHAT)).ds, 4);
    assert.equal((await get(`/proc2/chat?a=dsup&c=${OLIVIA_CHAT}&ds=2`)).status, 400);

    assert.equal((await get(`/proc2/chat?a=ugr&c=${OLIVIA_CHAT}&gr=${INBOX},${AGGIE}`)).body.ok, true);
    assert.deepEqual((await row(OLIVIA_CHAT)).gr, [INBOX, AGGIE]);
    assert.equal((await get(`/proc2/chat?a=ugr&c=${OLIVIA_CHAT}&gr=nobody`)).status, 400);

    await sim.control('fail-conversation-writes', { count: 1, mode: 'http' });
    assert.equal((await get(`/proc2/chat?a=dc&c=${OLIVIA_CHAT}`)).status, 500);
    assert.ok(await row(OLIVIA_CHAT));
    assert.equal((await get(`/proc2/chat?a=dc&c=${OLIVIA_CHAT}`)).body.ok, true);
    assert.equal((await sim.json(`/__sim/conversation?id=${OLIVIA_CHAT}`)).status, 404);
  });

  test('web-chat contacts: found by e-mail, created from the form, created from a conversation', async () => {
    const found = (await get('/proc2/contacts?q=maya.lindgren%40example.com&r=1')).body;
    assert.equal(found[0].i, VISITOR_CONTACT);
    const made = await post('/proc2/contacts?a=create', new URLSearchParams({ n: '', e: 'new@visitor.test', p: '', t: 'Webchat' }).toString(), 'application/x-www-form-urlencoded');
    assert.equal(made.body.ok, true);
    const c = (await sim.json(`/__sim/contact?id=${made.body.id}`)).body.contact;
    assert.equal(c.n, 'Webchat Visitor');
    assert.equal(c.e, 'new@visitor.test');

    const nc = await post(`/proc2/contacts?a=nc&h=${VISITOR_CHAT}`, {});
    assert.equal(nc.body.ok, true);
    assert.equal(nc.body.nc.e, 'maya.lindgren@example.com');
    assert.equal((await row(VISITOR_CHAT)).x, nc.body.nc.id);
  });

  test('journal: list with rights, UTC times, and only authors or managers change a note', async () => {
    const agent = (await sim.login('agent@demo.quillmere.test')).token;
    const as = (t) => ({ Authorization: `Bearer ${t}`, 'content-type': 'application/json', Accept: 'application/json' });
    const list = await sim.json(`/proc/notes?a=list&contact_id=${EMMA}&order=asc`, { headers: as(agent) });
    const { notes, current_user } = list.body;
    assert.equal(current_user.id, AGGIE);
    assert.equal(current_user.is_admin_or_manager, false);
    assert.ok(notes.length >= 3);
    for (const n of notes) assert.match(n.created_at, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
    assert.deepEqual(notes.map((n) => n.created_at), notes.map((n) => n.created_at).slice().sort());
    const mine = notes.find((n) => n.author_id === AGGIE);
    const theirs = notes.find((n) => n.author_id === THEO);
    assert.equal(mine.can_edit, true);
    assert.equal(theirs.can_edit, false);

    const send = (body, t = agent) => sim.json('/proc/notes', { method: 'POST', headers: as(t), body: JSON.stringify(body) });
    const refused = await send({ action: 'update', id: theirs.id, content: 'x' });
    assert.equal(refused.body.ok, false);
    assert.match(refused.body.error, /Only admins, managers, and the note author/);
    assert.equal((await send({ action: 'delete', id: theirs.id })).body.ok, false);
    assert.equal((await send({ action: 'update', id: mine.id, content: 'edited' })).body.note.content, 'edited');
    assert.equal((await send({ action: 'delete', id: theirs.id }, token)).body.ok, true);
  });

  test("the journal's assistant: a note's key point and a question quoted back", async () => {
    const ask = async (prompt) => (await post('/proc2/ai', { action: 'generic', prompt })).body.result;
    const note = 'Promised a refund by Friday.\nCustomer prefers e-mail.';
    assert.equal(await ask(`Please summarize the following customer journal note:\n\n---\n${note}\n---`), '- **Key takeaway:** Promised a refund by Friday.');
    assert.equal(await ask('Summarize:\n\n---\n\n### Onboarding call\n- Prefers e-mail\n---'), '- **Key takeaway:** Onboarding call');
    assert.equal(await ask('Customer Name: Emma\n\n### Journal Notes Context:\nNone\n\n### User Question:\nWhat was promised?\n\nAnswer from the notes.'), 'Answer to: What was promised?');
    assert.equal(await ask('Below are all journal entries recorded for "Emma".\n\n[Entry 1] ...'), 'Answer to: Below are all journal entries recorded for "Emma".');
  });
});
