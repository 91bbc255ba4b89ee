'use strict';
// Many conversations at once, for load tests and benchmarks: names, channels,
// previews and times varied but reproducible (the k-th row is always alike).

const { newId, nowSec } = require('./state');

const FIRST = ['Ava', 'Ben', 'Chloé', 'Dmitri', 'Elena', 'Farah', 'Goran', 'Hana', 'Ines', 'Jonas', 'Keiko', 'Liam', 'Maya', 'Nico', 'Omar', 'Priya'];
const LAST = ['Andersen', 'Brennan', 'Costa', 'Dubois', 'Eriksen', 'Fischer', 'García', 'Hughes', 'Ivanova', 'Jensen', 'Kowalski', 'Larsen', 'Moreau', 'Novak'];
const CHANNELS = ['tw', 'wa', 'w', 'gm', 'fb', 'ig', 'tg', 'sig', 'rcs', 'e'];
const PREVIEWS = [
  'Where is my order?',
  'Thanks, that worked!',
  'Can you send me a quote for 40 jackets?',
  'The zipper is broken after one week',
  'Do you ship to Canada?',
  'What are your opening hours on Saturday?',
  'Awesome, thank you so much',
  'I would like to return the boots',
];

// Adds `count` conversations spread over the organisation's inboxes, newest
// first from now backwards. Returns how many rows the organisation now has.
function seedBulk(state, count) {
  const now = nowSec();
  const inboxes = state.inboxes.map((b) => b.id);
  const ourHandle = (code) => (state.channels.find((c) => c.c === code) || {}).oc || '';
  for (let k = 0; k < count; k++) {
    const c = CHANNELS[k % CHANNELS.length];
    const first = FIRST[k % FIRST.length];
    const last = LAST[Math.floor(k / FIRST.length) % LAST.length];
    const d = now - 60 - k * 37;
    const g = inboxes[k % inboxes.length];
    const email = c === 'gm' || c === 'e';
    const row = {
      id: newId(d),
      c,
      oc: ourHandle(c),
      tc: email ? `${first}.${last}.${k}@example.com`.toLowerCase() : `1415${String(7000000 + k).padStart(7, '0')}`,
      n: `${first} ${last}`,
      l: last,
      b: PREVIEWS[k % PREVIEWS.length],
      d,
      ur: k % 3 === 0 ? 1 + (k % 4) : 0,
      g,
      gr: [g],
      ds: k % 11 === 0 ? 2 : 1,
      x: newId(d),
      u: '',
      s: '',
      tags: [],
      lang: 'en',
      last_customer_msg_at: d,
    };
    if (email) row.sub = `Order ${1000 + k}`;
    state.conversations.set(row.id, row);
    state.messages.set(row.id, []);
  }
  return state.conversations.size;
}

module.exports = { seedBulk };
