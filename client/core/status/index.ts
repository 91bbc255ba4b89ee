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
