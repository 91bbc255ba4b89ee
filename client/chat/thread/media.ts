// What kind of media a message carries, and how its file is named.

import type { MessageRecord } from '../types';
import { safeLink } from '../../core/api/safeLink';
import { text } from './model';

/** The upload placeholder a bubble carries while its file is still being sent. */
export const PENDING_MEDIA = 'javascript:void(0)';

export type MediaKind = 'audio' | 'video' | 'document' | 'image';

const withQuery = (exts: string) => new RegExp(`\\.(?:${exts})(?:\\?.*)?$`, 'i');
const AUDIO_EXT = withQuery('mp3|wav|ogg|m4a|aac|opus|webm|amr|flac');
const MP4 = withQuery('mp4');
const VIDEO_EXT = withQuery('mp4|webm|mov|m4v|ogv|3gp');
const DOC_EXT = withQuery('pdf|doc|docx|xls|xlsx|ppt|pptx|csv|txt|zip|tar|gz|rar');
// Carrier voice recordings arrive as "/MM<hex>-<n>.mp4".
const CARRIER_VOICE = /\/MM[0-9a-f]+-\d+\.mp4(?:\?.*)?$/i;

/**
 * The media address: `me` unless the upload is pending, else the thumbnail or
 * preview `th`. Only addresses a player, a download link and a new window may
 * follow (web addresses, and the client's own blob and raster image
 * previews); any other `me` counts as absent, as the pending placeholder does.
 */
export function getMediaUrl(m: MessageRecord | null | undefined): string {
  return safeLink(m?.me, { media: true }) || safeLink(m?.th, { media: true });
}

/** A voice-note transcript as text (a map under `tr` holds translations of a text message instead). */
export const transcriptOf = (m: MessageRecord): string => (typeof m.tr === 'string' ? m.tr : '');

/** True for addresses that name an audio file, or a voice recording in an mp4 container. */
export function isAudioUrl(url: string): boolean {
  if (AUDIO_EXT.test(url)) return true;
  return MP4.test(url) && (/voice|audio/i.test(url) || CARRIER_VOICE.test(url));
}

export const isVideoUrl = (url: string): boolean => VIDEO_EXT.test(url);

export function isAudioMedia(m: MessageRecord): boolean {
  if (m.meta_type === 'audio_note' || m.meta_type === 'audio') return true;
  if (m.meta_type === 'video') return false;
  const url = getMediaUrl(m);
  if (!url) return false;
  return !!transcriptOf(m) || m.tr_status === 'transcribing' || isAudioUrl(url);
}

export function isVideoMedia(m: MessageRecord): boolean {
  return m.meta_type === 'video' || isVideoUrl(getMediaUrl(m));
}

export const isDocMedia = (m: MessageRecord): boolean => DOC_EXT.test(getMediaUrl(m));

export const isImageMedia = (m: MessageRecord): boolean => !!getMediaUrl(m);

/** The player or card a message's media gets: the first kind whose rule holds. */
export function mediaKind(m: MessageRecord): MediaKind | '' {
  if (isAudioMedia(m)) return 'audio';
  if (!getMediaUrl(m) && m.meta_type !== 'video') return '';
  if (isVideoMedia(m)) return 'video';
  if (isDocMedia(m)) return 'document';
  return isImageMedia(m) ? 'image' : '';
}

/** The last path segment without query or fragment. */
export function getFileName(url: string): string {
  const path = url.split(/[?#]/)[0];
  const last = path.slice(path.lastIndexOf('/') + 1);
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

/** The file's extension, lower case ('' for none). */
export function getFileExtension(url: string): string {
  const name = getFileName(url);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}
