'use strict';
// The conversation side panel: the contact of a conversation, its status
// (open or closed), deletion, who may see it, web-chat contacts made from a
// form, and contacts created from a conversation. A control makes the next
// writes fail, to show how the client keeps the user's change.

const { httpError, requireUser } = require('../router');
const { canSee } = require('../access');
const { newId, nowSec } = require('../state');
const { takeWriteFailure } = require('./contact-records');

const ID = /^[0-9a-f]{24}$/;
const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

function register(router, sim) {
  const state = () => sim.state;
  const contactById = (id) => state().contacts.find((c) => c.id === id) || null;

  function visibleConversation(ctx, id) {
    const user = requireUser(ctx);
    const row = state().conversations.get(text(id));
    if (!row || !canSee(state(), user, row)) throw httpError(404, 'no such conversation');
    return row;
  }

  // The next `count` writes of this module fail, as the contact writes do.
  const injectedFailure = (ctx) => takeWriteFailure(state().failConversationWrites, ctx);
  const failed = (ctx) => {
    const f = injectedFailure(ctx);
    return f ? (f.dropped ? { value: undefined } : { value: f }) : null;
  };

  // The contact of a conversation: the given contact id, else the row's own;
  // an empty object when the conversation has no contact yet. A conversation
  // without a contact (a web-chat visitor the client has just found or created
  // a contact for) is bound to the contact asked for, so later reads find it
  // without the client looking the visitor up again. A bound conversation
  // keeps its contact whatever is asked.
  router.add('GET', '/proc2/chat?a=getcontact', 'query', (ctx) => {
    const row = visibleConversation(ctx, ctx.query.chatid);
    const wanted = text(ctx.query.crmid);
    const id = ID.test(wanted) ? wanted : ID.test(text(row.x)) ? row.x : '';
    const c = id ? contactById(id) : null;
    if (c && !ID.test(text(row.x))) row.x = c.id;
    return c ? { ...c, i: c.id } : {};
  });

  // Status: 1 open, 4 closed.
  router.add('GET', '/proc2/chat?a=dsup', 'query', (ctx) => {
    const row = visibleConversation(ctx, ctx.query.c);
    const ds = Number(ctx.query.ds);
    if (ds !== 1 && ds !== 4) throw httpError(400, 'ds must be 1 or 4');
    const f = failed(ctx);
    if (f) return f.value;
    row.ds = ds;
    row.status = ds === 4 ? 'Closed' : 'Open';
    return { ok: true };
  });

  router.add('GET', '/proc2/chat?a=dc', 'query', (ctx) => {
    const row = visibleConversation(ctx, ctx.query.c);
    const f = failed(ctx);
    if (f) return f.value;
    state().conversations.delete(row.id);
    state().messages.delete(row.id);
    return { ok: true };
  });

  // Visibility of a conversation (inbox and user ids). The internal chat's
  // topics use the same address for their members: a topic id goes to the
  // handler registered before this one.
  const earlier = router.match('GET', '/proc2/chat', 'ugr');
  router.add('GET', '/proc2/chat?a=ugr', 'query', (ctx) => {
    const id = text(ctx.query.c);
    if (!state().conversations.has(id) && earlier && (state().topics || []).some((t) => t.id === id)) return earlier.handler(ctx);
    const row = visibleConversation(ctx, id);
    const gr = text(ctx.query.gr).split(',').map((s) => s.trim()).filter(Boolean);
    const known = new Set([...state().users.map((u) => u.id), ...state().inboxes.map((b) => b.id)]);
    const unknown = gr.filter((g) => !known.has(g));
    if (unknown.length) throw httpError(400, `unknown ids in gr: ${unknown.join(',')}`);
    const f = failed(ctx);
    if (f) return f.value;
    row.gr = gr;
    return { ok: true, gr };
  });

  // A web-chat contact from the visitor's details (form post).
  router.add('POST', '/proc2/contacts?a=create', 'form', async (ctx) => {
    const user = requireUser(ctx);
    const body = await ctx.body();
    const e = text(body.e);
    const p = text(body.p);
    if (!e && !p) return { ok: false, err: 'An e-mail or phone is required' };
    const f = failed(ctx);
    if (f) return f.value;
    const n = text(body.n) || 'Webchat Visitor';
    const [first, ...rest] = n.split(/\s+/);
    const contact = { id: newId(), n, f: first, l: rest.join(' '), e, p, src: text(body.t) || 'Webchat', t: [], ow: [user.id], dnc: 0, ds: 1, da: nowSec() };
    state().contacts.unshift(contact);
    return { ok: true, id: contact.id, i: contact.id };
  });

  // Controls for tests: { count, mode } as above.
  router.add('POST', '/__sim/fail-conversation-writes', async (ctx) => {
    const { count = 1, mode = 'refuse' } = await ctx.body();
    if (!Number.isInteger(count) || count < 0) throw httpError(400, 'count must be a whole number');
    if (!['refuse', 'http', 'drop'].includes(mode)) throw httpError(400, 'mode must be refuse, http or drop');
    state().failConversationWrites = { count, mode };
    return { ok: true, count, mode };
  });

}

module.exports = { register };
