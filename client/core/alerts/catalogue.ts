// The alert sounds shipped with the client (files under "/audio/") and the
// fallback played when a chosen sound cannot be played.

export interface SoundEntry {
  label: string;
  file: string;
  icon: string;
}

export const SOUND_CATALOGUE: readonly SoundEntry[] = [
  { label: 'Classic Chime (Gentle)', file: 'chime-classic.mp3', icon: 'music_note' },
  { label: 'Modern Ding (Crisp Pop)', file: 'ding-modern.mp3', icon: 'notifications' },
  { label: 'Crystal Bell (High Ring)', file: 'crystal-bell.mp3', icon: 'notifications_active' },
  { label: 'Subtle Knock (Low Thump)', file: 'subtle-knock.mp3', icon: 'touch_app' },
  { label: 'VIP Harp (Flourish)', file: 'vip-harp.mp3', icon: 'stars' },
  { label: 'Internal Double-Ping', file: 'internal-ping.mp3', icon: 'forum' },
];

export const SOUND_DIR = '/audio/';
export const FALLBACK_SOUND = '/notify.mp3';

export type AlertCategory = 'customer' | 'vip' | 'internal' | 'mention';
export type AlertPriority = 'normal' | 'urgent';

export function isCatalogueFile(file: unknown): file is string {
  return typeof file === 'string' && SOUND_CATALOGUE.some((s) => s.file === file);
}
