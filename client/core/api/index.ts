// Platform request layer: address resolution, interceptions installed at
// start-up, the offline response cache it uses, the answer convention and
// client error reports.

export { API_BASE_URL, TOKEN_KEY, storedToken } from './config';
export { safeLink, isScriptAddress, type SafeLinkOptions } from './safeLink';
export {
  INERT_ADDRESS,
  resolveApiUrl,
  resolveUrl,
  isEmbeddedBundle,
  isMobileHost,
  isClientRoute,
  isPlatformPath,
  isLocalAsset,
  PLATFORM_PREFIXES,
  ROUTE_PREFIXES,
  LOCAL_ASSET_PREFIXES,
  type ResolveContext,
} from './resolve';
export { installRequestLayer, requestLayerPlugin, type RequestLayerMode } from './install';
export { installErrorReporting, reportPageError } from './errors';
export {
  readOfflineCache,
  writeOfflineCache,
  offlineCacheKey,
  forgetSessionAnswers,
  isOfflineCacheable,
  offlineResponse,
  OFFLINE_CACHE_PREFIX,
  OFFLINE_CACHE_HEADER,
  type OfflineRecord,
} from './offlineCache';
export { parseAnswer, readAnswer, isOk, answerError, type PlatformAnswer, type ErrorField } from './answer';
