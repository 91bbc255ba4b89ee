// How the chat page hosts the composer: the new-conversation dialog's state
// (opened by the "Create Chat" button and the list's contact hand-off), the
// dialog's result acted on against the conversation list, the seams the
// composer reads, and the thread's card buttons and quick-reply chips handed
// to the composer to answer.

import { onScopeDispose, provide, reactive, watch, type Ref } from 'vue';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { orgName, userId as recordUserId } from '../../core/stores/gvars';
import { OutboxService, NOT_STORED_TEXT, useOutbox, type OutboxItem } from '../store';
import { chatDrafts } from '../store/drafts';
import { useBundleHandover } from '../store/bundleHandover';
import { useThreadStore } from '../thread/threadStore';
import { newTempId } from '../thread/model';
import type { QuickReply, RichButton } from '../thread/richContent';
import { threadReplyActionsKey } from '../thread/replyActions';
import type { ConversationRow, MessageRecord } from '../types';
import type { NewChatRequest, useConversationList } from '../list/useConversationList';
import { rowId } from '../list/rows';
import { showComposerNotice } from './composerEnv';
import type { NewChatResult } from './newChat';
import { startConversation, type NewChatList, type NewConversationEnv } from './newConversation';
import { composerSeamsKey, type ComposerSeams } from './seams';

type ConversationList = ReturnType<typeof useConversationList>;

/** What the page needs of the mounted composer. */
export interface ComposerHandle {
  sendTo(row: ConversationRow, text: string): void;
  /** An assistant message the closed socket dropped, sent again under its temporary id. */
  retryAssistant(row: ConversationRow, tempId: string, text: string): boolean;
  /** A template card's button in a received message: answered as a postback. */
  onMetaTemplateAction(button: RichButton): Promise<void>;
  /** A quick-reply chip in a received message: answered with its title and payload. */
  onMetaQuickReplyClick(chip: QuickReply): Promise<void>;
  /** The text in the box now. */
  currentText(): string;
  /** Adds text after what is in the box, on a new line. */
  appendText(text: string): void;
  /** Puts text into the box when the box is empty. */
  fillText(text: string): void;
  /** An assistant reply: replaces the text, or is added below it. */
  onInsertAiReply(reply: string, replace?: boolean): void;
  /** The Meta message tag sent with each reply ('' for none). */
  setMetaTag(tag: string): void;
}

export function useNewChatDialog() {
  const dialog = reactive({ open: false, contactId: '', channel: 'tw', prefill: undefined as NewChatRequest['prefill'] });
  function openNewChat(request: NewChatRequest = {}): void {
    Object.assign(dialog, { open: true, contactId: request.contactId ?? '', channel: request.channel || 'tw', prefill: request.prefill });
  }
  return { dialog, openNewChat };
}

/** The list as the new-conversation flow changes it. */
export function newChatListOf(list: ConversationList): NewChatList {
  const { loader } = list;
  return {
    rows: () => loader.rows.value,
    has: (id) => !!loader.byId(id),
    add(row) {
      loader.rows.value = [row, ...loader.rows.value];
      loader.touch();
    },
    remove(id) {
      loader.rows.value = loader.rows.value.filter((r) => rowId(r) !== id);
      if (list.selectedId.value === id) list.clearSelection();
      loader.touch();
    },
    rename(oldId, newId, channel) {
      chatDrafts.moveDraft(oldId, newId);
      const row = loader.byId(oldId);
      if (row) Object.assign(row, { id: newId }, channel ? { c: channel } : {});
      loader.touch();
    },
    select: (id) => list.selectChat(id),
  };
}

export function useChatPageComposer(list: ConversationList, composer: Ref<ComposerHandle | null>, seams: ComposerSeams = {}) {
  provide(composerSeamsKey, { onRowActivity: () => list.loader.touch(), ...seams });
  const thread = useThreadStore();
  const outbox = useOutbox();

  /** "Retry" on a reply that was not sent. */
  async function retry(conversation: ConversationRow, message: MessageRecord): Promise<void> {
    const chatId = rowId(conversation);
    const id = String(message.id ?? '');
    if (message._retry === 'socket') {
      composer.value?.retryAssistant(conversation, id, String(message.b ?? ''));
      return;
    }
    if (message._retry === 'upload') {
      seams.attachments?.retryUpload?.(chatId, id);
      return;
    }
    thread.patchMessage(chatId, id, { st: 'sending', deliveryStatus: 'queued', _error: false, err: '', _errorMsg: '', _retry: undefined });
    // Gone from the device meanwhile (another window discarded it): nothing can send it any more.
    if (!(await outbox.retryMessage(id))) thread.markFailed(chatId, id, w(NOT_STORED_TEXT));
  }

  /** "Discard": the reply leaves the device and the thread. */
  async function discard(conversation: ConversationRow, message: MessageRecord): Promise<void> {
    const id = String(message.id ?? '');
    if (message._retry === 'outbox') await outbox.discardMessage(id);
    if (message._retry === 'upload') seams.attachments?.discardUpload?.(id);
    thread.removeMessage(rowId(conversation), id);
  }

  // The thread and the composer show the same selected conversation.
  provide(threadReplyActionsKey, {
    templateAction: (_message, button) => void composer.value?.onMetaTemplateAction(button),
    quickReply: (_message, reply) => void composer.value?.onMetaQuickReplyClick(reply),
    retry: (conversation, message) => void retry(conversation, message),
    discard: (conversation, message) => void discard(conversation, message),
  });
  const global = useGlobalStore();
  const newChatList = newChatListOf(list);

  // Replies still kept on the device (waiting, or refused by the platform) are shown in
  // their conversation once its thread is there, also after a reload: a refused reply
  // keeps its Retry and Discard instead of waiting unseen.
  const bubbleOf = (item: OutboxItem): MessageRecord => {
    const failed = item.status === 'failed';
    return {
      id: item.tempId,
      b: item.body,
      d: Math.floor(item.queuedAt / 1000),
      s: recordUserId(global.gvars) ?? '',
      st: failed ? 'failed' : 'sending',
      deliveryStatus: failed ? 'failed' : 'queued',
      ...(failed ? { _error: true, err: item.error ?? '', _errorMsg: item.error ?? '', _retry: 'outbox' as const } : {}),
    };
  };
  watch(
    () => [list.selectedId.value, !!thread.messagesOf(list.selectedId.value)] as const,
    async ([chatId, loaded]) => {
      if (!chatId || !loaded) return;
      for (const item of await outbox.itemsOf(chatId)) {
        if (list.selectedId.value !== chatId || thread.messagesOf(chatId)?.[item.tempId]) continue;
        thread.addOptimistic(chatId, bubbleOf(item));
      }
    },
    { immediate: true },
  );

  // A conversation started while the platform could not be reached gets the
  // platform's id once its first reply is sent: the row, its thread, the
  // selection and the address follow (or the row goes when the platform
  // answered with a conversation already listed).
  outbox.onConversationRenamed((oldId, newId, channel) => {
    if (!newChatList.has(oldId)) return;
    const wasSelected = list.selectedId.value === oldId;
    if (newChatList.has(newId)) newChatList.remove(oldId);
    else newChatList.rename(oldId, newId, channel || undefined);
    thread.renameConversation(oldId, newId);
    if (wasSelected) void newChatList.select(newId);
  });

  const env: NewConversationEnv = {
    list: newChatList,
    thread,
    outbox: OutboxService,
    fetch: (...args) => globalThis.fetch(...args),
    notify: showComposerNotice,
    t: w,
    sendReply: (row, text) => composer.value?.sendTo(row, text),
    rowContext: () => ({
      channels: global.channels,
      orgName: orgName(global.gvars) ?? '',
      firstInbox: Object.entries(global.groups).find(([, g]) => (g as { t?: unknown })?.t === 'i')?.[0] ?? '',
      now: Math.floor(Date.now() / 1000),
    }),
    userId: () => recordUserId(global.gvars) ?? '',
    newTempId,
  };

  // Leaving the embedded bundle takes the drafts and the text being written
  // along; arriving in the live client puts them back.
  const stopHandover = useBundleHandover({
    view: {
      drafts: chatDrafts,
      selectedId: () => list.selectedId.value,
      select: (id) => void list.selectChat(id),
      composerText: () => composer.value?.currentText() ?? null,
      fillComposer(text) {
        if (!composer.value) return false;
        composer.value.fillText(text);
        return true;
      },
    },
    outbox: OutboxService,
  });
  onScopeDispose(stopHandover);

  const onNewChatSubmit = (result: NewChatResult) => startConversation(env, result);
  return { onNewChatSubmit };
}
