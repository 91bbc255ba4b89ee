'use strict';
// The demo organisation in memory. Loaded from the fixture files on start and
// on reset; nothing is written back, so a restart reseeds.

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');

const FIXTURES = path.join(__dirname, '..', 'fixtures');

function readFixture(name) {
  return JSON.parse(fs.readFileSync(path.join(FIXTURES, name), 'utf8'));
}

// A new 24-hex id whose first 8 digits are the time, like the platform's ids.
function newId(nowSec = Math.floor(Date.now() / 1000)) {
  return nowSec.toString(16).padStart(8, '0') + crypto.randomBytes(8).toString('hex');
}

const nowSec = () => Math.floor(Date.now() / 1000);

// The id of a user's assistant conversation: 24 hexadecimal digits like every
// platform id, derived from the user id so it stays the same across resets.
const aiConversationId = (uid) => crypto.createHash('sha256').update(`ai:${uid}`).digest('hex').slice(0, 24);

function loadState() {
  const meta = readFixture('meta.json');
  // Move every fixture time forward by the same amount so the demo looks live.
  const shift = Math.max(0, nowSec() - 120 - meta.epoch);
  const shiftTimes = (obj, keys) => {
    for (const k of keys) if (typeof obj[k] === 'number') obj[k] += shift;
    return obj;
  };

  const org = readFixture('org.json');
  const users = readFixture('users.json');
  const { inboxes, topics } = readFixture('inboxes.json');
  const channels = readFixture('channels.json').map((c) => shiftTimes(c, ['d']));
  const tags = readFixture('tags.json');
  // Some contacts keep their date added in milliseconds, as the platform allows.
  const contacts = readFixture('contacts.json').map((c) => {
    if (typeof c.da === 'number' && c.da >= 10_000_000_000) c.da += shift * 1000;
    else shiftTimes(c, ['da']);
    // Pipeline contacts: the stage's date, and a follow-up's due time inside its JSON text.
    shiftTimes(c, ['stg_cd']);
    if (typeof c.fup === 'string' && c.fup.startsWith('{')) {
      const f = JSON.parse(c.fup);
      if (typeof f.d === 'number') f.d += shift;
      if (typeof f.due === 'number') f.due += shift * 1000;
      c.fup = JSON.stringify(f);
    }
    return c;
  });
  const conversations = new Map();
  const messages = new Map();
  for (const row of readFixture('conversations.json')) {
    const { messages: list, ...rest } = row;
    conversations.set(rest.id, shiftTimes(rest, ['d', 'last_customer_msg_at']));
    messages.set(rest.id, list.map((m) => shiftTimes(m, ['d'])));
  }

  // Every user has a conversation with the assistant (channel "ai"), their own;
  // the assistant writes as the other party ("rcvd"), like a customer.
  const aiStart = nowSec() - 3600;
  for (const [k, u] of users.entries()) {
    const id = aiConversationId(u.id);
    const greeting = `Hi ${u.first || u.name}, I am your assistant. Ask me about your customers or your day.`;
    conversations.set(id, { id, c: 'ai', oc: 'ai', n: 'AI Assistant', tc: 'ai', u: u.id, gr: [u.id], g: u.id, b: greeting, d: aiStart + k, ur: 0, ds: 1 });
    messages.set(id, [{ id: newId(aiStart + k), c: id, b: greeting, d: aiStart + k, s: 'rcvd', oc: 'ai', os: org.id, st: 'read' }]);
  }

  const state = {
    org,
    users,
    inboxes,
    topics,
    channels,
    tags,
    contacts,
    conversations,
    messages,
    prefs: new Map(), // user id -> { key: value }
    failNextContactWrite: null, // "http" or "ok-false": how the next contact write fails
    vc: process.env.QUILLMERE_SIM_VC || '1',
    loadedAt: Date.now(),
  };
  return state;
}

function userById(state, id) {
  return state.users.find((u) => u.id === id) || null;
}

function userByEmail(state, email) {
  const e = String(email || '').trim().toLowerCase();
  return state.users.find((u) => u.email === e) || null;
}

function channelFor(state, code, ourHandle) {
  return (
    state.channels.find((c) => c.c === code && (!ourHandle || c.oc === ourHandle)) ||
    state.channels.find((c) => c.c === code) ||
    null
  );
}

// The conversation on a channel with a customer handle, made (with a contact)
// when there is none yet. Returns { row, created }.
function findOrCreateConversation(state, { channel, handle, name }) {
  const code = String(channel || '').trim().toLowerCase();
  const tc = String(handle || '').trim();
  if (!code || !tc) throw Object.assign(new Error('give conversation, or channel and handle'), { status: 400 });
  const found = [...state.conversations.values()].find((r) => r.c === code && r.tc === tc);
  if (found) return { row: found, created: false };
  const chan = channelFor(state, code);
  const inbox = chan ? chan.g : state.inboxes[0].id;
  const contact = { id: newId(), n: name || tc, t: [], ow: [], dnc: 0, ds: 1, da: nowSec() };
  if (tc.includes('@')) contact.e = tc;
  else if (/^\+?\d{6,15}$/.test(tc)) contact.p = tc.replace(/^\+/, '');
  state.contacts.push(contact);
  const row = {
    id: newId(),
    c: code,
    oc: chan ? chan.oc : '',
    tc,
    n: name || tc,
    l: '',
    b: '',
    d: nowSec(),
    ur: 0,
    g: inbox,
    gr: [inbox],
    ds: 1,
    x: contact.id,
    u: '',
    s: '',
    tags: [],
  };
  // No `lang` yet: the language is known once the assistant has detected it.
  state.conversations.set(row.id, row);
  state.messages.set(row.id, []);
  return { row, created: true };
}

// Adds an inbound customer message to a conversation (found by id, or by
// channel code and customer handle, or created) and updates its row.
// Returns { row, message, created } or throws an Error with status 400/404.
function addInbound(state, { conversation, channel, handle, text, name, media }) {
  const body = typeof text === 'string' ? text : '';
  if (!body && !media) throw Object.assign(new Error('text is required'), { status: 400 });
  let row;
  let created = false;
  if (conversation) {
    row = state.conversations.get(String(conversation));
    if (!row) throw Object.assign(new Error(`no conversation ${conversation}`), { status: 404 });
  } else {
    ({ row, created } = findOrCreateConversation(state, { channel, handle, name }));
  }
  const d = nowSec();
  const message = { id: newId(d), c: row.id, b: body, d, os: state.org.id, oc: row.c, f: '0' };
  if (media) message.me = String(media);
  state.messages.get(row.id).push(message);
  row.b = body || row.b;
  row.d = d;
  row.last_customer_msg_at = d;
  row.ur = (typeof row.ur === 'number' ? row.ur : 0) + 1;
  row.s = '';
  // A customer writing again reopens a closed or waiting conversation.
  row.ds = 1;
  if (row.status === 'Closed') delete row.status;
  return { row, message, created };
}

// The control interface can make the next contact or tag write fail ("http"
// for a 500 answer, "ok-false" for a refusal); the write routes take the flag
// with this, which also clears it.
function takeContactWriteFailure(state) {
  const how = state.failNextContactWrite || null;
  state.failNextContactWrite = null;
  return how;
}

module.exports = { takeContactWriteFailure, loadState, newId, nowSec, aiConversationId, userById, userByEmail, channelFor, findOrCreateConversation, addInbound };
