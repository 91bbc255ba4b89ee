'use strict';
// The organisations a user belongs to. The demo organisation holds all the
// data; its sister organisations are names only (they share the demo data),
// enough for the client's organisation switcher and first-run website prompt.

const SISTERS = [
  { id: '66d820016d3f0c1bd6e362a1', name: 'Harbour & Pine Wholesale', members: ['admin', 'manager'] },
  { id: '66d820016d3f0c1bd6e362a2', name: 'Pine Street Studio', members: ['admin'] },
  { id: '66d820016d3f0c1bd6e362a3', name: 'Northwind Kayaks', members: ['admin'] },
  { id: '66d820016d3f0c1bd6e362a4', name: 'Cedar Trail Supply', members: ['admin'] },
  { id: '66d820016d3f0c1bd6e362a5', name: 'Saltmarsh Goods', members: ['admin'] },
  { id: '66d820016d3f0c1bd6e362a6', name: 'Driftwood', members: ['admin'], active: false },
];

function sisters(state) {
  if (!state.sisterOrgs) state.sisterOrgs = SISTERS.map((o) => ({ ...o, website: '' }));
  return state.sisterOrgs;
}

// Sister organisations a user is a member of (matched on the user's role).
function sisterOrgsOf(state, user) {
  return sisters(state).filter((o) => o.members.includes(user.role));
}

// The switcher's list: the demo organisation first.
function orgsOf(state, user) {
  const demo = state.org;
  return [
    { os: demo.id, name: demo.name, lo: demo.logo, logo: demo.logo, active: true },
    ...sisterOrgsOf(state, user).map((o) => ({ os: o.id, name: o.name, active: o.active !== false })),
  ];
}

// The organisation a session works in; a sister borrows the demo organisation's settings.
function currentOrg(state, session) {
  const sister = sisters(state).find((o) => o.id === session.os);
  if (!sister) return state.org;
  return { ...state.org, id: sister.id, name: sister.name, logo: '', website: sister.website, sister };
}

module.exports = { orgsOf, currentOrg, sisterOrgsOf };
