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

export { routes } from './routes';
