// Key tones: the standard dual-tone pairs (ITU-T Q.23), two sine oscillators
// into one gain that rises linearly to 0.12 in 15 ms and decays exponentially
// to 0.001 by the end of the tone.

const ROWS = [697, 770, 852, 941];
const COLUMNS = [1209, 1336, 1477];
const KEYPAD = ['123', '456', '789', '*0#'];

export const PEAK_GAIN = 0.12;
export const ATTACK_S = 0.015;
export const FLOOR_GAIN = 0.001;
export const TONE_MS = 120;

/** The low and high frequency of a key, or null for a key without a tone. */
export function dtmfPair(digit: string): [number, number] | null {
  for (let r = 0; r < KEYPAD.length; r++) {
    const c = KEYPAD[r].indexOf(digit);
    if (c >= 0 && digit.length === 1) return [ROWS[r], COLUMNS[c]];
  }
  return null;
}

/** Schedules a key's tone on any audio context (live or offline) at `start` seconds. */
export function scheduleTone(ctx: BaseAudioContext, digit: string, start = ctx.currentTime, durationMs = TONE_MS): boolean {
  const pair = dtmfPair(digit);
  if (!pair) return false;
  const end = start + durationMs / 1000;
  const gain = ctx.createGain();
  gain.gain.setValueAtTime(0, start);
  gain.gain.linearRampToValueAtTime(PEAK_GAIN, start + ATTACK_S);
  gain.gain.exponentialRampToValueAtTime(FLOOR_GAIN, end);
  gain.connect(ctx.destination);
  for (const f of pair) {
    const osc = ctx.createOscillator();
    osc.type = 'sine';
    osc.frequency.value = f;
    osc.connect(gain);
    osc.start(start);
    osc.stop(end);
  }
  return true;
}
