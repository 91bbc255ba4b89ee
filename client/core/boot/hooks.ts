// Start-up hooks, run one after another before the application mounts. A
// hook that throws stops the start: the application is not mounted.

import type { App } from 'vue';
import type { Router } from 'vue-router';
import { installRequestLayer } from '../api/install';
import { installLanguage, md5Facility, timeago } from '../i18n';

export interface BootContext {
  app: App;
  router: Router;
}

export type BootHook = (ctx: BootContext) => unknown;

/** The request layer first: every later step may already talk to the platform. */
export const bootHooks: BootHook[] = [
  ({ app }) => installRequestLayer(app),
  ({ app, router }) => installLanguage(app, router),
  ({ app }) => {
    app.config.globalProperties.$md5 = md5Facility;
  },
  ({ app }) => {
    app.config.globalProperties.$timeago = timeago;
  },
];

/** Runs the hooks in order; false (after logging) when one of them fails. */
export async function runBootHooks(ctx: BootContext, hooks: BootHook[] = bootHooks): Promise<boolean> {
  for (const hook of hooks) {
    try {
      await hook(ctx);
    } catch (err) {
      console.error('[Quasar] boot error:', err);
      return false;
    }
  }
  return true;
}
