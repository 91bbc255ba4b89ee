// Team members as the platform lists them and as the member form edits them:
// reading a record, the form's rules (role choice, override, codes, inboxes,
// sales mode), the checks and the fields of a save, and the list's search.

import {
  DEFAULT_CODES,
  inferRole,
  isOverridden,
  roleDisplay,
  roleGrants,
  userCodes,
  ADMIN_ONLY_CODES,
  holdsAdminCodes,
  type Role,
} from './roles';

/** One staff account. */
export interface Member {
  id: string;
  /** user name */
  u: string;
  nf: string;
  nl: string;
  e: string;
  m: string;
  /** active */
  a: boolean;
  /** e-mail notifications for unread conversations */
  ne: boolean;
  /** SMS notifications */
  nm: boolean;
  role: string;
  /** permission codes */
  r: string[];
  overridePerms: boolean;
  /** inbox ids */
  iga: string[];
  roleDisplay: string;
  ll?: unknown;
  lip?: unknown;
  [field: string]: unknown;
}

export interface InboxOption {
  id: string;
  n: string;
  chanCnt?: number;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const flag = (v: unknown, fallback: boolean) =>
  v === undefined || v === null || v === '' ? fallback : v === true || v === 1 || v === '1' || v === 'true';
const idList = (v: unknown): string[] =>
  Array.isArray(v) ? v.map(text).filter(Boolean) : typeof v === 'string' ? v.split(',').map((x) => x.trim()).filter(Boolean) : [];

/** Whether a user reaches conversations, and so must keep an inbox. */
export const hasChatAccess = (m: Pick<Member, 'r' | 'role'>): boolean => m.r.includes('c') || m.r.includes('a') || m.role === 'admin';

/**
 * A member from a platform record: codes split from text ("a" when none are
 * given), the role inferred when missing, notifications on unless stored off,
 * the override flag computed when not stored, and every inbox for a member
 * with chat access who has none.
 */
export function readMember(raw: Record<string, unknown>, roles: Role[], allInboxes: string[]): Member {
  const r = userCodes(raw.r);
  const role = text(raw.role) || inferRole(r);
  const stored = raw.overridePerms;
  const overridePerms =
    stored === undefined || stored === null || stored === '' ? isOverridden(r, roles.find((x) => x.id === role)) : flag(stored, false);
  const m: Member = {
    ...raw,
    id: text(raw.id) || text(raw._id),
    u: text(raw.u),
    nf: text(raw.nf),
    nl: text(raw.nl),
    e: text(raw.e),
    m: text(raw.m),
    a: flag(raw.a, true),
    ne: flag(raw.ne, true),
    nm: flag(raw.nm, true),
    role,
    r,
    overridePerms,
    iga: idList(raw.iga),
    roleDisplay: '',
  };
  if (hasChatAccess(m) && m.iga.length === 0) m.iga = [...allInboxes];
  m.roleDisplay = roleDisplay(m, roles);
  return m;
}

/** The members of a list answer (a list of records); null when the answer is not a list. */
export function readMembers(answer: unknown, roles: Role[], allInboxes: string[]): Member[] | null {
  const list = Array.isArray(answer) ? answer : isRecord(answer) && Array.isArray(answer.d) ? answer.d : null;
  if (!list) return null;
  return list.filter((x): x is Record<string, unknown> => isRecord(x) && !!(text(x.id) || text(x._id))).map((x) => readMember(x, roles, allInboxes));
}

/** Recomputes every member's role display (after the roles changed). */
export function withDisplays(list: Member[], roles: Role[]): Member[] {
  return list.map((m) => ({ ...m, roleDisplay: roleDisplay(m, roles) }));
}

/** Inbox ids of a role, or every inbox when it names none. */
const roleInboxes = (role: Role | undefined, all: string[]) => (role && role.inboxes.length ? [...role.inboxes] : [...all]);

/** The form of a new member: active, notified, a Support Specialist (or the first role the editor may give). */
export function newMember(roles: Role[], allInboxes: string[], admin: boolean): Member {
  const role = roles.find((r) => r.id === 'agent') ?? (admin ? roles[0] : roles.find((r) => !holdsAdminCodes(r)));
  const m: Member = {
    id: '',
    u: '',
    nf: '',
    nl: '',
    e: '',
    m: '',
    a: true,
    ne: true,
    nm: true,
    role: role?.id ?? 'agent',
    r: role ? [...role.permissions] : [...DEFAULT_CODES],
    overridePerms: false,
    iga: roleInboxes(role, allInboxes),
    roleDisplay: '',
  };
  return m;
}

/** The form of an existing member: a copy that edits never reach the list through. */
export function editMember(m: Member): Member {
  return { ...m, r: [...m.r], iga: [...m.iga] };
}

/** Messages the form shows when the editor is not allowed something. */
export const NOT_ADMIN_ROLE = 'Only administrators can assign administrative or billing roles.';
export const NOT_ADMIN_CODE = 'Only administrators can grant Full Admin or Billing permissions.';
export const LAST_INBOX = 'Team members with chat access must retain at least one inbox.';
export const NEED_INBOX = 'Please select at least one Inbox.';

/** A form change: the new form, or the form unchanged with a message. */
export type FormResult = { form: Member; error?: string };

/** Choosing a role takes its codes and inboxes and ends any override. */
export function chooseRole(form: Member, role: Role, allInboxes: string[], admin: boolean): FormResult {
  if (!admin && (role.id === 'admin' || role.id === 'billing' || holdsAdminCodes(role))) return { form, error: NOT_ADMIN_ROLE };
  return { form: { ...form, role: role.id, r: [...role.permissions], overridePerms: false, iga: roleInboxes(role, allInboxes) } };
}

/** Turning the override on keeps the codes; turning it off resets them (and the inboxes) to the role. */
export function setOverride(form: Member, on: boolean, roles: Role[], allInboxes: string[]): Member {
  if (on) return { ...form, overridePerms: true };
  const role = roles.find((r) => r.id === form.role);
  return { ...form, overridePerms: false, r: role ? [...role.permissions] : form.r, iga: roleInboxes(role, allInboxes) };
}

/** Toggles one code; only while overriding, and "a"/"b" only by administrators. */
export function toggleCode(form: Member, code: string, admin: boolean): FormResult {
  if (!form.overridePerms) return { form };
  if (!admin && ADMIN_ONLY_CODES.includes(code)) return { form, error: NOT_ADMIN_CODE };
  const r = form.r.includes(code) ? form.r.filter((c) => c !== code) : [...form.r, code];
  return { form: { ...form, r } };
}

/** The "Sales Mode" switch: adds or removes "sm", overriding when the role disagrees. */
export function setSalesMode(form: Member, on: boolean, roles: Role[]): Member {
  const r = on ? (form.r.includes('sm') ? form.r : [...form.r, 'sm']) : form.r.filter((c) => c !== 'sm');
  const role = roles.find((x) => x.id === form.role);
  const disagrees = roleGrants(role, 'sm') !== on;
  return { ...form, r, overridePerms: form.overridePerms || disagrees };
}

/** Toggles one inbox; a member with chat access keeps at least one. */
export function toggleInbox(form: Member, inboxId: string): FormResult {
  if (form.iga.includes(inboxId)) {
    if (form.iga.length === 1 && hasChatAccess(form)) return { form, error: LAST_INBOX };
    return { form: { ...form, iga: form.iga.filter((i) => i !== inboxId) } };
  }
  return { form: { ...form, iga: [...form.iga, inboxId] } };
}

export interface SaveCheck {
  /** the member as it is sent, when the checks passed */
  member?: Member;
  /** required fields left empty */
  missing: ('nf' | 'nl' | 'e')[];
  error?: string;
}

/**
 * The checks and corrections of a save: the names and the e-mail are
 * required; non-administrators lose "a" and "b" and an admin or billing role
 * becomes a Support Specialist; empty codes take the role's; a member with
 * chat access gets every inbox (else the record's `IGA`) when none is chosen.
 */
export function checkSave(form: Member, roles: Role[], allInboxes: string[], recordInboxes: string[], admin: boolean): SaveCheck {
  const missing = (['nf', 'nl', 'e'] as const).filter((k) => !String(form[k] ?? '').trim());
  if (missing.length) return { missing };
  const m = editMember(form);
  if (!admin) {
    m.r = m.r.filter((c) => !ADMIN_ONLY_CODES.includes(c));
    if (m.role === 'admin' || m.role === 'billing') m.role = 'agent';
  }
  if (m.r.length === 0) {
    const role = roles.find((r) => r.id === m.role);
    m.r = role && role.permissions.length ? [...role.permissions] : admin ? ['a'] : [...DEFAULT_CODES];
    if (!admin) m.r = m.r.filter((c) => !ADMIN_ONLY_CODES.includes(c));
  }
  if (hasChatAccess(m) && m.iga.length === 0) {
    if (allInboxes.length) m.iga = [...allInboxes];
    else if (recordInboxes.length) m.iga = [...recordInboxes];
    else return { missing: [], error: NEED_INBOX };
  }
  m.roleDisplay = roleDisplay(m, roles);
  return { member: m, missing: [] };
}

/** Fields of a form that travel as they are, in this order; the lists and flags follow. */
const PLAIN_FIELDS = ['u', 'nf', 'nl', 'e', 'm'] as const;

/** The multipart body of a member write. */
export function memberFormData(m: Member): FormData {
  const fd = new FormData();
  fd.append('doAction1', 'cu');
  fd.append('doAction2', 'u');
  if (m.id) fd.append('_id', m.id);
  for (const k of PLAIN_FIELDS) fd.append(k, m[k]);
  fd.append('a', String(m.a));
  fd.append('iga', m.iga.join(','));
  fd.append('r', m.r.join(','));
  fd.append('role', m.role);
  fd.append('overridePerms', String(m.overridePerms));
  fd.append('ne', String(m.ne));
  fd.append('nm', String(m.nm));
  return fd;
}

/** A saved member with the platform's `replace` fields merged (its `_id` becoming `id`). */
export function mergeReplace(m: Member, replace: unknown, roles: Role[], allInboxes: string[]): Member {
  if (!isRecord(replace)) return m;
  const fields: Record<string, unknown> = { ...replace };
  if (fields._id !== undefined) {
    fields.id = fields._id;
    delete fields._id;
  }
  const plain: Record<string, unknown> = { ...m, ...fields };
  return readMember(plain, roles, allInboxes);
}

/** Initials of a member: first and last name, else first name, else user name, else "?". */
export function memberInitials(m: Pick<Member, 'nf' | 'nl' | 'u'>): string {
  const first = (s: string) => [...s.trim()][0] ?? '';
  const both = first(m.nf) && first(m.nl) ? first(m.nf) + first(m.nl) : '';
  return (both || first(m.nf) || first(m.u) || '?').toUpperCase();
}

/** The list's search: first and last name, e-mail, user name, role display or mobile, ignoring case. */
export function searchMembers(list: Member[], query: string): Member[] {
  const q = query.trim().toLowerCase();
  if (!q) return list;
  return list.filter((m) => [m.nf, m.nl, m.e, m.u, m.roleDisplay, m.m].some((v) => String(v ?? '').toLowerCase().includes(q)));
}

/** After a role edit: every member of the role who is not overridden, with the role's codes. */
export function membersFollowingRole(list: Member[], role: Role): Member[] {
  return list.filter((m) => m.role === role.id && !m.overridePerms).map((m) => ({ ...editMember(m), r: [...role.permissions], overridePerms: false }));
}

/** After a role deletion: its members as Support Specialists. */
export function membersMovedToAgent(list: Member[], roleId: string, roles: Role[]): Member[] {
  const agent = roles.find((r) => r.id === 'agent');
  return list
    .filter((m) => m.role === roleId)
    .map((m) => {
      const r = m.overridePerms || !agent ? [...m.r] : [...agent.permissions];
      return { ...editMember(m), role: 'agent', r, overridePerms: isOverridden(r, agent) };
    });
}
