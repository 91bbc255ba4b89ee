// The request layer's start-up hook: runs once, before the application mounts.

import type { App, Plugin } from 'vue';
import { API_BASE_URL } from './config';
import {
  createBundleFetch,
  createCachingFetch,
  patchImageSources,
  patchWindowOpen,
  patchXhrOpen,
} from './intercept';
import { isEmbeddedBundle, isMobileHost, resolveApiUrl } from './resolve';

declare global {
  interface Window {
    __API_BASE_URL__?: string;
    __RESOLVE_API_URL__?: typeof resolveApiUrl;
  }
}

declare module 'vue' {
  interface ComponentCustomProperties {
    $apiBaseUrl: string;
    $resolveApiUrl: typeof resolveApiUrl;
  }
}

/** Publishes `$apiBaseUrl` and `$resolveApiUrl` to every component. */
export const requestLayerPlugin: Plugin = {
  install(app: App) {
    app.config.globalProperties.$apiBaseUrl = API_BASE_URL;
    app.config.globalProperties.$resolveApiUrl = resolveApiUrl;
  },
};

/** "live": fetch wrapped for the offline cache (Mode A); "bundle": requests redirected to the platform (Mode B). */
export type RequestLayerMode = 'live' | 'bundle';

let installedMode: RequestLayerMode | null = null;

/**
 * Start-up hook of the request layer. Publishes the window handles (and the
 * template properties when given the application) and installs the
 * interceptions of the page's request primitives. Installing twice is a no-op.
 */
export function installRequestLayer(app?: App): RequestLayerMode {
  window.__API_BASE_URL__ = API_BASE_URL;
  window.__RESOLVE_API_URL__ = resolveApiUrl;
  if (app) app.use(requestLayerPlugin);
  if (installedMode) return installedMode;

  const originalFetch = window.fetch.bind(window);
  if (isMobileHost() || isEmbeddedBundle()) {
    window.fetch = createBundleFetch(originalFetch);
    patchXhrOpen(XMLHttpRequest.prototype);
    patchWindowOpen(window);
    patchImageSources();
    installedMode = 'bundle';
  } else {
    window.fetch = createCachingFetch(originalFetch);
    installedMode = 'live';
  }
  return installedMode;
}
