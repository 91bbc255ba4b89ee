'use strict';
// Who may see a conversation: administrators, the users it is assigned to or
// shared with (`u`, `gr`), and the members of its inboxes (`g`, `gr`).

function isAdmin(user) {
  return Boolean(user && (user.role === 'admin' || (user.R || []).includes('a')));
}

function userInboxIds(state, uid) {
  return state.inboxes.filter((b) => b.members.includes(uid)).map((b) => b.id);
}

function canSee(state, user, row) {
  if (!user) return false;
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
