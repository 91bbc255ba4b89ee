// Applies realtime frames to the conversation list: presence, typing, read
// receipts, reloads, avatars and new messages with their notices.

import { ref } from 'vue';
import type { ConversationRow, MessageRecord } from '../types';
import { applyMessage, interpretFrame, noticeStyle, noticeTexts, type Frame, type FrameAction } from './realtime';
import { percentDecode, rowId, text } from './rows';
import type { ConversationList } from './useConversationList';

export interface MessageNotice {
  chatId: string;
  name: string;
  text: string;
  style: 'assistant' | 'teammate' | 'customer';
}

export interface RealtimeEnv {
  userId(): string;
  orgId(): string;
  hasFocus(): boolean;
  setTyping?(chatId: string, userId: string, name: string, typing: boolean): void;
  clearTyping?(chatId: string, userId?: string): void;
  triggerNewUnreadMessage?(count: number): void;
  /** Forgets which avatar images loaded, so new pictures are tried. */
  resetAvatarChecks?(): void;
  /** In-app notice while the window has focus. */
  showNotice?(notice: MessageNotice): void;
  /** System notification while the window has no focus. */
  showSystemNotification?(notice: MessageNotice): void;
  /** Thread events (delivery states, transcripts, replacements) for the thread view. */
  threadEvent?(frame: Frame): void;
  translate?(text: string): string;
  /** Runs the notice after the row is drawn (a later task by default). */
  later?(fn: () => void): void;
}

const EMPTY_PREVIEWS = new Set(['', 'Audio Note', 'audio_note']);

export function createListRealtime(list: ConversationList, env: RealtimeEnv) {
  /** Teammate presence: user id → "online", "push_reachable", "offline", … */
  const presence = ref<Record<string, string>>({});
  /** Contacts announced as created (the contact panel's cache). */
  const contacts = new Map<string, Record<string, unknown>>();

  const findRow = (id: string) => list.loader.byId(id);

  function mergePresence(update: Record<string, unknown>): void {
    const next = { ...presence.value };
    for (const [uid, word] of Object.entries(update)) if (typeof word === 'string') next[uid] = word;
    presence.value = next;
  }

  function apply(action: FrameAction): void {
    switch (action.kind) {
      case 'presence':
        mergePresence(action.presence);
        return;
      case 'typing':
        env.setTyping?.(action.chatId, action.userId, action.name, action.typing);
        return;
      case 'thread': {
        env.threadEvent?.(action.frame);
        const row = action.transcript ? findRow(text(action.frame.c)) : undefined;
        if (row && EMPTY_PREVIEWS.has(text(row.b).trim())) {
          row.b = action.transcript;
          list.loader.touch();
        }
        return;
      }
      case 'read': {
        const changed: ConversationRow[] = [];
        for (const id of action.ids) {
          const row = findRow(id);
          if (row && row.ur) {
            row.ur = 0;
            changed.push(row);
          }
        }
        if (changed.length) list.loader.touchRows(changed);
        return;
      }
      case 'contact': {
        const id = text(action.contact.id) || text(action.contact.i);
        contacts.set(id, action.contact);
        return;
      }
      case 'reload':
        void reload(action.primaryId, action.secondaryId);
        return;
      case 'avatar': {
        env.resetAvatarChecks?.();
        for (const row of list.rows.value) {
          if ((action.id && rowId(row) === action.id) || (action.x && row.x === action.x)) {
            if (action.x) row.x = action.x;
            row.p = action.p;
            row.av = true;
          }
        }
        list.loader.touch();
        return;
      }
      case 'head': {
        const row = findRow(action.id);
        if (!row) return;
        Object.assign(row, action.fields);
        list.loader.touch();
        return;
      }
      case 'message':
        onMessage(action.message, action.chatId, action.counted);
        return;
      default:
        // ignored frames and internal-chat messages (the internal chat page handles those)
        return;
    }
  }

  async function reload(primaryId: string, secondaryId: string): Promise<void> {
    for (const id of [primaryId, secondaryId]) if (id) contacts.delete(id);
    await list.loader.replaceWithFirstPage();
    const shown = list.selectedRow.value;
    if (shown && secondaryId && shown.x === secondaryId) {
      shown.x = primaryId;
      list.loader.touch();
    }
  }

  function onMessage(message: Frame, chatId: string, counted: boolean): void {
    const record = { ...message, b: typeof message.b === 'string' ? percentDecode(message.b) : message.b } as MessageRecord;
    if (list.prefetch.addMessage(chatId, record)) return; // a streamed chunk of a message already shown
    const sender = text(message.s) || text(message.f);
    if (sender) env.clearTyping?.(chatId, sender);
    // A known row changes in place (the visible list moves just that row); an
    // unknown conversation gets a new row at the top of a new list.
    const known = findRow(chatId);
    const rows = known ? [known] : list.rows.value.slice();
    const { row, created } = applyMessage(rows, record as Frame, counted);
    if (created) {
      list.rows.value = rows;
      list.loader.touch();
      void list.loader.mergeFirstPage();
    } else list.loader.touchRows([row]);
    // Sound, badge and notice wait for the next task, so the row is drawn first.
    const later = env.later ?? ((fn: () => void) => void setTimeout(fn, 0));
    later(() => notice(row, record as Frame, chatId, counted));
  }

  function notice(row: ConversationRow, message: Frame, chatId: string, counted: boolean): void {
    if (counted) env.triggerNewUnreadMessage?.(list.unreadCount.value);
    const texts = noticeTexts(row, message, env.translate);
    const shown = { chatId, ...texts, style: noticeStyle(message) };
    if (!env.hasFocus()) {
      if (counted) env.showSystemNotification?.(shown);
    } else if (chatId !== list.selectedId.value) {
      env.showNotice?.(shown);
    }
  }

  /** Handles one frame from the socket store. */
  function handleFrame(frame: unknown): void {
    const actions = interpretFrame(frame, {
      userId: env.userId(),
      orgId: env.orgId(),
      shownId: list.selectedId.value,
      hasFocus: env.hasFocus(),
      findRow,
    });
    for (const action of actions) apply(action);
  }

  return { presence, contacts, mergePresence, handleFrame };
}

export type ListRealtime = ReturnType<typeof createListRealtime>;
