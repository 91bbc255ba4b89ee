'use strict';
// One contact at a time: read, create ("a=nc", or the first field written to
// "NewContact"), write one field ("a=wc"), merge two or many, the journal's
// record of merges and its added notes, and for tests a control that makes the next contact
// writes fail.

const { httpError, requireUser } = require('../router');
const { newId, nowSec, takeContactWriteFailure } = require('../state');
const journal = require('../journal');

const ID = /^[0-9a-f]{24}$/;
const NO_NAMES = new Set(['', 'No name', 'Untitled']);
// Fields a created record keeps from the create body.
const CREATE_FIELDS = ['f', 'l', 'cp', 'o', 'e', 'e2', 'p', 'p2', 'a', 'c', 's', 'z', 'cm', 'w', 'nt', 't', 'ow'];

const text = (v) => (v === undefined || v === null ? '' : String(v).trim());
const digits = (v) => text(v).replace(/\D/g, '');

// Tags as the platform stores them after a write: a list of ids.
function tagList(v) {
  if (Array.isArray(v)) return v.map(text).filter(Boolean);
  return text(v).split('||').map((s) => s.trim()).filter(Boolean);
}

// Owners as a list of user ids, from a list, a JSON list text or comma text.
function ownerList(v) {
  if (Array.isArray(v)) return v.map(text).filter(Boolean);
  const t = text(v);
  if (t.startsWith('[')) {
    try {
      const parsed = JSON.parse(t);
      if (Array.isArray(parsed)) return parsed.map(text).filter(Boolean);
    } catch {
      /* fall through to comma text */
    }
  }
  return t.split(/[,|]/).map((s) => s.trim()).filter(Boolean);
}

const nameOf = (c) => `${text(c.f)} ${text(c.l)}`.trim();

// Sets one field the way the platform stores it.
function setField(contact, key, value) {
  if (key === 't') contact.t = tagList(value);
  else if (key === 'ow') contact.ow = ownerList(value);
  else if (key === 'dnc') contact.dnc = value === '1' || value === 1 || value === true || value === 'true' ? 1 : 0;
  else if (['ds', 'od', 'ode'].includes(key) && /^\d+$/.test(text(value))) contact[key] = Number(value);
  else contact[key] = value;
  if (key === 'f' || key === 'l') contact.n = nameOf(contact) || 'No name';
  if (key === 'cp') contact.o = value;
}

// The merged record: the primary's values, the secondary's where the primary
// has none; the phone with more digits; notes joined; tags and owners united.
function mergeRecords(primary, secondary) {
  const merged = { ...secondary, ...Object.fromEntries(Object.entries(primary).filter(([, v]) => v !== '' && v !== null && v !== undefined)) };
  merged.id = primary.id;
  if (NO_NAMES.has(text(primary.n)) && !NO_NAMES.has(text(secondary.n))) merged.n = secondary.n;
  if (digits(secondary.p).length > digits(primary.p).length) merged.p = secondary.p;
  const notes = [primary.nt, secondary.nt].map(text).filter(Boolean);
  if (notes.length) merged.nt = notes.join('\n');
  merged.t = [...new Set([...tagList(primary.t), ...tagList(secondary.t)])];
  merged.ow = [...new Set([...ownerList(primary.ow), ...ownerList(secondary.ow)])];
  return merged;
}

// The next `failContactWrites.count` contact writes are refused: "refuse"
// answers {ok:false, err}, "http" answers HTTP 500, "drop" cuts the connection.
// The contact list's control (/__sim/contacts/fail-next-write) is honoured too.
function contactWriteFailure(state, ctx) {
  const how = takeContactWriteFailure(state);
  if (how === 'http') return { status: 500, json: { ok: false, err: 'simulated server error' } };
  if (how === 'ok-false') return { ok: false, err: 'Write refused (simulated)' };
  return takeWriteFailure(state.failContactWrites, ctx);
}

// Spends one of a module's injected write failures ({ mode, count }): "refuse"
// answers {ok:false, err}, "http" answers HTTP 500, "drop" cuts the connection.
function takeWriteFailure(f, ctx) {
  if (!f || !(f.count > 0)) return null;
  f.count -= 1;
  if (f.mode === 'drop') {
    ctx.req.socket.destroy();
    return { dropped: true };
  }
  if (f.mode === 'http') return { status: 500, json: { ok: false, err: 'simulated server error' } };
  return { ok: false, err: 'Write refused (simulated)' };
}

function register(router, sim) {
  const contacts = () => sim.state.contacts;
  const find = (id) => contacts().find((c) => c.id === id) || null;

  const injectedFailure = (ctx) => contactWriteFailure(sim.state, ctx);

  function create(user, fields) {
    const contact = { id: newId(), t: [], ow: [user.id], dnc: 0, ds: 1, da: nowSec() };
    for (const [k, v] of Object.entries(fields)) setField(contact, k, v);
    contact.n = nameOf(contact) || 'No name';
    contacts().unshift(contact);
    return contact;
  }

  router.add('GET', '/proc2/contacts?a=r', (ctx) => {
    requireUser(ctx);
    const c = find(text(ctx.query.i));
    if (!c) throw httpError(404, 'no such contact');
    return { ...c, i: c.id };
  });

  router.add('POST', '/proc2/contacts?a=nc', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const failure = injectedFailure(ctx);
    if (failure) return failure.dropped ? undefined : failure;
    const body = await ctx.body();
    const fields = {};
    for (const k of CREATE_FIELDS) if (text(body[k]) !== '' || (Array.isArray(body[k]) && body[k].length)) fields[k] = body[k];
    // "&h=<conversation id>": a contact made from a conversation takes the
    // customer's name and handle where the body has none, and becomes its contact.
    const row = text(ctx.query.h) ? sim.state.conversations.get(text(ctx.query.h)) : null;
    if (text(ctx.query.h) && !row) throw httpError(404, 'no such conversation');
    if (row) {
      // A row named by its number or address has no known name.
      const name = text(row.n);
      const [first, ...rest] = /^[+\d\s().-]+$/.test(name) || name.includes('@') ? [] : name.split(/\s+/);
      if (fields.f === undefined && first) fields.f = first;
      if (fields.l === undefined && rest.length) fields.l = rest.join(' ');
      const tc = text(row.tc);
      if (tc.includes('@') && fields.e === undefined) fields.e = tc;
      else if (/^\+?[\d\s().-]{7,}$/.test(tc) && fields.p === undefined) fields.p = tc;
    }
    if (!['f', 'l', 'e', 'p', 'cp'].some((k) => fields[k] !== undefined)) return { ok: false, msg: 'A contact needs a name, e-mail, phone or company' };
    const c = create(user, fields);
    if (row) row.x = c.id;
    return { ok: true, nc: { ...c, i: c.id }, id: c.id, i: c.id };
  });

  router.add('GET', '/proc2/contacts?a=wc', (ctx) => {
    const user = requireUser(ctx);
    const { i, k } = ctx.query;
    const v = ctx.query.v ?? '';
    if (!text(i)) throw httpError(400, 'i is required');
    if (!text(k) || ['id', 'i', '_id'].includes(text(k))) throw httpError(400, 'k must name a field');
    const failure = injectedFailure(ctx);
    if (failure) return failure.dropped ? undefined : failure;
    if (i === 'NewContact') {
      const c = create(user, { [k]: v });
      return { ok: true, i: c.id };
    }
    const c = find(text(i));
    if (!c) throw httpError(404, 'no such contact');
    setField(c, k, v);
    return { ok: true };
  });

  function merge(p, s) {
    if (!ID.test(text(p)) || !ID.test(text(s)) || p === s) return { error: 'two distinct contact ids are required' };
    const primary = find(p);
    const secondary = find(s);
    if (!primary || !secondary) return { error: 'no such contact' };
    const merged = mergeRecords(primary, secondary);
    Object.assign(primary, merged);
    contacts().splice(contacts().indexOf(secondary), 1);
    // Conversations of the secondary now belong to the primary.
    for (const row of sim.state.conversations.values()) if (row.x === s) row.x = p;
    return { primary: p, secondary: s, merged: { ...primary, i: primary.id } };
  }

  router.add('GET', '/proc2/contacts?a=merge', (ctx) => {
    requireUser(ctx);
    const r = merge(text(ctx.query.p), text(ctx.query.s));
    if (r.error) return { ok: false, error: r.error };
    return { ok: true, results: [r] };
  });

  router.add('POST', '/proc2/contacts?a=batchmerge', 'multipart', async (ctx) => {
    requireUser(ctx);
    const body = await ctx.body();
    let merges;
    try {
      merges = JSON.parse(text(body.json)).merges;
    } catch {
      return { ok: false, error: 'json must be a JSON object with merges' };
    }
    if (!Array.isArray(merges) || merges.length === 0) return { ok: false, error: 'merges must be a non-empty list' };
    const results = [];
    for (const m of merges) {
      const r = merge(text(m && (m.primary ?? m.p)), text(m && (m.secondary ?? m.s)));
      if (r.error) return { ok: false, error: r.error, results };
      results.push(r);
    }
    return { ok: true, results };
  });

  // The journal's record of merges (its notes are moved by the platform).
  router.add('POST', '/proc/notes', 'json', async (ctx) => {
    requireUser(ctx);
    const body = await ctx.body();
    const log = (sim.state.journalMerges ||= []);
    if (body.action === 'merge') {
      if (!text(body.primary_id) || !text(body.secondary_id)) throw httpError(400, 'primary_id and secondary_id are required');
      log.push({ primary_id: text(body.primary_id), secondary_id: text(body.secondary_id) });
      return { ok: true };
    }
    if (body.action === 'batchmerge') {
      if (!Array.isArray(body.merges)) throw httpError(400, 'merges must be a list');
      for (const m of body.merges) log.push({ primary_id: text(m.primary ?? m.primary_id), secondary_id: text(m.secondary ?? m.secondary_id) });
      return { ok: true };
    }
    if (body.action === 'add') {
      const contactId = text(body.contact_id);
      const chatId = text(body.chat_id);
      if (!text(body.content)) throw httpError(400, 'content is required');
      if (!contactId && !chatId) throw httpError(400, 'contact_id or chat_id is required');
      const failure = injectedFailure(ctx);
      if (failure) return failure.dropped ? undefined : failure;
      return { ok: true, note: journal.addNote(sim.state, ctx.user, { contact_id: contactId, chat_id: chatId, content: body.content }) };
    }
    if (body.action === 'update' || body.action === 'delete') {
      if (!text(body.id)) throw httpError(400, 'id is required');
      const failure = injectedFailure(ctx);
      if (failure) return failure.dropped ? undefined : failure;
      return body.action === 'update' ? journal.update(sim.state, ctx.user, body) : journal.remove(sim.state, ctx.user, body);
    }
    throw httpError(400, 'unknown notes action');
  });

  // The journal of a contact and/or conversation, with the reader's rights.
  router.add('GET', '/proc/notes?a=list', 'query', (ctx) => {
    const user = requireUser(ctx);
    const { contact_id, chat_id, order } = ctx.query;
    if (!text(contact_id) && !text(chat_id)) throw httpError(400, 'contact_id or chat_id is required');
    return journal.list(sim.state, user, { contact_id, chat_id, order });
  });

  // Controls for tests.
  router.add('POST', '/__sim/fail-contact-writes', async (ctx) => {
    const { count = 1, mode = 'refuse' } = await ctx.body();
    if (!Number.isInteger(count) || count < 0) throw httpError(400, 'count must be a whole number');
    if (!['refuse', 'http', 'drop'].includes(mode)) throw httpError(400, 'mode must be refuse, http or drop');
    sim.state.failContactWrites = { count, mode };
    return { ok: true, count, mode };
  });

  router.add('GET', '/__sim/contact', (ctx) => {
    const c = find(text(ctx.query.id));
    if (!c) throw httpError(404, `no contact ${ctx.query.id}`);
    return { ok: true, contact: c };
  });

  router.add('GET', '/__sim/journal-merges', () => ({ ok: true, merges: sim.state.journalMerges || [] }));

  // Journal notes added, optionally of one contact (`contact`).
  router.add('GET', '/__sim/journal-notes', (ctx) => {
    const id = text(ctx.query.contact);
    const notes = journal.journal(sim.state);
    return { ok: true, notes: id ? notes.filter((n) => n.contact_id === id) : notes };
  });
}

module.exports = { register, mergeRecords, contactWriteFailure, takeWriteFailure };
