// The client's router: hash history (the page address keeps the route after
// "#"), every navigation scrolled to the top-left.

import { createMemoryHistory, createRouter, createWebHashHistory, type RouteRecordRaw, type Router } from 'vue-router';
import { installGuard } from './guard';
import { LEAVING_PREFIXES, routes } from './routes';

/**
 * The hash form of an address written with its route in the path
 * ("/meet/r1?name=Ann" → "/#/meet/r1?name=Ann"), or null when the address
 * already has a hash route or its path is no client route. Links sent to
 * customers are written in the path form; hash history reads only the hash.
 */
export function hashFormOf(loc: Pick<Location, 'pathname' | 'search' | 'hash'>, table: readonly RouteRecordRaw[] = routes): string | null {
  const path = loc.pathname;
  if (loc.hash.startsWith('#/') || path === '/' || path === '' || path === '/index.html') return null;
  const first = path.split('/')[1] ?? '';
  if ((LEAVING_PREFIXES as readonly string[]).includes(first)) return null;
  const probe = createRouter({ history: createMemoryHistory(), routes: table as RouteRecordRaw[] });
  const matched = probe.resolve(path).matched;
  // Unknown paths end in the catch-all; they are left to the platform.
  if (!matched.length || matched.some((r) => r.path.includes(':pathMatch'))) return null;
  return `/#${path}${loc.search}`;
}

/** Rewrites a path-form route address to its hash form before the router reads it. */
export function rewritePathAddress(win: Pick<Window, 'location' | 'history'> = window): void {
  const next = hashFormOf(win.location);
  if (next) win.history.replaceState(win.history.state, '', next);
}

export function createAppRouter(): Router {
  rewritePathAddress();
  const router = createRouter({
    history: createWebHashHistory('/'),
    routes,
    scrollBehavior: () => ({ left: 0, top: 0 }),
  });
  installGuard(router);
  return router;
}

/**
 * Starts loading the code of the page the address asks for, so that it
 * arrives while the start-up hooks run instead of after them. The router
 * later imports the same modules and finds them loaded.
 */
export function preloadRoute(router: Router, hash: string): void {
  const path = hash.startsWith('#/') ? hash.slice(1) : '/';
  try {
    for (const rec of router.resolve(path).matched) {
      for (const c of Object.values(rec.components ?? {})) {
        if (typeof c === 'function') void (c as () => Promise<unknown>)().catch(() => undefined);
      }
    }
  } catch {
    /* an address the router cannot read: the navigation reports it */
  }
}

export { routes } from './routes';
