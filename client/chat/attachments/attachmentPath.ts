// The way of one file from the composer to the conversation: the scanner,
// a bubble at once with a local preview, transcription of audio beside the
// rest, compression of photos, the upload with its progress on the bubble,
// then the send request carrying the uploaded media. Every result lands in
// the bubble found by its id, whichever comes first.
//
// A failed upload keeps the file (a voice note exists nowhere else): its
// bubble says why and offers Retry, which runs the whole way again.

import type { ConversationRow, MessageRecord } from '../types';
import type { ThreadStore } from '../thread/threadStore';
import { PENDING_MEDIA } from '../thread/media';
import { rowId, text } from '../list/rows';
import { readAnswer } from '../../core/api';
import { buildSendForm, readSendAnswer, SEND_EXTERNAL_URL, SEND_HEADERS } from '../composer/sendRequest';
import type { ScanResult } from './securityScanner';
import type { CompressionResult } from './compressImage';
import { readUploadResponse, uploadFailureText, type UploadRequest, type UploadResponse } from './upload';
import type { TranscriptAnswer } from './transcribe';

/** Images smaller than this are sent as they are when they are GIFs or known only by name. */
export const COMPRESS_ABOVE_BYTES = 204_800;
const IMAGE_NAME = /\.(?:jpe?g|png|gif|tiff?|svg|webp)$/i;
const AUDIO_NAME = /\.(?:mp3|wav|ogg|m4a|aac|opus|webm|mp4)$/i;

export type FileKind = 'image' | 'audio' | 'file';

/** How a file travels: a photo, an audio file (voice notes always), or any other file; null for a file with neither type nor name. */
export function fileKindOf(file: { name: string; type: string }, isVoiceNote = false): FileKind | null {
  if (!file.type && !file.name) return null;
  if (isVoiceNote) return 'audio';
  if (file.type ? file.type.startsWith('image/') : IMAGE_NAME.test(file.name)) return 'image';
  if (file.type.startsWith('audio/') || AUDIO_NAME.test(file.name)) return 'audio';
  return 'file';
}

/** Whether an image is recompressed: above 200 KB always, below only when typed and not a GIF. */
export function shouldCompress(file: { size: number; type: string }): boolean {
  if (file.size > COMPRESS_ABOVE_BYTES) return true;
  return !!file.type && file.type !== 'image/gif';
}

/** The conversation list's preview after a file was sent. */
export function previewTextOf(caption: string, uploadText: string, fileName: string): string {
  return caption || uploadText || fileName || '[Attachment]';
}

export interface AttachmentPathEnv {
  thread: Pick<ThreadStore, 'addOptimistic' | 'patchMessage' | 'confirmSent' | 'removeMessage' | 'messagesOf'>;
  scan(file: File): Promise<ScanResult>;
  /** The blocked-file dialog. */
  showBlocked(result: ScanResult): void;
  compress(file: File): Promise<CompressionResult>;
  upload(req: UploadRequest, onProgress: (share: number) => void): Promise<UploadResponse>;
  transcribe(file: Blob, fileName: string): Promise<TranscriptAnswer>;
  fetch: typeof fetch;
  readDataUrl(file: Blob): Promise<string>;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  newTempId(): string;
  /** Unix seconds. */
  now(): number;
  userId(): string;
  t(text: string): string;
  touchRow(row: ConversationRow, text: string, now: number): void;
  log: Pick<Console, 'warn'>;
}

export interface SendFileOptions {
  isVoiceNote?: boolean;
  /** The recorder's preview address of a voice note; the path takes it over and releases it. */
  previewUrl?: string;
}

interface Kept {
  row: ConversationRow;
  file: File;
  caption: string;
  opts: SendFileOptions;
}

export function createAttachmentPath(env: AttachmentPathEnv) {
  /** Failed uploads by their bubble's id, to be tried again. */
  const failed = new Map<string, Kept>();
  /** Object URLs the path made, by bubble id; released once the bubble has the uploaded media. */
  const madeUrls = new Map<string, string[]>();

  function own(id: string, url: string): string {
    madeUrls.set(id, [...(madeUrls.get(id) ?? []), url]);
    return url;
  }
  function release(id: string): void {
    for (const url of madeUrls.get(id) ?? []) env.revokeObjectURL(url);
    madeUrls.delete(id);
  }

  /** Sends one file through the whole way; resolves when it is sent, failed or blocked. */
  async function sendFile(row: ConversationRow, file: File, caption: string, opts: SendFileOptions = {}): Promise<void> {
    const chatId = rowId(row);
    const kind = fileKindOf(file, opts.isVoiceNote);
    if (!kind) return;

    try {
      const scan = await env.scan(file);
      if (!scan.isSafe) {
        env.showBlocked(scan);
        return;
      }
    } catch (err) {
      env.log.warn('[Attachments] scanner failed, sending anyway:', err);
    }

    let id = env.newTempId();
    const bubble: MessageRecord = { id, d: env.now(), s: env.userId() || 's', th: '', b: caption, st: 'sending', _progress: 0 };
    if (kind === 'image') bubble.me = PENDING_MEDIA;
    else if (kind === 'audio') {
      Object.assign(bubble, { meta_type: 'audio_note', tr_status: 'transcribing', me: own(id, opts.previewUrl || env.createObjectURL(file)) });
    } else bubble.b = caption || `${env.t('Shared file:')} ${file.name}`;
    env.thread.addOptimistic(chatId, bubble);
    const patch = (fields: Partial<MessageRecord>) => env.thread.patchMessage(chatId, id, fields);

    if (kind === 'image') {
      void env.readDataUrl(file).then(
        (url) => patch({ th: url }),
        () => patch({ b: `*${env.t('Error')}*: ${env.t("Can't read image")} ${file.name}` }),
      );
    }
    if (kind === 'audio') void transcribeInto(chatId, () => id, file);

    let toSend: File = file;
    if (kind === 'image' && shouldCompress(file)) {
      try {
        const result = await env.compress(file);
        toSend = result.file;
        if (result.file !== file) patch({ th: own(id, result.previewUrl) });
        else env.revokeObjectURL(result.previewUrl);
      } catch (err) {
        env.log.warn('[Attachments] compression failed, uploading the original:', err);
      }
    }

    const response = await env.upload(
      { file: toSend, fileName: toSend.name || file.name, fileType: toSend.type, conversationId: chatId, tempId: id, isVoiceNote: opts.isVoiceNote },
      (share) => patch({ _progress: share }),
    );
    const outcome = readUploadResponse(response);
    if (!outcome.ok) {
      env.thread.removeMessage(chatId, id);
      release(id);
      failed.set(id, { row, file, caption, opts });
      env.thread.addOptimistic(chatId, {
        id,
        d: env.now(),
        s: env.userId() || 's',
        b: uploadFailureText(file.name, outcome.reason, env.t),
        st: 'failed',
        _error: true,
        _retry: 'upload',
      });
      return;
    }

    patch({ me: outcome.me, meta_type: outcome.metaType || undefined, h: outcome.h, b: caption || outcome.text, _progress: undefined });
    release(id);
    if (text(row.c) === 'ai' || chatId === 'ai') return;

    const form = buildSendForm({ tempId: id, text: caption || outcome.text, row, extras: { me: outcome.me, h: outcome.h, meta_type: outcome.metaType || undefined } });
    if (opts.isVoiceNote) form.set('is_voice_note', '1');
    const now = env.now();
    env.touchRow(row, previewTextOf(caption, outcome.text, file.name), now);
    try {
      const res = await env.fetch(SEND_EXTERNAL_URL, { method: 'POST', headers: SEND_HEADERS, body: form.toString() });
      const answer = readSendAnswer(await readAnswer(res));
      if (answer.ok && answer.realId) {
        env.thread.confirmSent(chatId, id, answer.realId);
        id = answer.realId;
      } else if (answer.ok) env.thread.confirmSent(chatId, id);
      else failSend(chatId, id, answer.error, { row, file, caption, opts });
    } catch {
      failSend(chatId, id, env.t('Failed to send message'), { row, file, caption, opts });
    }
  }

  // The file is on the platform but the message did not go out: the bubble says so and keeps Retry.
  function failSend(chatId: string, id: string, error: string, kept: Kept): void {
    failed.set(id, kept);
    env.thread.patchMessage(chatId, id, { st: 'failed', _error: true, err: error, _errorMsg: error, _retry: 'upload' });
  }

  async function transcribeInto(chatId: string, currentId: () => string, file: File): Promise<void> {
    let answer: TranscriptAnswer;
    try {
      answer = await env.transcribe(file, file.name || 'voice-note.webm');
    } catch {
      return; // The platform may still deliver the transcript on the socket.
    }
    if (!answer.ok || !answer.transcript) return;
    const map = env.thread.messagesOf(chatId) ?? {};
    let key = map[currentId()] ? currentId() : '';
    if (!key) {
      const userId = env.userId() || 's';
      key = Object.keys(map).find((k) => map[k].tr_status === 'transcribing' && text(map[k].s) === userId) ?? '';
    }
    if (key) env.thread.patchMessage(chatId, key, { tr: answer.transcript.trim(), tr_status: 'done', tr_lang: answer.lang || undefined });
  }

  /** "Retry" on a failed upload: the failure bubble goes and the file takes the whole way again. */
  function retry(chatId: string, id: string): boolean {
    const kept = failed.get(id);
    if (!kept) return false;
    failed.delete(id);
    env.thread.removeMessage(chatId, id);
    void sendFile(kept.row, kept.file, kept.caption, kept.opts);
    return true;
  }

  /** "Discard" on a failed upload: the kept file is let go. */
  function discard(id: string): void {
    failed.delete(id);
  }

  const hasFailed = (id: string) => failed.has(id);

  /** Leaving the page: previews the path still holds are released. */
  function dispose(): void {
    for (const id of [...madeUrls.keys()]) release(id);
  }

  return { sendFile, retry, discard, hasFailed, dispose };
}

export type AttachmentPath = ReturnType<typeof createAttachmentPath>;
