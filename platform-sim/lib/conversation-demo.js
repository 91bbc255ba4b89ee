'use strict';
// Demo data of the conversation side panel: a web-chat "Visitor" who left an
// e-mail address that a contact already has, so the panel binds the two.

const VISITOR_CHAT = '68e9a1c0aa11bb22cc33dd44';
const VISITOR_CONTACT = '68e9a1c0aa11bb22cc33dd55';
const VISITOR_EMAIL = 'maya.lindgren@example.com';

function seedConversationDemo(state, now) {
  const web = state.channels.find((c) => c.c === 'w');
  const inbox = web ? web.g : state.inboxes[0].id;
  if (!state.contacts.some((c) => c.id === VISITOR_CONTACT)) {
    state.contacts.push({ id: VISITOR_CONTACT, n: 'Maya Lindgren', f: 'Maya', l: 'Lindgren', e: VISITOR_EMAIL, p: '', t: [], ow: [], dnc: 0, ds: 1, da: now - 86_400 * 30 });
  }
  const d = now - 5 * 86_400;
  state.conversations.set(VISITOR_CHAT, {
    id: VISITOR_CHAT,
    c: 'w',
    oc: web ? web.oc : '',
    tc: VISITOR_EMAIL,
    n: 'Visitor',
    b: 'Hi! Is the Alpine jacket still available in size M?',
    d,
    ur: 0,
    g: inbox,
    gr: [inbox],
    ds: 1,
    x: `t-${VISITOR_CHAT}`,
    u: '',
    s: '',
    tags: [],
    lang: 'en',
    last_customer_msg_at: d,
  });
  state.messages.set(VISITOR_CHAT, [{ id: '68e9a1c0aa11bb22cc33dd66', c: VISITOR_CHAT, b: 'Hi! Is the Alpine jacket still available in size M?', d, os: state.org.id, oc: 'w', f: '0' }]);
}

module.exports = { seedConversationDemo, VISITOR_CHAT, VISITOR_CONTACT, VISITOR_EMAIL };
