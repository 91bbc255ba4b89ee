'use strict';
// The agents' replies in the order the platform stored them, each with the
// temporary id it was sent under. A send repeated with a temporary id the
// platform already stored (a retry after the answer was lost on the way) is
// answered with the stored reply instead of storing it twice.

function replyLog(state) {
  if (!state.replyLog) state.replyLog = [];
  return state.replyLog;
}

// The stored reply a user already sent under this temporary id, or null.
function findReply(state, userId, tempId) {
  if (!tempId) return null;
  return replyLog(state).find((r) => r.user === userId && r.tempId === tempId) || null;
}

function recordReply(state, entry) {
  replyLog(state).push(entry);
}

// One conversation's replies in stored order, for tests: every reply once.
function repliesOf(state, conversationId) {
  return replyLog(state)
    .filter((r) => !conversationId || r.conversation === conversationId)
    .map((r) => ({
      id: r.message.id,
      tempId: r.tempId,
      conversation: r.conversation,
      b: r.message.b,
      d: r.message.d,
      s: r.user,
      via: r.via,
      ...(r.message.meta_type ? { meta_type: r.message.meta_type, meta_data: r.message.meta_data } : {}),
    }));
}

module.exports = { findReply, recordReply, repliesOf };
