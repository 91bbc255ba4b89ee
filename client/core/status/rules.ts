// The user's status: its record, the choices, when it clears itself, and the
// texts shown for it.

export type ClearDuration = 'never' | '30m' | '1h' | '2h' | '4h' | 'today' | 'week';

export interface UserStatusRecord {
  /** "available", "away", "oof", "busy", a preset code, or "custom" */
  code: string;
  text: string;
  emoji: string;
  /** milliseconds since the epoch, or null when it never clears */
  clearAt: number | null;
  clearDuration: ClearDuration | string;
  /** do not disturb: alert sounds are snoozed while it lasts */
  dnd: boolean;
}

export interface StatusChoice {
  code: string;
  label: string;
  emoji: string;
  icon: string;
  color: string;
}

export interface StatusPreset extends StatusChoice {
  clearDuration: ClearDuration;
  /** how the duration is shown next to the preset */
  durationLabel: string;
}

export const STATUS_KEY = 'quillmere_user_status';
export const STATUS_EVENT = 'quillmere:user_status_changed';

export const AVAILABILITY: readonly StatusChoice[] = [
  { code: 'available', label: 'Available', emoji: '', icon: 'lens', color: 'positive' },
  { code: 'away', label: 'Away', emoji: '🌙', icon: 'bedtime', color: 'amber-9' },
  { code: 'oof', label: 'Out of Office (OOF)', emoji: '🌴', icon: 'beach_access', color: 'orange-9' },
  { code: 'busy', label: 'Do Not Disturb', emoji: '⛔', icon: 'do_not_disturb_on', color: 'negative' },
];

export const PRESETS: readonly StatusPreset[] = [
  { code: 'meeting', label: 'In a meeting', emoji: '🗓️', icon: 'event', color: 'primary', clearDuration: '1h', durationLabel: '1 hour' },
  { code: 'commuting', label: 'Commuting', emoji: '🚌', icon: 'directions_bus', color: 'info', clearDuration: '30m', durationLabel: '30 minutes' },
  { code: 'sick', label: 'Out sick', emoji: '🤒', icon: 'sick', color: 'warning', clearDuration: 'today', durationLabel: 'Today' },
  { code: 'vacation', label: 'Vacationing', emoji: '🌴', icon: 'flight_takeoff', color: 'teal', clearDuration: 'week', durationLabel: 'This week' },
  { code: 'remote', label: 'Working remotely', emoji: '🏡', icon: 'home', color: 'indigo', clearDuration: 'today', durationLabel: 'Today' },
];

/** What away, out-of-office and do-not-disturb read as in the menu (shorter than their choice labels). */
const MENU_WORDS: Record<string, string> = { away: 'Away', oof: 'Out of Office', busy: 'Do Not Disturb' };

export const choiceOf = (code: string): StatusChoice | undefined =>
  AVAILABILITY.find((c) => c.code === code) ?? PRESETS.find((p) => p.code === code);

export function initialStatus(): UserStatusRecord {
  return { code: 'available', text: '', emoji: '', clearAt: null, clearDuration: 'never', dnd: false };
}

/** The six fields of any object; missing or mistyped ones take the initial values. */
export function normaliseStatus(source: unknown): UserStatusRecord {
  const out = initialStatus();
  if (!source || typeof source !== 'object' || Array.isArray(source)) return out;
  const s = source as Record<string, unknown>;
  if (typeof s.code === 'string' && s.code) out.code = s.code;
  if (typeof s.text === 'string') out.text = s.text;
  if (typeof s.emoji === 'string') out.emoji = s.emoji;
  if (typeof s.clearAt === 'number' && Number.isFinite(s.clearAt)) out.clearAt = s.clearAt;
  if (typeof s.clearDuration === 'string' && s.clearDuration) out.clearDuration = s.clearDuration;
  out.dnd = s.dnd === true;
  return out;
}

export const isExpired = (status: Pick<UserStatusRecord, 'clearAt'>, now: number): boolean =>
  status.clearAt !== null && status.clearAt <= now;

const MINUTE = 60_000;
const DURATION_MS: Record<string, number> = { '30m': 30 * MINUTE, '1h': 60 * MINUTE, '2h': 120 * MINUTE, '4h': 240 * MINUTE };

/**
 * When a status chosen at `now` clears: after 30 minutes to 4 hours, at the end
 * of today, or at the end of the coming Sunday (today when it is Sunday), in
 * local time; never for "never" and anything unknown.
 */
export function clearAtFor(duration: unknown, now: number): number | null {
  if (typeof duration !== 'string') return null;
  if (duration in DURATION_MS) return now + DURATION_MS[duration];
  if (duration !== 'today' && duration !== 'week') return null;
  const end = new Date(now);
  if (duration === 'week') end.setDate(end.getDate() + ((7 - end.getDay()) % 7));
  end.setHours(23, 59, 59, 999);
  return end.getTime();
}

/** "45m", "2h 5m", "3h" or "2d" until the status clears; empty when it never does or already has. */
export function remainingTimeText(clearAt: number | null, now: number): string {
  if (clearAt === null || clearAt <= now) return '';
  const minutes = Math.ceil((clearAt - now) / MINUTE);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) {
    const rest = minutes % 60;
    return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
  }
  return `${Math.ceil(hours / 24)}d`;
}

export interface StatusViews {
  currentCode: string;
  hasActiveStatus: boolean;
  isAvailable: boolean;
  isAway: boolean;
  isOof: boolean;
  isBusy: boolean;
  displayEmoji: string;
  displayStatusText: string;
  remainingTimeText: string;
  statusIcon: string;
  statusColor: string;
  menuDisplayLabel: string;
}

type Translate = (text: string) => string;

/** Everything shown for a status at `now`; once its clear time has passed it reads as available. */
export function statusViews(record: UserStatusRecord, now: number, t: Translate): StatusViews {
  const expired = isExpired(record, now);
  const s = expired ? initialStatus() : record;
  const choice = choiceOf(s.code);
  // Texts the client wrote itself (presets, out of office) are translated; what the user typed is not.
  const text = s.text ? (s.code === 'custom' ? s.text : t(s.text)) : '';
  const remaining = remainingTimeText(s.clearAt, now);

  let menu: string;
  if (text) menu = `${s.emoji ? `${s.emoji} ` : ''}${text}${remaining ? ` (${remaining})` : ''}`;
  else if (s.code in MENU_WORDS) menu = `${choiceOf(s.code)!.emoji} ${t(MENU_WORDS[s.code])}`;
  else menu = `${t('Status')}: ${t('Available')}`;

  return {
    currentCode: s.code,
    hasActiveStatus: s.code !== 'available' || !!s.text || !!s.emoji,
    isAvailable: expired || (s.code === 'available' && !s.text),
    isAway: s.code === 'away',
    isOof: s.code === 'oof',
    isBusy: s.code === 'busy',
    displayEmoji: s.emoji || (s.code in MENU_WORDS ? choiceOf(s.code)!.emoji : ''),
    displayStatusText: text || t(choice?.label ?? 'Available'),
    remainingTimeText: remaining,
    statusIcon: choice?.icon ?? 'lens',
    statusColor: choice?.color ?? 'positive',
    menuDisplayLabel: menu,
  };
}
