// Choosing and playing alert sounds.

import { FALLBACK_SOUND, SOUND_DIR } from './catalogue';
import { DEFAULT_SOUNDS, DEFAULT_VOLUME, type AlertPrefs } from './preferences';

/** The part of an audio element the player uses. */
export interface AudioLike {
  volume: number;
  currentTime: number;
  play(): Promise<void> | void;
  load(): void;
}

export type AudioFactory = (address: string) => AudioLike;

const browserAudio: AudioFactory = (address) => new Audio(address);

/** The catalogue file chosen for a category, falling back to that category's default. */
export function soundFileFor(category: unknown, prefs: Partial<AlertPrefs>): string {
  switch (category) {
    case 'vip':
      return prefs.soundVip || DEFAULT_SOUNDS.soundVip;
    case 'internal':
      return prefs.soundInternal || DEFAULT_SOUNDS.soundInternal;
    case 'mention':
      return prefs.soundMention || DEFAULT_SOUNDS.soundMention;
    default:
      return prefs.soundCustomer || DEFAULT_SOUNDS.soundCustomer;
  }
}

export function soundAddress(file: string): string {
  return SOUND_DIR + file;
}

/** A 0-100 volume as the 0-1 an audio element takes; a missing volume counts as 80. */
export function volumeFraction(volume: unknown): number {
  const v = typeof volume === 'number' && Number.isFinite(volume) ? volume : DEFAULT_VOLUME;
  return Math.min(1, Math.max(0, v / 100));
}

export interface SoundPlayer {
  /** Plays an address from the start; when the browser refuses, the fallback once. */
  play(address: string, volume: number): Promise<void>;
  /** Creates and loads the audio object of an address (after a user gesture, so later playback is allowed). */
  prepare(address: string): void;
}

/** One audio object per address, created on first use and restarted on every play. */
export function createSoundPlayer(factory: AudioFactory = browserAudio): SoundPlayer {
  const objects = new Map<string, AudioLike>();

  function objectFor(address: string): AudioLike {
    let audio = objects.get(address);
    if (!audio) {
      audio = factory(address);
      objects.set(address, audio);
    }
    return audio;
  }

  async function start(address: string, volume: number): Promise<void> {
    const audio = objectFor(address);
    audio.volume = volume;
    audio.currentTime = 0;
    await audio.play();
  }

  return {
    async play(address, volume) {
      try {
        await start(address, volume);
      } catch {
        if (address === FALLBACK_SOUND) return;
        try {
          await start(FALLBACK_SOUND, volume);
        } catch {
          // blocked audio ends in silence, never in an error shown to the user
        }
      }
    },
    prepare(address) {
      try {
        objectFor(address).load();
      } catch {
        // an audio object that cannot load now is retried on first play
      }
    },
  };
}
