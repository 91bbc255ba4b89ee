// What the composer component takes from the application: the stores, the
// outbox, notices and dialogs, built once per mounted composer.

import { Dialog, Notify, Screen } from 'quasar';
import { computed, onBeforeUnmount, onMounted, ref } from 'vue';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { userId as recordUserId } from '../../core/stores/gvars';
import { isChannelTypingSupported } from '../../core/socket';
import { OutboxService, useOutbox } from '../store';
import { useThreadStore } from '../thread/threadStore';
import { newTempId } from '../thread/model';
import type { ConversationRow } from '../types';
import { postbackReply, quickReplyClickReply } from './metaActions';
import { createShortLink, postTyping } from './platform';
import type { ComposerSeams } from './seams';
import { createReplySender, type Notice } from './sender';
import { useSnippetStore } from './snippetStore';
import { createTypingNotifier } from './typing';
import type { ComposerEnv, ComposerState } from './useComposer';

/** A notice at the top of the window; `close` adds a close button (a text: a labelled one). */
export function showComposerNotice(n: Notice): void {
  const actions = n.close ? [typeof n.close === 'string' ? { label: n.close, color: 'white' } : { icon: 'close', color: 'white', round: true }] : [];
  Notify.create({ message: n.message, caption: n.caption, type: n.type, timeout: n.timeout, position: 'top', actions });
}

function confirmTeammateReplying(name: string): Promise<boolean> {
  return new Promise((resolve) => {
    Dialog.create({
      title: w('Teammate Replying'),
      message: `${name} ${w('is currently composing a reply to this customer.')}\n\n${w('Sending now may result in simultaneous conflicting replies. Would you like to send anyway?')}`,
      cancel: { label: w('Cancel'), flat: true, noCaps: true },
      ok: { label: w('Send Anyway'), color: 'primary', noCaps: true },
      persistent: true,
      style: 'white-space: pre-line',
    })
      .onOk(() => resolve(true))
      .onCancel(() => resolve(false))
      .onDismiss(() => resolve(false));
  });
}

export function useComposerEnv(seams: ComposerSeams) {
  const global = useGlobalStore();
  const thread = useThreadStore();
  const snippets = useSnippetStore();
  const fetchFn: typeof fetch = (...args) => globalThis.fetch(...args);

  const sender = createReplySender({
    fetch: fetchFn,
    outbox: OutboxService,
    thread,
    notify: showComposerNotice,
    t: w,
    browserOnline: () => navigator.onLine !== false,
    userId: () => recordUserId(global.gvars) ?? '',
    sendWS: (frame) => global.sendWS(frame),
    now: () => Math.floor(Date.now() / 1000),
    newTempId,
    touchRow(row: ConversationRow, text: string, now: number) {
      row.b = text;
      row.d = now;
      seams.onRowActivity?.(row);
    },
  });

  // Replies the outbox sent later: their bubbles move to the real id; those the
  // platform refused say so and offer Retry and Discard.
  const outboxEvents = useOutbox();
  outboxEvents.onMessageSent((tempId, realId, chatId) => {
    if (thread.confirmSent(chatId, tempId, realId)) return;
    // The socket's copy already moved the bubble to its real id: it no longer waits.
    const moved = thread.messagesOf(chatId)?.[realId];
    if (moved && (moved.deliveryStatus === 'queued' || moved.deliveryStatus === 'failed')) {
      thread.patchMessage(chatId, realId, { deliveryStatus: 'sent', _sent: true, _retry: undefined });
    }
  });
  outboxEvents.onMessageFailed((tempId, chatId, error) => {
    if (thread.markFailed(chatId, tempId, error)) thread.patchMessage(chatId, tempId, { deliveryStatus: 'failed', _retry: 'outbox' });
  });

  const typing = createTypingNotifier({
    broadcastColleagueTyping: (conv, on) => global.broadcastColleagueTyping(conv, on),
    broadcastTyping: (conv, channel, on) => global.broadcastTyping(conv, channel, on),
    isChannelTypingSupported: (channel) => isChannelTypingSupported(channel),
    postTyping: (conv, channel, on) => postTyping(conv, channel, on, fetchFn),
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  });
  onBeforeUnmount(() => typing.stop());

  const env: ComposerEnv & {
    onMetaTemplateAction(c: ComposerState): (button: { title?: unknown; payload?: unknown }) => Promise<void>;
    onMetaQuickReplyClick(c: ComposerState): (chip: { title?: unknown; payload?: unknown }) => Promise<void>;
  } = {
    sender,
    typing,
    notify: showComposerNotice,
    t: w,
    confirmTeammateReplying,
    colleagueTyping(chatId) {
      const status = global.getCollisionStatus(chatId);
      return status.isTyping ? status.primaryTyperName || w('A colleague') : '';
    },
    snippets: {
      resolveSnippetTokens: (text, contact) => snippets.resolveSnippetTokens(text, contact),
      recordSnippetUsage: (id) => snippets.recordSnippetUsage(id),
    },
    shorten: (url, row) => createShortLink(url, row, fetchFn),
    seams,
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    // A button of a received template card, and a quick-reply chip, are answered at once.
    onMetaTemplateAction: (c) => (button) => c.send(postbackReply(button)),
    onMetaQuickReplyClick: (c) => (chip) => c.send(quickReplyClickReply(chip)),
  };
  return env;
}

/**
 * Height of the chat page in pixels: the browser's visible viewport when it is
 * known (an on-screen keyboard shrinks it, so the composer stays above the
 * keyboard), else the height the layout offers, else the window's, less the
 * layout's header and footer.
 */
export function chatPageHeight(offset: number, sizes: { viewport?: number | null; layout?: number; inner: number }): number {
  return Math.max(0, (sizes.viewport || sizes.layout || sizes.inner) - offset);
}

/** The chat page's `style-fn`, following the visible viewport as it is resized. */
export function useChatPageHeight() {
  const height = ref<number | null>(null);
  const viewport = typeof window === 'undefined' ? null : window.visualViewport;
  const measure = () => (height.value = viewport ? viewport.height : null);
  onMounted(() => {
    viewport?.addEventListener('resize', measure);
    measure();
  });
  onBeforeUnmount(() => viewport?.removeEventListener('resize', measure));
  return (offset: number, layoutHeight?: number) => ({
    height: `${chatPageHeight(offset, { viewport: height.value, layout: layoutHeight, inner: window.innerHeight })}px`,
  });
}

/**
 * Bottom padding of the composer: 8 px while an on-screen keyboard is open on
 * a narrow screen, otherwise the larger of 14 px and the device's bottom inset.
 * The window is scrolled back to the top when the keyboard moves the page.
 */
export function useKeyboardPadding() {
  const keyboardOpen = ref(false);
  const viewport = typeof window === 'undefined' ? null : window.visualViewport;
  const measure = () => {
    keyboardOpen.value = !!viewport && window.innerHeight - viewport.height > 100;
    if (window.scrollY > 0) window.scrollTo(0, 0);
  };
  onMounted(() => {
    viewport?.addEventListener('resize', measure);
    viewport?.addEventListener('scroll', measure);
    measure();
  });
  onBeforeUnmount(() => {
    viewport?.removeEventListener('resize', measure);
    viewport?.removeEventListener('scroll', measure);
  });
  return computed(() => (keyboardOpen.value && Screen.lt.sm ? '8px' : 'max(14px, var(--safe-area-inset-bottom, 0px))'));
}
