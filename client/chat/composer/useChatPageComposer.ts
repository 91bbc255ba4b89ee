// How the chat page hosts the composer: the new-conversation dialog's state
// (opened by the "Create Chat" button and the list's contact hand-off), the
// dialog's result acted on against the conversation list, the seams the
// composer reads, and the thread's card buttons and quick-reply chips handed
// to the composer to answer.

import { onScopeDispose, provide, reactive, type Ref } from 'vue';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { orgName, userId as recordUserId } from '../../core/stores/gvars';
import { OutboxService } from '../store';
import { useBundleHandover } from '../store/bundleHandover';
import { useThreadStore } from '../thread/threadStore';
import { newTempId } from '../thread/model';
import type { QuickReply, RichButton } from '../thread/richContent';
import { threadReplyActionsKey } from '../thread/replyActions';
import type { ConversationRow } from '../types';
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
  /** A template card's button in a received message: answered as a postback. */
  onMetaTemplateAction(button: RichButton): Promise<void>;
  /** A quick-reply chip in a received message: answered with its title and payload. */
  onMetaQuickReplyClick(chip: QuickReply): Promise<void>;
  /** The text in the box now. */
  currentText(): string;
  /** Puts text into the box when the box is empty. */
  fillText(text: string): void;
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
      const row = loader.byId(oldId);
      if (row) Object.assign(row, { id: newId }, channel ? { c: channel } : {});
      loader.touch();
    },
    select: (id) => list.selectChat(id),
  };
}

export function useChatPageComposer(list: ConversationList, composer: Ref<ComposerHandle | null>, seams: ComposerSeams = {}) {
  provide(composerSeamsKey, { onRowActivity: () => list.loader.touch(), ...seams });
  // The thread and the composer show the same selected conversation.
  provide(threadReplyActionsKey, {
    templateAction: (_message, button) => void composer.value?.onMetaTemplateAction(button),
    quickReply: (_message, reply) => void composer.value?.onMetaQuickReplyClick(reply),
  });
  const global = useGlobalStore();

  const env: NewConversationEnv = {
    list: newChatListOf(list),
    thread: useThreadStore(),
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
      rows: () => list.loader.rows.value,
      selectedId: () => list.selectedId.value,
      byId: (id) => (list.selectedId.value === id ? list.selectedRow.value : undefined) ?? list.loader.byId(id),
      select: (id) => void list.selectChat(id),
      composerText: () => composer.value?.currentText() ?? null,
      fillComposer(text) {
        if (!composer.value) return false;
        composer.value.fillText(text);
        return true;
      },
    },
    outbox: OutboxService,
    changes: () => [list.loader.rows.value, list.selectedId.value, list.selectedRow.value, composer.value],
  });
  onScopeDispose(stopHandover);

  const onNewChatSubmit = (result: NewChatResult) => startConversation(env, result);
  return { onNewChatSubmit };
}
