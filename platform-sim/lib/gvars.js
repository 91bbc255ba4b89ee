'use strict';
// The global variables record: everything the client needs to know about the
// signed-in user, the organisation and the realtime socket.

const { userById } = require('./state');
const { orgsOf, currentOrg } = require('./orgs');
const { tagIdsOf } = require('./contact-values');

function tagsWithCounts(state) {
  const counts = new Map();
  for (const c of state.contacts) for (const id of new Set(tagIdsOf(c))) counts.set(id, (counts.get(id) || 0) + 1);
  return state.tags.map((t) => ({ ...t, s: counts.get(t.i) || 0 }));
}

// Inbox and internal-topic ids the user belongs to.
function accessibleGroupIds(state, uid) {
  return [...state.inboxes, ...state.topics].filter((g) => g.members.includes(uid)).map((g) => g.id);
}

function userPrefs(state, uid) {
  if (!state.prefs.has(uid)) state.prefs.set(uid, {});
  return state.prefs.get(uid);
}

function buildGvars(sim, session) {
  const { state } = sim;
  const user = userById(state, session.uid);
  const org = currentOrg(state, session);
  const prefs = userPrefs(state, user.id);
  const lang = prefs.ul || user.lang || 'en';
  const codes = user.R || [];
  const permissions = Object.fromEntries(codes.map((c) => [c, true]));
  const tags = tagsWithCounts(state);
  const orgs = orgsOf(state, user);
  // No seeded user is a super user; a test may make one (POST /__sim/super).
  const isSuper = user.super === true;
  const record = {
    ok: true,
    UID: user.id,
    uid: user.id,
    u: user.id,
    UNAME: user.name,
    uname: user.name,
    name: user.name,
    UN: user.first,
    NAME: user.name,
    nf: user.first,
    FNAME: user.name,
    NF: user.first,
    NL: user.last,
    UEMAIL: user.email,
    uemail: user.email,
    email: user.email,
    e: user.email,
    UOS: org.id,
    OS: org.id,
    uos: org.id,
    os: org.id,
    ORGNAME: org.name,
    orgname: org.name,
    org_name: org.name,
    ORGLOGO: org.logo,
    // The organisation's web-builder account; the channel page lists its sites.
    DU_USER: org.duUser || '',
    orglogo: org.logo,
    ORGWEBSITE: org.website ?? 'na',
    ORGS: orgs,
    orgs,
    S: session.token,
    VC: state.vc,
    DOMAIN: sim.config.wsHost,
    WSP: sim.port,
    R: codes.slice(),
    r: codes.slice(),
    roles: codes.slice(),
    role: user.role,
    UROLE: user.role,
    su: isSuper,
    SU: isSuper,
    is_super: isSuper,
    isSuper,
    super: isSuper,
    isSuperUser: isSuper,
    IS_SUPERUSER: isSuper,
    permissions,
    perms: permissions,
    UL: lang,
    ul: lang,
    BGo: org.background,
    ALLOW_USER_BG: true,
    allowUserBg: true,
    proUaTime: state.loadedAt,
    AUTO_SIGNOUT_INACTIVE: false,
    auto_signout_inactive: false,
    HIPAA_MODE: false,
    AUTO_SIGNOUT_MINUTES: 15,
    auto_signout_minutes: 15,
    IGA: accessibleGroupIds(state, user.id),
    GET_TAGS: tags,
    tags,
    crmStages: org.crmStages,
    crm_stages: org.crmStages,
    // Stage customisation for administrators only, once an administrator has set it.
    ...(org.crmPipelineAdminOnly !== undefined ? { crm_pipeline_admin_only: org.crmPipelineAdminOnly } : {}),
    user_status: prefs.user_status || { code: 'available', text: '', emoji: '', clearAt: null, clearDuration: 'never', dnd: false },
    translation_provider: 'google',
    // Users who may see and change only the contacts they own.
    CRM_OWN_ONLY: user.crmOwnOnly === true,
    TRANSLATION_PROVIDER: 'google',
  };
  if (prefs.BGu) record.BGu = prefs.BGu;
  if (prefs.alert_prefs) record.alert_prefs = prefs.alert_prefs;
  return { ...record, ...sim.gvarsOverrides };
}

module.exports = { buildGvars, tagsWithCounts, accessibleGroupIds, userPrefs };
