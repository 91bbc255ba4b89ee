// The client's router: hash history (the page address keeps the route after
// "#"), every navigation scrolled to the top-left.

import { createRouter, createWebHashHistory, type Router } from 'vue-router';
import { installGuard } from './guard';
import { routes } from './routes';

export function createAppRouter(): Router {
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
