'use strict';
// Inboxes and internal topics: the list with channel and member counts,
// create and rename, delete. The records are the ones the groups map
// ("/proc2/chat?a=lg") and the channel read ("/proc2/chan?a=r") list, so a
// change shows everywhere at once.

const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId } = require('../state');

const MAX_NAME = 100;
const MAX_DESC = 150;
// Colours given to new inboxes and topics in turn.
const COLOURS = ['#00c5cd', '#f59e0b', '#6366f1', '#10b981', '#ef4444', '#8b5cf6', '#ec4899', '#0ea5e9'];

const refuse = (err) => ({ ok: false, err });
const truthy = (v) => v === '1' || v === 'true' || v === 'on';

function inboxRow(state, b) {
  return {
    id: b.id,
    n: b.n,
    chanCnt: state.channels.filter((c) => c.g === b.id).length,
    userCnt: b.members.filter((uid) => state.users.some((u) => u.id === uid)).length,
  };
}

// The inbox or topic with that id, and which list holds it.
function findGroup(state, id) {
  const inbox = state.inboxes.find((b) => b.id === id);
  if (inbox) return { group: inbox, list: state.inboxes, topic: false };
  const topic = state.topics.find((t) => t.id === id);
  if (topic) return { group: topic, list: state.topics, topic: true };
  return null;
}

// Topics are the internal chat's: administrators, their creator and their members may change them.
const mayEditTopic = (user, t) => isAdmin(user) || t.creator === user.id || t.members.includes(user.id);
const mayDeleteTopic = (user, t) => isAdmin(user) || t.creator === user.id;

function register(router, sim) {
  const state = () => sim.state;
  const tell = (uids, frame) => sim.realtime.sendToUsers(state().org.id, uids, frame);

  router.add('GET', '/proc/inboxes?a=r', 'query', (ctx) => {
    requireUser(ctx);
    return state().inboxes.map((b) => inboxRow(state(), b));
  });

  // Create (`i` "add") or change an inbox; with `desc` or `private` the record
  // is an internal topic instead.
  router.add('GET', '/proc/inboxes?a=s', 'query', (ctx) => {
    const user = requireUser(ctx);
    const q = ctx.query;
    const id = String(q.i ?? '').trim();
    if (!id) throw httpError(400, 'i is required');
    const asTopic = q.desc !== undefined || q.private !== undefined;
    const name = q.n === undefined ? undefined : String(q.n).trim();
    const desc = q.desc === undefined ? undefined : String(q.desc).trim();
    if (name !== undefined && name.length > MAX_NAME) return refuse(`Name must be at most ${MAX_NAME} characters`);
    if (desc !== undefined && desc.length > MAX_DESC) return refuse(`Description must be at most ${MAX_DESC} characters`);

    if (id === 'add') {
      if (!name) return refuse('Name is required');
      if (!asTopic && !isAdmin(user)) throw httpError(403, 'Only administrators can create inboxes');
      const s = state();
      const group = {
        id: newId(),
        n: name,
        c: COLOURS[(s.inboxes.length + s.topics.length) % COLOURS.length],
        desc: desc || '',
        private: truthy(q.private),
        // The creator is its first member, so it is theirs to use at once.
        members: [user.id],
        creator: user.id,
      };
      (asTopic ? s.topics : s.inboxes).push(group);
      tell([user.id], {
        type: 'channel_membership',
        a: 'channel_membership',
        c: group.id,
        n: group.n,
        gr: group.members.slice(),
        added: [user.id],
        by: user.id,
        os: s.org.id,
      });
      return { ok: true, id: group.id, i: group.id };
    }

    const found = findGroup(state(), id);
    if (!found) return refuse('Inbox not found');
    const { group, topic } = found;
    if (topic ? !mayEditTopic(user, group) : !isAdmin(user)) throw httpError(403, 'Not allowed to change this inbox');
    if (name !== undefined) {
      if (!name) return refuse('Name is required');
      group.n = name;
      // Channels keep their inbox's name beside its id.
      if (!topic) for (const c of state().channels) if (c.g === group.id) c.gn = name;
    }
    if (desc !== undefined) group.desc = desc;
    if (q.private !== undefined) group.private = truthy(q.private);
    return { ok: true, id: group.id };
  });

  router.add('GET', '/proc/inboxes?a=d', 'query', (ctx) => {
    const user = requireUser(ctx);
    const id = String(ctx.query.i ?? '').trim();
    if (!id) throw httpError(400, 'i is required');
    const s = state();
    const found = findGroup(s, id);
    if (!found) return refuse('Inbox not found');
    const { group, list, topic } = found;
    if (topic) {
      if (!mayDeleteTopic(user, group)) throw httpError(403, 'Only administrators and its creator can delete this topic');
    } else {
      if (!isAdmin(user)) throw httpError(403, 'Only administrators can delete inboxes');
      if (s.inboxes.length <= 1) return refuse('The organization must keep at least one inbox.');
      const channels = s.channels.filter((c) => c.g === id).length;
      if (channels > 0) {
        return refuse(`"${group.n}" still has ${channels} channel${channels === 1 ? '' : 's'}. Move ${channels === 1 ? 'it' : 'them'} to another inbox before deleting it.`);
      }
    }
    list.splice(list.indexOf(group), 1);
    const deleted = { type: 'channel_deleted', a: 'channel_deleted', c: id, id, n: group.n, os: s.org.id, by: user.id, by_name: user.name };
    // A private topic's name is told only to those who could see it.
    if (topic && group.private) sim.realtime.sendToUsers(s.org.id, s.users.filter((u) => group.members.includes(u.id) || isAdmin(u)).map((u) => u.id), deleted);
    else sim.realtime.send(s.org.id, '#all#', deleted);
    return { ok: true };
  });
}

module.exports = { register };
