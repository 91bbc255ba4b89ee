// Offline mode: the status pill that tells the user the platform cannot be
// reached and leads back to it. The response cache the request layer keeps
// for offline starts lives with the request layer (../api/offlineCache).

export { default as OfflineIndicator } from './OfflineIndicator.vue';
export { createOfflinePill, useOfflinePill, platformSessionLive, goLive, type OfflinePill, type OfflinePillEnv } from './useOfflinePill';
export { pillView, flashStarts, FLASH_MS, type PillView, type PillInputs, type SocketMarks } from './pill';
export { handover, createHandover, LEAVING_STEP_LIMIT_MS, type Handover, type HandoverParts } from './handover';
export { hostBridge, startHostHandover, type HostBridge } from './hostHandover';
