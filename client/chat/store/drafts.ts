// Unsent composer text, one per conversation, for the page's life. It is kept
// apart from the list's rows because rows do not last: a reload replaces them
// with the platform's fresh objects, and grouped e-mail rows and search rows
// are rebuilt on every recompute of the visible list. The composer writes the
// text of the open conversation here as it is typed, so this map always holds
// every draft, the one being written included.

import { shallowReactive } from 'vue';

export interface Drafts {
  /** The kept text of a conversation ('' when none). */
  readDraft(chatId: string): string;
  /** Keeps the text for the conversation; an empty text removes it. */
  writeDraft(chatId: string, text: string): void;
  /** Moves a draft to another id (a new conversation got its real id). */
  moveDraft(fromId: string, toId: string): void;
  /** Every kept draft by conversation id. */
  allDrafts(): Record<string, string>;
  clearDrafts(): void;
}

export function createDrafts(): Drafts {
  const texts = shallowReactive(new Map<string, string>());
  return {
    readDraft: (chatId) => texts.get(chatId) ?? '',
    writeDraft(chatId, text) {
      if (!chatId) return;
      if (text) texts.set(chatId, text);
      else texts.delete(chatId);
    },
    moveDraft(fromId, toId) {
      const text = texts.get(fromId);
      if (text === undefined || !toId || fromId === toId) return;
      texts.delete(fromId);
      if (!texts.has(toId)) texts.set(toId, text);
    },
    allDrafts: () => Object.fromEntries(texts),
    clearDrafts: () => texts.clear(),
  };
}

/** The page-wide drafts of the chat workspace. */
export const chatDrafts: Drafts = createDrafts();
