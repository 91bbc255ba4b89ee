// The global variables record ("/proc2/getvars") and the role tests read from it.
// The platform sends several fields under two or more names; readers take the
// first one present.

export interface OrgEntry {
  os: string;
  name?: string;
  lo?: string;
  logo?: string;
  active?: boolean;
}

export interface Background {
  /** "g" gradient, "s" solid, "p" pattern, "i" image, "c" custom CSS */
  t: string;
  /** index into the catalogue of that type */
  h?: number;
  i?: string;
  c?: string;
  /** navigation items: "auto", "dark" or "light" */
  m?: string;
}

/** The record as the platform sends it; only the fields the core reads are named. */
export interface Gvars {
  ok?: boolean;
  err?: string;
  msg?: string;
  UID?: string;
  uid?: string;
  u?: string;
  UNAME?: string;
  uname?: string;
  name?: string;
  UN?: string;
  UEMAIL?: string;
  uemail?: string;
  email?: string;
  e?: string;
  UOS?: string;
  OS?: string;
  uos?: string;
  os?: string;
  ORGNAME?: string;
  orgname?: string;
  org_name?: string;
  ORGLOGO?: string;
  orglogo?: string;
  ORGS?: OrgEntry[];
  orgs?: OrgEntry[];
  S?: string;
  VC?: string | number;
  R?: string[] | string;
  r?: string[] | string;
  roles?: string[] | string;
  role?: string;
  UROLE?: string;
  permissions?: Record<string, boolean>;
  perms?: Record<string, boolean>;
  UL?: string;
  ul?: string;
  BGu?: Background;
  BGo?: Background;
  ALLOW_USER_BG?: boolean;
  allowUserBg?: boolean;
  proUaTime?: string | number;
  IGA?: string[];
  GET_TAGS?: unknown[];
  tags?: unknown[];
  crmStages?: unknown[];
  crm_stages?: unknown[];
  [field: string]: unknown;
}

/** The first of the named fields that is present (not undefined, null or ""). */
export function pick<T = unknown>(rec: Record<string, unknown> | null | undefined, ...names: string[]): T | undefined {
  if (!rec) return undefined;
  for (const n of names) {
    const v = rec[n];
    if (v !== undefined && v !== null && v !== '') return v as T;
  }
  return undefined;
}

export const userId = (g: Gvars) => pick<string>(g, 'UID', 'uid', 'u');
export const userName = (g: Gvars) => pick<string>(g, 'UNAME', 'uname', 'name');
export const userEmail = (g: Gvars) => pick<string>(g, 'UEMAIL', 'uemail', 'email', 'e');
export const orgId = (g: Gvars) => pick<string>(g, 'UOS', 'OS', 'uos', 'os');
export const orgName = (g: Gvars) => pick<string>(g, 'ORGNAME', 'orgname', 'org_name');
export const orgLogo = (g: Gvars) => pick<string>(g, 'ORGLOGO', 'orglogo');
export const orgList = (g: Gvars): OrgEntry[] => {
  const l = pick<unknown>(g, 'ORGS', 'orgs');
  return Array.isArray(l) ? (l as OrgEntry[]) : [];
};
export const permissionsOf = (g: Gvars): Record<string, boolean> => {
  const p = pick<unknown>(g, 'permissions', 'perms');
  return p && typeof p === 'object' && !Array.isArray(p) ? (p as Record<string, boolean>) : {};
};

/** A role list may come as a list or as one comma- or space-separated text. */
function codes(v: unknown): string[] {
  if (Array.isArray(v)) return v.map((x) => String(x).trim().toLowerCase());
  if (typeof v === 'string') return v.split(/[\s,]+/).filter(Boolean).map((x) => x.toLowerCase());
  return [];
}

/** The role codes that grant access: `R`, else `r`, else none. */
export function roleCodes(g: Gvars): string[] {
  return codes(pick(g, 'R', 'r'));
}

const SUPER_FLAGS = ['su', 'SU', 'is_super', 'isSuper', 'super', 'isSuperUser', 'IS_SUPERUSER'];
const lower = (v: unknown) => (typeof v === 'string' ? v.trim().toLowerCase() : '');

export function isSuperUser(g: Gvars | null | undefined): boolean {
  if (!g) return false;
  if (SUPER_FLAGS.some((f) => g[f] === true || g[f] === 1 || g[f] === '1' || g[f] === 'true')) return true;
  const word = [lower(g.role), lower(g.UROLE)];
  if (word.includes('su') || word.includes('super')) return true;
  const all = [...codes(g.R), ...codes(g.r), ...codes(g.roles)];
  return all.includes('su') || all.includes('super');
}

export function isAdmin(g: Gvars | null | undefined): boolean {
  if (!g) return false;
  return isSuperUser(g) || lower(g.role) === 'admin' || lower(g.UROLE) === 'admin' || roleCodes(g).includes('a');
}

export function isAdminOrManager(g: Gvars | null | undefined): boolean {
  return !!g && (isAdmin(g) || roleCodes(g).includes('u'));
}

export function isBillingOrAdmin(g: Gvars | null | undefined): boolean {
  return !!g && (isAdmin(g) || lower(g.role) === 'billing' || roleCodes(g).includes('b'));
}

export function isCampaignOrAdmin(g: Gvars | null | undefined): boolean {
  return !!g && (isAdmin(g) || lower(g.role) === 'campaign' || roleCodes(g).includes('i'));
}

/** A non-empty plain object (what a usable JSON answer looks like). */
export function isNonEmptyObject(v: unknown): v is Record<string, unknown> {
  return !!v && typeof v === 'object' && !Array.isArray(v) && Object.keys(v).length > 0;
}

// ---- CRM roles -------------------------------------------------------------

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

/** Sales mode: the role codes hold "sm" or "a". */
export function isSalesMode(g: Gvars | null | undefined): boolean {
  if (!g) return false;
  const r = roleCodes(g);
  return r.includes('sm') || r.includes('a');
}

/** Manager: the role codes hold "u". */
export function isManager(g: Gvars | null | undefined): boolean {
  return !!g && roleCodes(g).includes('u');
}

/** Operator of the platform: `SU` or `IS_SUPERUSER` is set. */
export function isOperator(g: Gvars | null | undefined): boolean {
  return !!g && (truthy(g.SU) || truthy(g.IS_SUPERUSER));
}

/**
 * Restricted to the user's own contacts: only the record's explicit
 * `CRM_OWN_ONLY` field says so; no role code is guessed to mean it.
 */
export function isCrmOwnOnly(g: Gvars | null | undefined): boolean {
  return !!g && truthy(g.CRM_OWN_ONLY);
}

/** Contact export: not restricted, and an operator, the "admin" role, or role codes "a", "export" or "coa". */
export function canExportContacts(g: Gvars | null | undefined): boolean {
  if (!g || isCrmOwnOnly(g)) return false;
  if (isOperator(g) || lower(g.role) === 'admin') return true;
  const r = roleCodes(g);
  return r.includes('a') || r.includes('export') || r.includes('coa');
}
