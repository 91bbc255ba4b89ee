// Who may open which route: plain decisions the navigation guard applies.

import {
  isAdmin,
  isAdminOrManager,
  isBillingOrAdmin,
  isCampaignOrAdmin,
  isSuperUser,
  userId,
  type Gvars,
} from '../stores/gvars';

export type AccessFlag =
  | 'requiresAuth'
  | 'requiresSuper'
  | 'requiresAdmin'
  | 'requiresAdminOrManager'
  | 'requiresBillingOrAdmin'
  | 'requiresCampaignOrAdmin';

export const ROLE_TESTS: Record<Exclude<AccessFlag, 'requiresAuth'>, (g: Gvars) => boolean> = {
  requiresSuper: isSuperUser,
  requiresAdmin: isAdmin,
  requiresAdminOrManager: isAdminOrManager,
  requiresBillingOrAdmin: isBillingOrAdmin,
  requiresCampaignOrAdmin: isCampaignOrAdmin,
};

const PUBLIC_EXACT = ['/signin', '/signup'];
const PUBLIC_UNDER = ['/pay/', '/book/', '/meet/', '/proc/', '/proc2/', '/api/', '/api2/', '/clientfiles/'];

/** Paths anyone may open, signed in or not (a route may also be marked public in its data). */
export function isPublicPath(path: string): boolean {
  return PUBLIC_EXACT.includes(path) || PUBLIC_UNDER.some((p) => path.startsWith(p));
}

/** The session as the guard sees it. */
export function isSignedIn(record: Gvars, storedToken: string): boolean {
  if (record.ok === false) return false;
  return !!userId(record) || !!storedToken;
}

export interface AccessRequest {
  /** the route path, without query */
  path: string;
  /** the full requested path, with query and hash */
  fullPath: string;
  /** access flags carried by the route or any matched parent */
  flags: ReadonlySet<AccessFlag>;
  /** the route (or a parent) is marked public */
  publicRoute: boolean;
}

/** true to proceed, or the path to redirect to. */
export function decideAccess(req: AccessRequest, record: Gvars, storedToken: string): true | string {
  if (req.publicRoute || isPublicPath(req.path)) return true;
  const needsAuth = req.flags.size > 0;
  if (needsAuth && !isSignedIn(record, storedToken)) {
    return req.fullPath === '/chat' ? '/signin' : '/signin?rd=' + encodeURIComponent(req.fullPath);
  }
  for (const flag of req.flags) {
    if (flag !== 'requiresAuth' && !ROLE_TESTS[flag](record)) return '/chat';
  }
  return true;
}

/**
 * Where to go after signing in: the requested `rd` when it is a path of this
 * client (starts with "/" but not "//", so no other origin can be named),
 * otherwise "/chat".
 */
export function signInTarget(...candidates: unknown[]): string {
  const rd = candidates.find((c) => typeof c === 'string' && c !== '');
  if (typeof rd === 'string' && rd.startsWith('/') && !rd.startsWith('//') && !rd.includes('\\')) return rd;
  return '/chat';
}
