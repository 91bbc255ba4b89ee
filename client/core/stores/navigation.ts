// Navigation for code that has no component at hand (stores, services): it
// goes through the router the root component publishes on the window.

import type { Router } from 'vue-router';
import { isPublicPath } from '../router/access';

export function appRouter(): Router | undefined {
  return (window as unknown as { __QUILLMERE_ROUTER__?: Router }).__QUILLMERE_ROUTER__;
}

/** The client path currently shown ("/chat", "/signin?rd=…"): the hash route, else the window path. */
export function currentClientPath(): string {
  const hash = window.location.hash;
  if (hash.startsWith('#/')) return hash.slice(1);
  return window.location.pathname;
}

const onSignIn = (path: string) => /^\/signin(?:[?#/]|$)/.test(path);

/**
 * Sends the user to the sign-in page after the session was found invalid.
 * Nothing happens when the sign-in page is already shown, nor on a public
 * page (a guest in a video room or on a payment page has no session to lose).
 */
export function goToSignIn(): void {
  const path = currentClientPath();
  if (onSignIn(window.location.pathname) || onSignIn(path)) return;
  const router = appRouter();
  const routePath = router?.currentRoute.value.path ?? path;
  const isPublicRoute = router?.currentRoute.value.matched.some((r) => r.meta.public === true) ?? false;
  if (isPublicRoute || isPublicPath(routePath) || isPublicPath(path.split(/[?#]/)[0])) return;
  if (router) void router.push('/signin').catch(() => {});
  else window.location.hash = '#/signin';
}
