// The text of a message: what the thread shows (with the cut of long
// messages) and the effective text the assistant features and hand-off
// briefs read.

import type { MessageRecord } from '../types';
import { percentDecode } from '../list/rows';
import { getMediaUrl, isAudioUrl, isVideoUrl, mediaKind, transcriptOf } from './media';
import { text } from './model';

export const CUT_AT = 200;
/** A cut falls back to the last blank only when that blank lies after this many characters. */
export const CUT_WORD_MIN = 140;
const LONG_AFTER = 250;
/** Messages carrying a voice-agent link are cut later (the link is long). */
const LONG_AFTER_WITH_AGENT_LINK = 600;
const AGENT_LINK = '/channels?va_chan=';

/** Is the text long enough to be cut? */
export function isLongText(body: string): boolean {
  return body.length > (body.includes(AGENT_LINK) ? LONG_AFTER_WITH_AGENT_LINK : LONG_AFTER);
}

/**
 * The first 200 characters of a long text, further back to its last blank
 * when that blank lies after character 140, followed by "..."; a text that is
 * not long is returned as it is.
 */
export function cutLongText(body: string): string {
  if (!isLongText(body)) return body;
  // Cut by code points so an emoji or other astral character is never split in half.
  let cut = Array.from(body).slice(0, CUT_AT).join('');
  let blank = -1;
  for (let i = cut.length - 1; i >= 0; i--) {
    if (/\s/.test(cut[i])) {
      blank = i;
      break;
    }
  }
  if (blank > CUT_WORD_MIN) cut = cut.slice(0, blank);
  return cut.trimEnd() + '...';
}

/**
 * The Markdown a text bubble renders: the shown translation when there is one,
 * else the body; cut when long and not expanded.
 */
export function getMsgDisplayMarkdown(m: MessageRecord, expanded: boolean, translation?: string): string {
  const shown = translation || text(m.b);
  return expanded ? shown : cutLongText(shown);
}

const PLACEHOLDER_BODIES = new Set(['', 'Audio Note', 'audio_note']);

/** A body that only stands for the voice note itself, so a transcript replaces it. */
function isPlaceholderBody(body: string): boolean {
  const trimmed = body.trim();
  return PLACEHOLDER_BODIES.has(trimmed) || trimmed.startsWith('Shared file:') || isAudioUrl(trimmed) || isVideoUrl(trimmed);
}

const MEDIA_PLACEHOLDER = { audio: '[Audio Note]', video: '[Video]', document: '[Document]', image: '[Attachment]' } as const;

/**
 * The text a message stands for: its decoded body, with the transcript of a
 * voice note as "[Audio Transcript]: …" (replacing a placeholder body,
 * appended otherwise unless the body already holds it), and a placeholder
 * for media without any text. `remembered` is the translation of the
 * transcript kept for the reader.
 */
export function getMsgEffectiveText(m: MessageRecord, remembered = ''): string {
  const body = percentDecode(text(m.b) || text(m.body) || text(m.text) || text(m.content));
  const transcript = transcriptOf(m) || text(m.transcript) || text(m.tr_en) || remembered;
  if (transcript) {
    let part = `[Audio Transcript]: ${transcript}`;
    if (remembered && remembered !== transcript) part += ` (Translation: ${remembered})`;
    if (isPlaceholderBody(body)) return part;
    if (body.includes(transcript)) return body;
    return `${body}\n${part}`;
  }
  if (body) return body;
  if (m.tr_status === 'transcribing') return '[Audio Note: Transcribing...]';
  const kind = mediaKind(m);
  if (kind) return MEDIA_PLACEHOLDER[kind];
  return getMediaUrl(m) ? '[Attachment]' : '';
}
