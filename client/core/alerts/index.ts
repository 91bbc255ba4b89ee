// Alerts: sound preferences, quiet hours and snooze, unread counters, the
// flashing title and the badges.
//
// Wiring:
// - The global store calls `useAlertCounters({ user, isDev, translate: w })` in
//   its setup and returns the members, so pages reach `unreadCount`,
//   `setChatUnreadCount`, `triggerNewUnreadMessage`, `toggleSoundMute`, …
//   through it; it runs `fetchUnreadCounts` after each record load.
// - The realtime socket raises `unreadChatCount`/`unreadInternalCount` for a new
//   message from someone else, then calls `triggerNewUnreadMessage` with the
//   total; after a read receipt it calls `fetchUnreadCounts`. While the chat
//   page is shown it has claimed customer messages (`claimCustomerAlerts`):
//   the page counts them and calls `triggerNewUnreadMessage` itself.
// - The root component calls `unlockNotificationAudio` at the first gesture and
//   hands device presence changes to `usePushNotificationStore().setDevicePresence`.

export { SOUND_CATALOGUE, FALLBACK_SOUND, type SoundEntry, type AlertCategory, type AlertPriority } from './catalogue';
export { type AlertPrefs, type DevicePresence, sendPlatformPreference } from './preferences';
export { usePushNotificationStore } from './pushNotification';
export { useAlertCounters, type AlertCounterOptions } from './counters';
export { BadgeService, formatCount, type BadgeBridge } from './badge';
export { unreadTitle, APP_TITLE } from './title';
