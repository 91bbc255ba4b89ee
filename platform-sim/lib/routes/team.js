'use strict';
// Team members, roles and avatars: the user list and the role lists
// ("/proc2/process?a=r&aa=u|roles|org_roles"), the multipart member and role
// writes and the avatar upload (POST "/proc2/process"), member deletion
// ("/proc2/users?a=d") and the avatar files under "/clientfiles/avatars/".
//
// Rights are enforced here as the platform does: only holders of "u" or "a"
// write members, only administrators grant "a" or "b" or change roles holding
// them, and nobody removes their own access or the last administrator.

const { httpError, requireUser } = require('../router');
const { readBody } = require('../http');
const { isAdmin, userInboxIds } = require('../access');
const { newId, nowSec, userByEmail } = require('../state');

const MAX_AVATAR = 25 * 1024 * 1024;
const ADMIN_CODES = ['a', 'b'];
const CODE = /^[a-z]{1,4}$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const BOOL_WORDS = ['true', 'false'];
const IMAGE_TYPES = /^image\/(png|jpeg|gif|webp|bmp|tiff|svg\+xml)$/;

// People who have a platform account in another organisation: adding one of
// them answers `existing`, and they sign in with the password they have.
const OTHER_ORG_ACCOUNTS = ['jordan.reyes@harbourpine.test', 'sam.okoye@northwindkayaks.test'];

// What the demo team looks like beyond the sign-in fixture: user names, the
// last sign-in, notification choices.
const SEED = {
  'admin@demo.quillmere.test': { u: 'ada', ll: 3600 * 2, lip: '203.0.113.24' },
  'manager@demo.quillmere.test': { u: 'milo', ll: 3600 * 20, lip: '198.51.100.7', nm: false },
  'agent@demo.quillmere.test': { u: 'aggie', ll: 3600 * 26, lip: '198.51.100.61' },
  // Theo works leads too: his codes are his role's plus "sm", set by hand.
  'theo@demo.quillmere.test': { u: 'theo.m', ll: 86400 * 3, lip: '192.0.2.144', ne: false, overridePerms: true },
};

const PLATFORM_ROLES = [
  { id: 'admin', name: 'Full Access Admin' },
  { id: 'manager', name: 'Manager' },
  { id: 'sales', name: 'Sales Specialist' },
  { id: 'agent', name: 'Support Specialist' },
  { id: 'billing', name: 'Billing Coordinator' },
  { id: 'campaign', name: 'Marketing Specialist' },
];

const refuse = (err) => ({ ok: false, err });
const codesOf = (u) => (Array.isArray(u.R) ? u.R : []);
const mayManageTeam = (u) => isAdmin(u) || codesOf(u).includes('u');

// The team's own record on the state, made on first use (a reset starts over).
function teamState(sim) {
  const state = sim.state;
  if (!state.team) {
    const start = nowSec();
    for (const user of state.users) {
      const seed = SEED[user.email] || {};
      user.username ??= seed.u || user.email.split('@')[0];
      user.active ??= true;
      user.ne ??= seed.ne ?? true;
      user.nm ??= seed.nm ?? true;
      if (seed.overridePerms !== undefined) user.overridePerms ??= seed.overridePerms;
      if (seed.ll) user.lastLogin ??= start - seed.ll;
      if (seed.lip) user.lastIp ??= seed.lip;
    }
    // `roles`: the organisation's configured list (null until someone saves one);
    // `refuseNext`/`refuseMessage`: the next writes refused, set by the control below.
    state.team = { roles: null, refuseNext: 0, refuseMessage: '', avatars: new Map(), writes: [] };
  }
  return state.team;
}

// A user as the member list shows it.
function memberRecord(state, u) {
  const rec = {
    id: u.id,
    _id: u.id,
    u: u.username || '',
    nf: u.first || '',
    nl: u.last || '',
    e: u.email,
    m: u.mobile || '',
    a: u.active !== false,
    ne: u.ne !== false,
    nm: u.nm !== false,
    role: u.role || '',
    r: codesOf(u).slice(),
    iga: userInboxIds(state, u.id),
    ll: u.lastLogin ?? null,
    lip: u.lastIp ?? '',
  };
  if (u.overridePerms !== undefined) rec.overridePerms = u.overridePerms;
  return rec;
}

// A multipart body with its file parts kept whole: { fields, files }.
async function readMultipart(req) {
  const raw = await readBody(req, MAX_AVATAR + 1024 * 1024);
  let form;
  try {
    form = await new Request('http://local/', { method: 'POST', headers: { 'content-type': req.headers['content-type'] }, body: raw }).formData();
  } catch {
    throw httpError(400, 'malformed multipart body');
  }
  const fields = {};
  const files = {};
  for (const [k, v] of form.entries()) {
    if (typeof v === 'string') fields[k] = v;
    else files[k] = v;
  }
  return { fields, files };
}

function boolField(fields, name) {
  const v = fields[name];
  if (!BOOL_WORDS.includes(v)) throw httpError(400, `${name} must be "true" or "false"`);
  return v === 'true';
}

function listField(fields, name) {
  const v = fields[name];
  if (typeof v !== 'string') throw httpError(400, `${name} is required`);
  return v.split(',').map((x) => x.trim()).filter(Boolean);
}

function textField(fields, name, { required = false, max = 200 } = {}) {
  const v = fields[name];
  if (v === undefined) {
    if (required) throw httpError(400, `${name} is required`);
    return '';
  }
  const t = String(v).trim();
  if (required && !t) throw httpError(400, `${name} is required`);
  if (t.length > max) throw httpError(400, `${name} must be at most ${max} characters`);
  return t;
}

// Whether a role list is well formed; the error text, or null.
function roleListError(list) {
  if (!Array.isArray(list)) return 'roles must be a JSON list';
  const seen = new Set();
  for (const r of list) {
    if (!r || typeof r !== 'object' || Array.isArray(r)) return 'each role must be an object';
    if (typeof r.id !== 'string' || !r.id) return 'each role needs an id';
    if (seen.has(r.id)) return `role ${r.id} is listed twice`;
    seen.add(r.id);
    if (typeof r.name !== 'string' || !r.name.trim()) return `role ${r.id} needs a name`;
    if (!Array.isArray(r.permissions) || !r.permissions.every((c) => typeof c === 'string' && CODE.test(c))) return `role ${r.id} has bad permissions`;
    if (r.inboxes !== undefined && (!Array.isArray(r.inboxes) || !r.inboxes.every((i) => typeof i === 'string'))) return `role ${r.id} has bad inboxes`;
  }
  return null;
}

const holdsAdminCodes = (r) => (r.permissions || []).some((c) => ADMIN_CODES.includes(c));
const sameCodes = (x, y) => x.length === y.length && x.every((c) => y.includes(c));

function register(router, sim) {
  const state = () => sim.state;

  // The next write is refused when a test asked for it.
  function takeRefusal() {
    const team = teamState(sim);
    if (team.refuseNext <= 0) return null;
    team.refuseNext--;
    return refuse(team.refuseMessage || 'The platform could not save this change. Please try again.');
  }

  router.add('GET', '/proc2/process?a=r', 'query', (ctx) => {
    requireUser(ctx);
    const team = teamState(sim);
    const what = ctx.query.aa;
    // Every member reads the list: the internal chat shows the team to everyone.
    if (what === 'u') return state().users.map((u) => memberRecord(state(), u));
    // The platform's own role names (the client keeps them and uses the organisation's list).
    if (what === 'roles') return PLATFORM_ROLES.map((r) => ({ ...r }));
    if (what === 'org_roles') return team.roles ? team.roles.map((r) => ({ ...r })) : [];
    throw httpError(400, 'aa must be u, roles or org_roles');
  });

  router.add('POST', '/proc2/process', 'multipart', async (ctx) => {
    const user = requireUser(ctx);
    const team = teamState(sim);
    const { fields, files } = await readMultipart(ctx.req);
    if (fields.a === 'ua') return uploadAvatar(ctx, user, team, fields, files);
    if (fields.doAction1 !== 'cu') throw httpError(400, 'doAction1 must be "cu", or a must be "ua"');
    if (fields.doAction2 === 'roles') return saveRoles(user, team, fields);
    if (fields.doAction2 === 'u') return saveMember(user, team, fields);
    throw httpError(400, 'doAction2 must be "u" or "roles"');
  });

  function saveRoles(user, team, fields) {
    if (!mayManageTeam(user)) return { status: 403, json: refuse('You do not have permission to manage roles.') };
    let list;
    try {
      list = JSON.parse(fields.roles ?? '');
    } catch {
      throw httpError(400, 'roles must be JSON');
    }
    const bad = roleListError(list);
    if (bad) throw httpError(400, bad);
    if (!isAdmin(user)) {
      // A non-administrator may keep roles holding "a" or "b" as they are, never add or change one.
      const before = team.roles || [];
      const changed = (r) => {
        const old = before.find((o) => o.id === r.id);
        return !old || !sameCodes(old.permissions, r.permissions);
      };
      const dropped = before.filter((o) => holdsAdminCodes(o) && !list.some((r) => r.id === o.id));
      if (list.some((r) => holdsAdminCodes(r) && (team.roles ? changed(r) : !['admin', 'billing'].includes(r.id))) || dropped.length) {
        return { status: 403, json: refuse('Only administrators can configure roles with Admin or Billing privileges.') };
      }
    }
    const refused = takeRefusal();
    if (refused) return refused;
    team.roles = list.map((r) => ({ ...r, inboxes: Array.isArray(r.inboxes) ? r.inboxes.slice() : [] }));
    team.writes.push({ kind: 'roles', by: user.id, count: list.length });
    return { ok: true };
  }

  function saveMember(user, team, fields) {
    if (!mayManageTeam(user)) return { status: 403, json: refuse('You do not have permission to manage team members.') };
    const admin = isAdmin(user);
    const id = fields._id === undefined ? '' : String(fields._id);
    const target = id ? state().users.find((u) => u.id === id) : null;
    if (id && !target) throw httpError(404, `no team member ${id}`);
    const nf = textField(fields, 'nf', { required: true, max: 80 });
    const nl = textField(fields, 'nl', { required: true, max: 80 });
    const e = textField(fields, 'e', { required: true, max: 200 }).toLowerCase();
    if (!EMAIL.test(e)) throw httpError(400, 'e must be an e-mail address');
    const m = textField(fields, 'm', { max: 30 });
    if (m && !/^\+?[\d\s().-]{5,30}$/.test(m)) throw httpError(400, 'm must be a phone number');
    const username = textField(fields, 'u', { max: 80 });
    const codes = [...new Set(listField(fields, 'r'))];
    if (!codes.length || !codes.every((c) => CODE.test(c))) throw httpError(400, 'r must list permission codes');
    const iga = [...new Set(listField(fields, 'iga'))];
    const unknown = iga.filter((g) => !state().inboxes.some((b) => b.id === g));
    if (unknown.length) throw httpError(400, `unknown inbox ${unknown[0]}`);
    const role = textField(fields, 'role', { required: true, max: 60 });
    const active = boolField(fields, 'a');
    const overridePerms = boolField(fields, 'overridePerms');
    const ne = boolField(fields, 'ne');
    const nm = boolField(fields, 'nm');

    const heldBefore = target ? codesOf(target) : [];
    const grantsAdminCodes = codes.some((c) => ADMIN_CODES.includes(c) && !heldBefore.includes(c));
    if (!admin && (grantsAdminCodes || ['admin', 'billing'].includes(role))) {
      return { status: 403, json: refuse('Only administrators can grant Full Admin or Billing permissions.') };
    }
    // A non-administrator may not change an administrator's account at all.
    if (!admin && target && isAdmin(target)) return { status: 403, json: refuse('Only administrators can change an administrator.') };
    if ((codes.includes('a') || codes.includes('c') || role === 'admin') && !iga.length) return refuse('Please select at least one Inbox.');
    if (target && target.id === user.id) {
      if (!active) return refuse('You cannot deactivate your own account.');
      if (isAdmin(user) && !codes.includes('a')) return refuse('You cannot remove your own administrator access.');
      if (!isAdmin(user) && !codes.includes('u')) return refuse('You cannot remove your own team management access.');
    }
    const clash = userByEmail(state(), e);
    if (clash && clash !== target) return refuse('Another teammate already uses this e-mail address.');
    if (target && isAdmin(target) && (!codes.includes('a') || !active) && !otherActiveAdmin(target.id)) {
      return refuse('The organization must keep at least one active administrator.');
    }
    const refused = takeRefusal();
    if (refused) return refused;

    const existing = !target && OTHER_ORG_ACCOUNTS.includes(e);
    const u = target || { id: newId(), password: null, lang: 'en', lastLogin: null, lastIp: '' };
    Object.assign(u, {
      email: e,
      first: nf,
      last: nl,
      name: `${nf} ${nl}`.trim(),
      mobile: m.replace(/[^\d+]/g, '').replace(/^\+/, ''),
      username: username || e.split('@')[0],
      R: codes,
      role,
      active,
      ne,
      nm,
      overridePerms,
    });
    if (!target) state().users.push(u);
    // A deactivated member is signed out everywhere and cannot sign in again until reactivated.
    if (!active) sim.sessions.expire({ uid: u.id });
    for (const b of state().inboxes) {
      const member = b.members.includes(u.id);
      if (iga.includes(b.id) && !member) b.members.push(u.id);
      if (!iga.includes(b.id) && member) b.members.splice(b.members.indexOf(u.id), 1);
    }
    team.writes.push({ kind: 'user', by: user.id, id: u.id, created: !target });
    const answer = { ok: true, replace: { _id: u.id, u: u.username } };
    if (!target) answer.existing = existing;
    return answer;
  }

  function otherActiveAdmin(exceptId) {
    return state().users.some((u) => u.id !== exceptId && u.active !== false && isAdmin(u));
  }

  async function uploadAvatar(ctx, user, team, fields, files) {
    const id = String(fields.id || '');
    const target = state().users.find((u) => u.id === id);
    if (!target) throw httpError(404, `no team member ${id}`);
    if (target.id !== user.id && !mayManageTeam(user)) return { status: 403, json: refuse('You may change only your own picture.') };
    if (ctx.req.headers.x_filename !== 'avatar.png' && ctx.req.headers['x-filename'] !== 'avatar.png') throw httpError(400, 'X_FILENAME must be avatar.png');
    const file = files.file;
    if (!file) throw httpError(400, 'file is required');
    if (file.size > MAX_AVATAR) return { status: 413, json: refuse('File too large (25MB max)') };
    if (!IMAGE_TYPES.test(file.type || '')) throw httpError(400, 'file must be an image');
    const refused = takeRefusal();
    if (refused) return refused;
    team.avatars.set(target.id, { type: file.type, bytes: Buffer.from(await file.arrayBuffer()), at: Date.now() });
    return { ok: true };
  }

  router.add('GET', '/proc2/users?a=d', 'query', (ctx) => {
    const user = requireUser(ctx);
    const team = teamState(sim);
    if (!mayManageTeam(user)) return { status: 403, json: refuse('You do not have permission to manage team members.') };
    const id = String(ctx.query.i || '');
    const target = state().users.find((u) => u.id === id);
    if (!target) throw httpError(404, `no team member ${id}`);
    if (target.id === user.id) return refuse('You cannot delete your own account.');
    if (isAdmin(target) && !isAdmin(user)) return { status: 403, json: refuse('Only administrators can remove an administrator.') };
    if (isAdmin(target) && !otherActiveAdmin(target.id)) return refuse('The organization must keep at least one active administrator.');
    const refused = takeRefusal();
    if (refused) return refused;
    state().users.splice(state().users.indexOf(target), 1);
    for (const b of [...state().inboxes, ...state().topics]) {
      const at = b.members.indexOf(target.id);
      if (at >= 0) b.members.splice(at, 1);
    }
    // A removed member's open sessions end with it.
    sim.sessions.expire({ uid: target.id });
    team.writes.push({ kind: 'delete', by: user.id, id });
    return { ok: true };
  });

  // "<id>.png" and the small "<id>-30.png" are the same stored picture here.
  router.add('GET', '/clientfiles/avatars/*', (ctx) => {
    const m = /^([0-9a-f]{24})(?:-\d+)?\.png$/.exec(ctx.rest);
    const pic = m && teamState(sim).avatars.get(m[1]);
    if (!pic) return { status: 404, json: { ok: false, err: `no file ${ctx.path}` } };
    ctx.res.writeHead(200, { 'Content-Type': pic.type, 'Content-Length': pic.bytes.length, 'Cache-Control': 'no-cache' });
    ctx.res.end(pic.bytes);
    return undefined;
  });

  // Test control: { refuseNext: n, message } refuses the next n team writes
  // (member, role, deletion or avatar) with { ok: false, err: message }.
  router.add('POST', '/__sim/team', async (ctx) => {
    const team = teamState(sim);
    const b = await ctx.body();
    if (b.refuseNext !== undefined) team.refuseNext = Math.max(0, Number(b.refuseNext) || 0);
    if (b.message !== undefined) team.refuseMessage = String(b.message);
    return { ok: true, refuseNext: team.refuseNext, writes: team.writes.slice() };
  });
}

module.exports = { register, memberRecord, teamState };
