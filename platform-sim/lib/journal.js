'use strict';
// The contact journal: notes per contact (and the conversation they were
// written from), listed with the reader's rights and changed only by their
// author or an administrator or manager. Times are UTC texts, as the platform
// writes them. A few demo notes by several authors are seeded on first use.

const { userById } = require('./state');

const text = (v) => (v === undefined || v === null ? '' : String(v).trim());

// "YYYY-MM-DD HH:MM:SS" in UTC.
const utcText = (ms) => new Date(ms).toISOString().slice(0, 19).replace('T', ' ');

const SEED = [
  // contact, author email, hours ago, content
  ['6836cf00c159d11cb5ce074d', 'manager@demo.quillmere.test', 72, '### Onboarding call\n- Prefers **e-mail** follow-ups\n- Decision maker for the spring order'],
  ['6836cf00c159d11cb5ce074d', 'agent@demo.quillmere.test', 26, 'Asked about bulk pricing for 40 units. Promised a quote by Friday.'],
  ['6836cf00c159d11cb5ce074d', 'theo@demo.quillmere.test', 3, 'Sent the quote. Customer wants delivery before the 20th; check stock.'],
  ['688497803cb4244678dd105d', 'admin@demo.quillmere.test', 50, 'Tent zipper broke twice: offered a **replacement** under warranty.'],
  ['688497803cb4244678dd105d', 'agent@demo.quillmere.test', 5, 'Replacement shipped, tracking sent by SMS.'],
];

function journal(state) {
  if (!state.journalNotes) {
    state.journalNotes = [];
    state.journalNextId = 1;
    const now = Date.now();
    for (const [contact, email, hours, content] of SEED) {
      const author = state.users.find((u) => u.email === email);
      addNote(state, author, { contact_id: contact, chat_id: '', content }, now - hours * 3600_000);
    }
  }
  return state.journalNotes;
}

function isElevated(user) {
  return Boolean(user && (user.role === 'admin' || user.role === 'manager' || (user.R || []).includes('a')));
}

const canChange = (user, note) => isElevated(user) || note.author_id === user.id;

function addNote(state, user, { contact_id, chat_id, content }, ms = Date.now()) {
  const note = {
    id: state.journalNextId++,
    contact_id: text(contact_id),
    chat_id: text(chat_id),
    content: String(content),
    author_id: user.id,
    author_name: user.name,
    created_at: utcText(ms),
  };
  state.journalNotes.push(note);
  return note;
}

// The note as a reader gets it: with `can_edit` for that reader.
const asRead = (user, note) => ({ ...note, can_edit: canChange(user, note) });

function currentUser(user) {
  return { id: user.id, username: user.email, name: user.name, is_admin_or_manager: isElevated(user) };
}

function list(state, user, { contact_id, chat_id, order }) {
  const c = text(contact_id);
  const h = text(chat_id);
  const notes = journal(state)
    .filter((n) => (c && n.contact_id === c) || (h && n.chat_id === h))
    .sort((a, b) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : a.id - b.id));
  if (order !== 'asc') notes.reverse();
  return { ok: true, notes: notes.map((n) => asRead(user, n)), current_user: currentUser(user) };
}

function update(state, user, { id, content }) {
  const note = journal(state).find((n) => String(n.id) === text(id));
  if (!note) return { ok: false, error: 'Note not found' };
  if (!canChange(user, note)) return { ok: false, error: 'Only admins, managers, and the note author can edit this note.' };
  if (!text(content)) return { ok: false, error: 'content is required' };
  note.content = String(content);
  return { ok: true, note: asRead(user, note) };
}

function remove(state, user, { id }) {
  const notes = journal(state);
  const k = notes.findIndex((n) => String(n.id) === text(id));
  if (k < 0) return { ok: false, error: 'Note not found' };
  if (!canChange(user, notes[k])) return { ok: false, error: 'Only admins, managers, and the note author can delete this note.' };
  notes.splice(k, 1);
  return { ok: true };
}

module.exports = { journal, addNote: (state, user, body) => (journal(state), asRead(user, addNote(state, user, body))), list, update, remove, userById };
