// Files sent in the internal chat: each staged file shows a bubble at once,
// is uploaded, and then goes out as a media message. No scanning, no
// compression and no voice-note mark here: teammates get the file as it is.

import { w } from '../../core/i18n';
import { newTempId } from '../thread/model';
import { readUploadResponse, uploadFailureText, uploadFile } from '../attachments/upload';
import type { StagedFile } from '../attachments/useStagedAttachments';
import type { MessageRecord } from '../types';
import type { InternalChat } from './useInternalChat';

/** The row preview of a sent file: the caption, else "📷 Photo" for pictures, else "📎 " + name. */
export function filePreview(caption: string, file: Pick<StagedFile, 'isImage' | 'name'>): string {
  if (caption) return caption;
  return file.isImage ? '📷 Photo' : '📎 ' + file.name;
}

/** The text of the sent bubble: the caption, else the upload's text, else "Shared file: " + name (nothing for pictures). */
export function fileBubbleText(caption: string, uploadText: string, file: Pick<StagedFile, 'isImage' | 'name'>): string {
  return caption || uploadText || (file.isImage ? '' : 'Shared file: ' + file.name);
}

export async function sendStagedFiles(chat: InternalChat, conv: string, files: StagedFile[], caption: string): Promise<void> {
  await Promise.all(files.map((f, n) => sendOne(chat, conv, f, n === 0 ? caption : '')));
}

async function sendOne(chat: InternalChat, conv: string, file: StagedFile, caption: string): Promise<void> {
  const id = newTempId();
  const me = chat.userId.value;
  const bubble: MessageRecord = {
    id,
    c: conv,
    s: me,
    f: me,
    oc: 'it',
    d: Math.floor(Date.now() / 1000),
    st: 'sending',
    b: file.isImage ? caption : caption || 'Shared file: ' + file.name,
    _progress: 0,
  };
  if (file.isImage && file.previewUrl) bubble.th = file.previewUrl;
  chat.putMessage(conv, bubble);
  const shown = chat.messages[conv]?.[id] ?? bubble;
  const answer = await uploadFile({ file: file.file, fileName: file.name, fileType: file.type, conversationId: conv, tempId: id }, (share) => {
    shown._progress = share;
  });
  const outcome = readUploadResponse(answer);
  if (!outcome.ok) {
    Object.assign(shown, { st: 'failed', b: uploadFailureText(file.name, outcome.reason, w), _progress: undefined });
    return;
  }
  Object.assign(shown, { me: outcome.me, h: outcome.h ?? 0, b: fileBubbleText(caption, outcome.text, file), _progress: undefined });
  chat.sendMediaMessage(conv, shown, filePreview(caption, file));
}
