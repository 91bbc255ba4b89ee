// Permission codes, roles and the rules that relate a user's codes to a role:
// the catalogue, the built-in roles, loading normalisation, role inference,
// the override flag and the role shown in the member list. Plain functions,
// so the page only wires them.

export interface PermissionInfo {
  code: string;
  name: string;
  description: string;
  icon: string;
}

export interface PermissionGroup {
  name: string;
  icon: string;
  permissions: PermissionInfo[];
}

export const PERMISSION_GROUPS: PermissionGroup[] = [
  {
    name: 'Administration',
    icon: 'shield',
    permissions: [
      { code: 'a', name: 'Full Access Admin', description: 'Unrestricted access across all organization features, settings, and billing', icon: 'star' },
      { code: 'u', name: 'Team & User Admin', description: 'Invite, edit, and manage team members and assign roles', icon: 'people' },
    ],
  },
  {
    name: 'Messaging & Communication',
    icon: 'chat',
    permissions: [
      { code: 'c', name: 'Chat & Messaging', description: 'Access live conversations and reply to customer chats', icon: 'chat' },
      { code: 't', name: 'Team Inboxes Admin', description: 'Create, configure, and manage shared team inboxes', icon: 'inbox' },
      { code: 'ct', name: 'Edit Tags within Chat', description: 'Add and update conversation tags directly inside chat threads', icon: 'label' },
      { code: 'i', name: 'Campaigns (Broadcast)', description: 'Create and dispatch broadcast SMS/MMS campaigns and automations', icon: 'campaign' },
    ],
  },
  {
    name: 'Contacts & CRM',
    icon: 'contacts',
    permissions: [
      { code: 'co', name: 'Contacts (View/Edit)', description: 'View, search, and edit individual contact records and profiles', icon: 'contacts' },
      { code: 'coa', name: 'Contacts Admin', description: 'Import, export, merge, and bulk manage contact lists', icon: 'folder_shared' },
      { code: 'sm', name: 'Sales Mode', description: 'Enable lead pipeline, deal stages, and opportunity tracking in CRM', icon: 'trending_up' },
    ],
  },
  {
    name: 'Channels & Billing',
    icon: 'settings',
    permissions: [
      { code: 'cn', name: 'Channels Admin', description: 'Connect and configure SMS, WhatsApp, and Web Chat channels', icon: 'account_tree' },
      { code: 'b', name: 'Billing Admin', description: 'Manage subscription plans, payment methods, and invoices', icon: 'credit_card' },
    ],
  },
];

export const ALL_CODES: string[] = PERMISSION_GROUPS.flatMap((g) => g.permissions.map((p) => p.code));

/** Codes only administrators may grant. */
export const ADMIN_ONLY_CODES = ['a', 'b'];

/** A code's name, description and icon; a code outside the catalogue shows itself with "check". */
export function permissionInfo(code: string): PermissionInfo {
  for (const g of PERMISSION_GROUPS) {
    const p = g.permissions.find((x) => x.code === code);
    if (p) return p;
  }
  return { code, name: code, description: '', icon: 'check' };
}

export interface Role {
  id: string;
  name: string;
  description: string;
  permissions: string[];
  /** inbox ids; empty (or every inbox) means every inbox */
  inboxes: string[];
  color: string;
  icon: string;
  isSystem: boolean;
}

export const BUILT_IN_ROLES: readonly Role[] = Object.freeze([
  {
    id: 'admin',
    name: 'Full Access Admin',
    description: 'Complete administrative access to all features, team members, channels, and billing.',
    permissions: ['a', 'u', 't', 'cn', 'b', 'co', 'coa', 'c', 'ct', 'i', 'sm'],
    inboxes: [],
    color: 'red-8',
    icon: 'admin_panel_settings',
    isSystem: true,
  },
  {
    id: 'manager',
    name: 'Manager',
    description: 'Manage team members, inboxes, channels, campaigns, and contacts without billing access.',
    permissions: ['u', 't', 'cn', 'co', 'coa', 'c', 'ct', 'i'],
    inboxes: [],
    color: 'deep-purple-7',
    icon: 'supervisor_account',
    isSystem: false,
  },
  {
    id: 'sales',
    name: 'Sales Specialist',
    description: 'Engage prospective clients, manage sales conversations, qualify leads with tags, and manage customer contacts.',
    permissions: ['c', 'ct', 't', 'co', 'coa', 'sm'],
    inboxes: [],
    color: 'green-8',
    icon: 'trending_up',
    isSystem: false,
  },
  {
    id: 'agent',
    name: 'Support Specialist',
    description: 'Handle live chat, team inboxes, view and edit contacts, and update conversation tags.',
    permissions: ['c', 'ct', 't', 'co'],
    inboxes: [],
    color: 'teal-8',
    icon: 'support_agent',
    isSystem: false,
  },
  {
    id: 'billing',
    name: 'Billing Coordinator',
    description: 'Manage subscription plans, payment methods, invoices, and receipts.',
    permissions: ['b'],
    inboxes: [],
    color: 'amber-9',
    icon: 'credit_card',
    isSystem: false,
  },
  {
    id: 'campaign',
    name: 'Marketing Specialist',
    description: 'Create and send broadcast campaigns, manage contacts and audiences.',
    permissions: ['i', 'co', 'coa'],
    inboxes: [],
    color: 'blue-8',
    icon: 'campaign',
    isSystem: false,
  },
]);

export const ROLE_COLOURS: { label: string; value: string }[] = [
  { label: 'Primary Blue', value: 'primary' },
  { label: 'Teal', value: 'teal-8' },
  { label: 'Green', value: 'green-8' },
  { label: 'Deep Purple', value: 'deep-purple-7' },
  { label: 'Amber / Orange', value: 'amber-9' },
  { label: 'Red', value: 'red-8' },
  { label: 'Blue', value: 'blue-8' },
  { label: 'Cyan', value: 'cyan-8' },
  { label: 'Dark Grey', value: 'grey-8' },
];

/** Codes a new user gets when no role says otherwise. */
export const DEFAULT_CODES = ['c', 'ct', 't', 'co'];

export const builtInRoles = (): Role[] => BUILT_IN_ROLES.map(copyRole);

export function copyRole(r: Role): Role {
  return { ...r, permissions: [...r.permissions], inboxes: [...r.inboxes] };
}

const MARKETING_NAMES = ['Campaign Specialist', 'Marketing', 'Marketing Agent'];

/** The name a stored role is shown under: the old marketing names and "... Agent" become "Specialist" names. */
export function normalRoleName(name: string): string {
  if (MARKETING_NAMES.includes(name)) return 'Marketing Specialist';
  return /\bAgent$/.test(name) ? name.replace(/\bAgent$/, 'Specialist') : name;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const textList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x) => typeof x === 'string' || typeof x === 'number').map(String) : []);

/** A role read from the platform or storage; entries without an id are dropped. */
function readRole(v: unknown): Role | null {
  if (!isRecord(v) || (typeof v.id !== 'string' && typeof v.id !== 'number') || v.id === '') return null;
  return {
    id: String(v.id),
    name: typeof v.name === 'string' ? v.name : String(v.id),
    description: typeof v.description === 'string' ? v.description : '',
    permissions: textList(v.permissions),
    inboxes: textList(v.inboxes),
    color: typeof v.color === 'string' && v.color ? v.color : 'primary',
    icon: typeof v.icon === 'string' && v.icon ? v.icon : 'security',
    isSystem: v.isSystem === true,
  };
}

/** The roles of a list answer or a stored list (anything else: none). */
export function readRoles(v: unknown): Role[] {
  if (!Array.isArray(v)) return [];
  return v.map(readRole).filter((r): r is Role => r !== null);
}

/**
 * The list after the loading rules: old names renamed, missing built-in roles
 * appended, an inbox list on every role, "sm" on the sales and admin roles.
 * `changed` says whether the list should be saved back.
 */
export function normalizeRoles(input: unknown): { roles: Role[]; changed: boolean } {
  let changed = false;
  const roles: Role[] = [];
  for (const raw of Array.isArray(input) ? input : []) {
    const role = readRole(raw);
    if (!role) {
      changed = true;
      continue;
    }
    if (!Array.isArray((raw as Record<string, unknown>).inboxes)) changed = true;
    const name = normalRoleName(role.name);
    if (name !== role.name) {
      role.name = name;
      changed = true;
    }
    if ((role.id === 'sales' || role.id === 'admin') && !role.permissions.includes('sm')) {
      role.permissions.push('sm');
      changed = true;
    }
    roles.push(role);
  }
  for (const built of BUILT_IN_ROLES) {
    if (roles.some((r) => r.id === built.id)) continue;
    roles.push({ ...copyRole(built), name: normalRoleName(built.name) });
    changed = true;
  }
  return { roles, changed };
}

/** The role to use: the platform's non-empty list, else the stored one, else the built-in roles. */
export function chooseRoleSource(platform: unknown, stored: unknown): { source: 'platform' | 'stored' | 'built-in'; list: unknown[] } {
  if (Array.isArray(platform) && platform.length) return { source: 'platform', list: platform };
  if (Array.isArray(stored) && stored.length) return { source: 'stored', list: stored };
  return { source: 'built-in', list: builtInRoles() };
}

/** A user's codes: a list, or comma-separated text; "a" when neither is given. */
export function userCodes(r: unknown): string[] {
  if (Array.isArray(r)) return r.map((x) => String(x).trim()).filter(Boolean);
  if (typeof r === 'string') return r.split(',').map((x) => x.trim()).filter(Boolean);
  return ['a'];
}

/** The role of a user stored without one, from the codes. No codes at all is read as an administrator. */
export function inferRole(codes: string[]): string {
  const has = (c: string) => codes.includes(c);
  if (has('a')) return 'admin';
  if (has('u') && has('c')) return 'manager';
  if ((has('coa') || has('sm')) && has('c')) return 'sales';
  if (has('c')) return 'agent';
  if (has('b')) return 'billing';
  if (has('i')) return 'campaign';
  return 'admin';
}

export function sameCodes(x: string[], y: string[]): boolean {
  if (x.length !== y.length) return false;
  const xs = new Set(x);
  const ys = new Set(y);
  return x.every((c) => ys.has(c)) && y.every((c) => xs.has(c));
}

/** Whether a user's codes differ from the role's (a missing role counts as different). */
export function isOverridden(codes: string[], role: Role | undefined): boolean {
  return !role || !sameCodes(codes, role.permissions);
}

/** A role grants a code when it lists it or lists "a". */
export function roleGrants(role: Role | undefined, code: string): boolean {
  return !!role && (role.permissions.includes(code) || role.permissions.includes('a'));
}

/** A code is shown as overridden for the user when the role's grant and the user's codes disagree. */
export function codeOverridden(role: Role | undefined, codes: string[], code: string): boolean {
  return roleGrants(role, code) !== codes.includes(code);
}

/** The role shown in the member list, e.g. "Support Specialist (Custom) • Sales". */
export function roleDisplay(user: { role?: string; r: string[]; overridePerms?: boolean }, roles: Role[]): string {
  const role = roles.find((x) => x.id === user.role);
  let text = role ? role.name : 'Custom';
  if (user.overridePerms) text += ' (Custom)';
  const sales = user.r.includes('sm') || user.r.includes('a') || user.role === 'sales' || user.role === 'admin';
  if (sales && user.role !== 'sales' && user.role !== 'admin') text += ' • Sales';
  return text;
}

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';
const lower = (v: unknown) => (typeof v === 'string' ? v.trim().toLowerCase() : '');

/** Whether the signed-in user (its global variables record) is an administrator of the team page. */
export function isTeamAdministrator(g: Record<string, unknown> | null | undefined): boolean {
  if (!g) return false;
  if (truthy(g.su) || truthy(g.isSuper) || truthy(g.is_super)) return true;
  if (lower(g.role) === 'admin' || lower(g.UROLE) === 'admin') return true;
  const codes = [g.R, g.r].flatMap((v) => (Array.isArray(v) ? v.map(String) : []));
  return codes.includes('a') || codes.includes('su');
}

/** Whether a role holds a code only administrators may grant. */
export const holdsAdminCodes = (role: Pick<Role, 'permissions'>): boolean => role.permissions.some((c) => ADMIN_ONLY_CODES.includes(c));

/** The roles a user may assign: everything for administrators; others never admin, billing or a role with "a" or "b". */
export function assignableRoles(roles: Role[], admin: boolean): Role[] {
  if (admin) return roles;
  return roles.filter((r) => r.id !== 'admin' && r.id !== 'billing' && !holdsAdminCodes(r));
}

/** A new role as the roles tab starts it. */
export function newRole(now = Date.now(), random: () => number = Math.random): Role {
  let suffix = '';
  for (let i = 0; i < 4; i++) suffix += Math.floor(random() * 36).toString(36);
  return {
    id: 'role_' + now.toString(36) + suffix,
    name: '',
    description: '',
    permissions: ['c', 'co', 't'],
    inboxes: [],
    color: 'primary',
    icon: 'security',
    isSystem: false,
  };
}

/** How a role's inboxes read: "All Inboxes" for none or all, else "chosen / total". */
export function roleInboxesText(role: Role, total: number, t: (s: string) => string): string {
  const n = role.inboxes.length;
  if (n === 0 || n >= total) return t('All Inboxes');
  return `${n} / ${total}`;
}

/** Checks a role before it is saved; an error text, or null. */
export function roleSaveError(role: Role, admin: boolean): string | null {
  if (!role.name.trim()) return 'Please provide a name for the role.';
  if (!admin && holdsAdminCodes(role)) return 'Only administrators can configure roles with Admin or Billing privileges.';
  return null;
}

/** "Select all" of the role editor: every code, without "a" and "b" for non-administrators. */
export const selectableCodes = (admin: boolean): string[] => (admin ? [...ALL_CODES] : ALL_CODES.filter((c) => !ADMIN_ONLY_CODES.includes(c)));
