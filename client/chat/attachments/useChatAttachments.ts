// The chat page's attachments: files staged per conversation, the send path
// of each file, and what the composer, the thread's drop zone and the
// bubbles' Retry reach through the page. Provided once by the page.

import { inject, onScopeDispose, provide, type ComputedRef, type InjectionKey, type Ref } from 'vue';
import { Dialog, Notify } from 'quasar';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { userId as recordUserId } from '../../core/stores/gvars';
import { useThreadStore } from '../thread/threadStore';
import { newTempId } from '../thread/model';
import { rowId } from '../list/rows';
import type { ConversationRow } from '../types';
import type { ComposerAttachments } from '../composer/seams';
import { useStagedAttachments } from './useStagedAttachments';
import { scanFile, type ScanResult } from './securityScanner';
import { useMediaCompression } from './compressImage';
import { uploadFile } from './upload';
import { transcribeRecording } from './transcribe';
import { createAttachmentPath } from './attachmentPath';

export const STAGING_NOTICE_MS = 2500;

function notifyNegative(message: string, timeout = STAGING_NOTICE_MS): void {
  Notify.create({ type: 'negative', message, timeout, position: 'top' });
}

/** The blocked-file dialog. */
function showBlocked(result: ScanResult): void {
  Dialog.create({
    title: w('⚠️ Security Alert: Attachment Blocked'),
    message: `${w('The file')} "${result.fileName}" ${w('was blocked by the security scanner:')}\n\n${w(result.details)}`,
    ok: { label: w('Understood'), color: 'negative', noCaps: true },
    persistent: true,
    style: 'white-space: pre-line',
  });
}

function readDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsDataURL(file);
  });
}

export function createChatAttachments(selectedRow: ComputedRef<ConversationRow | undefined> | Ref<ConversationRow | undefined>, onRowActivity: (row: ConversationRow) => void) {
  const global = useGlobalStore();
  const thread = useThreadStore();
  const staged = useStagedAttachments({ notify: (m) => notifyNegative(m), t: w });
  const media = useMediaCompression(w);
  const path = createAttachmentPath({
    thread,
    scan: (file) => scanFile(file),
    showBlocked,
    compress: (file) => media.compressImage(file),
    upload: (req, onProgress) => uploadFile(req, onProgress),
    transcribe: (file, name) => transcribeRecording(file, name),
    fetch: (...args) => globalThis.fetch(...args),
    readDataUrl,
    createObjectURL: (b) => URL.createObjectURL(b),
    revokeObjectURL: (u) => URL.revokeObjectURL(u),
    newTempId,
    now: () => Math.floor(Date.now() / 1000),
    userId: () => recordUserId(global.gvars) ?? '',
    t: w,
    touchRow(row, text, now) {
      row.b = text;
      row.d = now;
      onRowActivity(row);
    },
    log: console,
  });
  onScopeDispose(() => path.dispose());

  const currentChatId = () => (selectedRow.value ? rowId(selectedRow.value) : '');

  /** Stages files for the selected conversation; false when none is selected or none was taken. */
  function stageForSelected(files: File[]): boolean {
    const chatId = currentChatId();
    if (!chatId || !files.length) return false;
    staged.stageFiles(chatId, files);
    return true;
  }

  /** Sends the staged files, each on its own way; the caption goes with the first only. */
  function sendStaged(chatId: string, caption: string): void {
    const row = selectedRow.value;
    if (!row || rowId(row) !== chatId) return;
    const files = staged.takeStagedFiles(chatId);
    for (const [i, file] of files.entries()) void path.sendFile(row, file, i === 0 ? caption : '');
  }

  /** A recorded voice note goes the same way as a file; the path takes over its preview address. */
  function sendVoiceNote(file: File, previewUrl: string): void {
    const row = selectedRow.value;
    if (!row) {
      URL.revokeObjectURL(previewUrl);
      return;
    }
    void path.sendFile(row, file, '', { isVoiceNote: true, previewUrl });
  }

  const seam: ComposerAttachments = {
    stagedCount: (chatId) => staged.getStagedFiles(chatId).length,
    sendStaged,
    stageFiles: (chatId, files) => chatId === currentChatId() && stageForSelected(files),
    retryUpload: (chatId, id) => path.retry(chatId, id),
    discardUpload: (id) => path.discard(id),
  };

  const api = {
    staged,
    currentChatId,
    stageForSelected,
    sendVoiceNote,
    isCompressing: media.isCompressing,
    compressionStatus: media.compressionStatus,
    seam,
  };
  return api;
}

export type ChatAttachments = ReturnType<typeof createChatAttachments>;

export const chatAttachmentsKey: InjectionKey<ChatAttachments> = Symbol('chat-attachments');

/** The page's attachments, provided to the composer and the drop zone. */
export function provideChatAttachments(...args: Parameters<typeof createChatAttachments>): ChatAttachments {
  const api = createChatAttachments(...args);
  provide(chatAttachmentsKey, api);
  return api;
}

export const useChatAttachments = (): ChatAttachments | null => inject(chatAttachmentsKey, null);
