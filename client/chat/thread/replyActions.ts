// What the reader presses in a received message for the composer to answer:
// a button of a template card that is not a link, and a quick-reply chip. The
// chat page provides where they go; a thread shown without a composer (a
// preview, a benchmark) has nothing to answer with and ignores them.

import type { InjectionKey } from 'vue';
import type { ConversationRow, MessageRecord } from '../types';
import type { QuickReply, RichButton } from './richContent';

export interface ThreadReplyActions {
  templateAction(message: MessageRecord, button: RichButton): void;
  quickReply(message: MessageRecord, reply: QuickReply): void;
  /** A reply of the user's that was not sent ("Not sent" on its bubble): send it again. */
  retry?(conversation: ConversationRow, message: MessageRecord): void;
  /** …or give it up: it leaves the thread and the device. */
  discard?(conversation: ConversationRow, message: MessageRecord): void;
}

export const threadReplyActionsKey: InjectionKey<ThreadReplyActions> = Symbol('thread-reply-actions');
