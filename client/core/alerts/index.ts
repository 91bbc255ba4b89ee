export { SOUND_CATALOGUE, FALLBACK_SOUND, type SoundEntry, type AlertCategory, type AlertPriority } from './catalogue';
export { type AlertPrefs, type DevicePresence, sendPlatformPreference } from './preferences';
export { usePushNotificationStore } from './pushNotification';
export { useAlertCounters, type AlertCounterOptions } from './counters';
export { BadgeService, formatCount, type BadgeBridge } from './badge';
export { unreadTitle, APP_TITLE } from './title';
