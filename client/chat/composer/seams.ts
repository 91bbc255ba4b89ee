// Where later features plug into the composer: staged attachments, the
// payment request and the assistant's drafting tools. A chat page provides
// what it has; without them the composer sends text only.

import type { InjectionKey } from 'vue';
import type { ConversationRow } from '../types';

export interface ComposerAttachments {
  /** Files staged for the conversation. */
  stagedCount(chatId: string): number;
  /** Sends the staged files; the caption goes with the first only. */
  sendStaged(chatId: string, caption: string): void;
  /** Files pasted into the box; true when they were taken. */
  stageFiles?(chatId: string, files: File[]): boolean;
  /** "Retry" on a bubble whose file was not sent; false when the file is no longer kept. */
  retryUpload?(chatId: string, messageId: string): boolean;
  /** "Discard" on such a bubble: the kept file is let go. */
  discardUpload?(messageId: string): void;
}

export interface ComposerSeams {
  attachments?: ComposerAttachments;
  /** "/pay" or "/payment": the payment request dialog. */
  openPaymentRequest?(row: ConversationRow): void;
  /** "Schedule Meeting" in the menu: the meeting booking dialog. */
  openScheduleMeeting?(row: ConversationRow): void;
  /** A reply changed the row's preview and time: the list re-sorts. */
  onRowActivity?(row: ConversationRow): void;
}

export const composerSeamsKey: InjectionKey<ComposerSeams> = Symbol('composer-seams');
