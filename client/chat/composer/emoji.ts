// Emojis the composer refuses to insert: rude gestures, drugs, weapons,
// gambling and the like, which carriers and business customers object to.

/** Code point sequences in lower case without "-fe0f". */
export const BLOCKED_EMOJI: ReadonlySet<string> = new Set([
  '1f595', '1f445', '1fae6', '1f48b', '1f48f', '1f4a9', '1f92e', '1f922', '1f6bd', '1f9fb', '1f92c', '1f346',
  '1f351', '1f4a6', '1f459', '1fa72', '1f6ac', '1f489', '1f48a', '1f52b', '1f52a', '1f5e1', '2694', '1f4a3',
  '1fa78', '1f480', '2620', '26b0', '26b1', '1f608', '1f47f', '1f479', '1f47a', '1f3b0',
]);

/** What the picker reports: the character `i`, its names `n`, its code points `u` (and `r` with skin tone). */
export interface PickedEmoji {
  i?: string;
  n?: string[];
  u?: string;
  r?: string;
}

export const emojiCode = (u: unknown): string => (typeof u === 'string' ? u.toLowerCase().replace(/-fe0f/g, '') : '');

export function isBlockedEmoji(emoji: PickedEmoji): boolean {
  if (BLOCKED_EMOJI.has(emojiCode(emoji.u))) return true;
  return (emoji.n ?? []).some((name) => /middle[_ ]finger/i.test(String(name)));
}
