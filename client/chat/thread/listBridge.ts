// How the conversation list reaches the thread store: hovering a row
// prefetches into it, the list's realtime handling hands it new messages
// (streamed chunks included) and the thread events, and the outbox's sent
// replies move their bubbles. The list takes this in place of its own
// message cache, so that one store holds every conversation's messages.

import type { MessageRecord } from '../types';
import type { ThreadStore } from './threadStore';

export interface ThreadPrefetch {
  /** Conversation id → its messages by id (the thread store's map). */
  threads: ThreadStore['threads'];
  prefetch(chatId: string): Promise<void>;
  /** A socket message (body already decoded); true when it was a streamed chunk and nothing else is to be done. */
  addMessage(chatId: string, message: MessageRecord): boolean;
}

export function threadPrefetch(store: ThreadStore): ThreadPrefetch {
  return {
    threads: store.threads,
    prefetch: (chatId) => store.prefetch(chatId),
    addMessage: (chatId, message) => store.receiveMessage(chatId, message, { decoded: true }),
  };
}
