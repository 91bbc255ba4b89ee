// The user's status. The layout calls `initTimer` when it is created and
// `syncFromGvars(record)` whenever the global variables record changes; its
// menus call `setAvailability`, `setPreset`, `setCustomStatus` and `clearStatus`.

export { useUserStatusStore, type CustomStatusInput } from './userStatus';
export {
  AVAILABILITY,
  PRESETS,
  STATUS_EVENT,
  STATUS_KEY,
  type StatusChoice,
  type StatusPreset,
  type UserStatusRecord,
  type ClearDuration,
} from './rules';
