// The navigation guard: loads the session when needed, then applies the
// access decision of the requested route.

import type { RouteLocationNormalized, Router } from 'vue-router';
import { storedToken } from '../api/config';
import { useGlobalStore } from '../stores/global';
import { decideAccess, ROLE_TESTS, isPublicPath, type AccessFlag } from './access';

const FLAGS: AccessFlag[] = ['requiresAuth', ...(Object.keys(ROLE_TESTS) as AccessFlag[])];

/** The access flags of a route, counting those of every matched parent. */
export function routeFlags(to: RouteLocationNormalized): Set<AccessFlag> {
  const out = new Set<AccessFlag>();
  for (const rec of to.matched) for (const f of FLAGS) if (rec.meta[f]) out.add(f);
  return out;
}

export function installGuard(router: Router): void {
  router.beforeEach(async (to) => {
    const publicRoute = to.matched.some((r) => r.meta.public === true);
    if (publicRoute || isPublicPath(to.path)) return true;
    const global = useGlobalStore();
    if (!global.gLoaded) {
      try {
        await global.fetchGvars();
      } catch (e) {
        console.log('Router guard session fetch failed:', e);
      }
    }
    const decision = decideAccess(
      { path: to.path, fullPath: to.fullPath, flags: routeFlags(to), publicRoute },
      global.gvars,
      storedToken(),
    );
    return decision === true ? true : decision;
  });
}
