'use strict';
// Who may see a conversation: administrators, the users it is assigned to or
// shared with (`u`, `gr`), and the members of its inboxes (`g`, `gr`); an
// assistant conversation only its owner.

function isAdmin(user) {
  return Boolean(user && (user.role === 'admin' || (user.R || []).includes('a')));
}

function userInboxIds(state, uid) {
  return state.inboxes.filter((b) => b.members.includes(uid)).map((b) => b.id);
}

function canSee(state, user, row) {
  if (!user) return false;
  // A conversation with the assistant is its owner's alone.
  if (row.c === 'ai') return row.u === user.id;
  if (isAdmin(user)) return true;
  const gr = Array.isArray(row.gr) ? row.gr : [];
  if (row.u === user.id || gr.includes(user.id)) return true;
  const mine = userInboxIds(state, user.id);
  return [...[].concat(row.g || []), ...gr].some((id) => mine.includes(id));
}

// Ids of the users who may see a conversation.
function viewersOf(state, row) {
  return state.users.filter((u) => canSee(state, u, row)).map((u) => u.id);
}

module.exports = { isAdmin, canSee, viewersOf, userInboxIds };
