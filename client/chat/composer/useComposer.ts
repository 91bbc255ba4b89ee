// The composer's state and operations for one chat page: the text of the
// selected conversation (kept as that conversation's draft while another one
// is open),
// keys, sending, the "/" picker, emojis, the compliance and long-link banners
// and the suggestions other features put into the box. Everything outside
// (stores, notices, dialogs, the DOM box) comes in through `ComposerEnv`.

import { computed, reactive, ref, watch, type Ref } from 'vue';
import type { ConversationRow } from '../types';
import { chatDrafts, type Drafts } from '../store/drafts';
import { rowId, text as str } from '../list/rows';
import { autoFixCompliance, checkCompliance } from './compliance';
import { isBlockedEmoji, type PickedEmoji } from './emoji';
import { composerKeyAction, type KeyLike } from './keys';
import { appendLink, findLongLink, hostOf, replaceLink } from './links';
import type { ExtrasReply } from './metaActions';
import type { ShortLink } from './platform';
import type { ComposerSeams } from './seams';
import type { Notice, ReplySender } from './sender';
import { insertSnippet, slashTrigger, type Snippet } from './snippets';
import { insertAtSelection, isExpanded, normaliseOutgoing } from './text';
import type { TypingNotifier } from './typing';

export const PICKER_CLOSE_DELAY_MS = 200;

/** The text box as the composer needs it. */
export interface ComposerBox {
  caret(): { start: number; end: number };
  /** Focuses the box with the caret at `at` (the end when missing), after the view updated. */
  focusAt(at?: number): void;
}

export interface PickerControls {
  selectNext(): void;
  selectPrev(): void;
  selectCurrent(): void;
}

export interface ComposerEnv {
  sender: ReplySender;
  typing: TypingNotifier;
  notify(n: Notice): void;
  t(text: string): string;
  /** Asks whether to send while a colleague writes; resolves true for "Send Anyway". */
  confirmTeammateReplying(name: string): Promise<boolean>;
  /** The first colleague typing in the conversation ('' when none). */
  colleagueTyping(chatId: string): string;
  snippets: {
    resolveSnippetTokens(text: string, contact: ConversationRow): string;
    recordSnippetUsage(id: Snippet['id']): void;
  };
  shorten(url: string, row: ConversationRow | undefined): Promise<ShortLink | null>;
  seams: ComposerSeams;
  setTimeout(fn: () => void, ms: number): unknown;
  /** Where each conversation's unsent text is kept (the page-wide drafts when missing). */
  drafts?: Drafts;
}

export function useComposer(row: Ref<ConversationRow | undefined>, box: ComposerBox, picker: Ref<PickerControls | null>, env: ComposerEnv) {
  const newMsg = ref('');
  const focused = ref(false);
  const expanded = computed(() => isExpanded(newMsg.value, focused.value));
  const slash = reactive({ open: false, query: '', slashAt: -1 });
  const metaTag = ref('');
  /** While a reply is being stored, Enter does not send it a second time. */
  const storing = ref(false);

  const chatId = computed(() => (row.value ? rowId(row.value) : ''));
  const staged = computed(() => (chatId.value ? env.seams.attachments?.stagedCount(chatId.value) ?? 0 : 0));
  const canSend = computed(() => newMsg.value.trim() !== '' || staged.value > 0);

  // ---- banners -----------------------------------------------------------------------
  const compliance = computed(() => checkCompliance(newMsg.value));
  const complianceDismissed = ref(false);
  watch(() => compliance.value.isClean, (clean) => clean && (complianceDismissed.value = false), { flush: 'sync' });
  const showCompliance = computed(() => !compliance.value.isClean && !complianceDismissed.value);

  const longLink = computed(() => findLongLink(newMsg.value));
  const dismissedLink = ref('');
  const showLongLink = computed(() => longLink.value !== '' && longLink.value !== dismissedLink.value);

  // ---- the text belongs to the selected conversation ------------------------------------
  // Kept by conversation id outside the rows, as it is typed: the list may
  // replace or rebuild the row objects at any time, and whatever reads the
  // drafts (another conversation opened, a page hand-over) sees the text now.
  const drafts = env.drafts ?? chatDrafts;
  newMsg.value = drafts.readDraft(chatId.value);
  watch(
    chatId,
    (next, before) => {
      if (next === before) return;
      env.typing.stop();
      closeSlashPicker();
      newMsg.value = drafts.readDraft(next);
      metaTag.value = '';
    },
    { flush: 'sync' },
  );
  watch(
    newMsg,
    (value) => {
      if (chatId.value) drafts.writeDraft(chatId.value, value);
    },
    { flush: 'sync' },
  );
  // A draft put in from elsewhere for the open conversation (text handed over
  // from another page) shows in the box.
  watch(
    () => drafts.readDraft(chatId.value),
    (text) => {
      if (chatId.value && text !== newMsg.value) newMsg.value = text;
    },
  );

  const typingTarget = () => (row.value ? { id: chatId.value, channel: str(row.value.c) } : null);

  function closeSlashPicker(): void {
    Object.assign(slash, { open: false, query: '', slashAt: -1 });
  }

  /** Every input event: typing notices and the "/" picker. */
  function handleComposerInput(): void {
    env.typing.input(typingTarget(), newMsg.value);
    const trigger = slashTrigger(newMsg.value.slice(0, box.caret().start));
    if (trigger) Object.assign(slash, { open: true, ...trigger });
    else closeSlashPicker();
  }

  function handleComposerFocus(): void {
    focused.value = true;
  }

  function handleComposerBlur(): void {
    focused.value = false;
    env.typing.stop();
    // Late enough for a click in the picker to land first.
    env.setTimeout(closeSlashPicker, PICKER_CLOSE_DELAY_MS);
  }

  /** Pasted files go to the attachments when a chat page offers them. */
  function handleComposerPaste(e: ClipboardEvent): void {
    const files = [...(e.clipboardData?.files ?? [])];
    if (files.length && chatId.value && env.seams.attachments?.stageFiles?.(chatId.value, files)) e.preventDefault();
  }

  function handleComposerKeyDown(e: KeyLike & { preventDefault(): void }): void {
    const action = composerKeyAction(e, slash.open, newMsg.value);
    if (!action) return;
    e.preventDefault();
    if (action === 'next') picker.value?.selectNext();
    else if (action === 'prev') picker.value?.selectPrev();
    else if (action === 'choose') picker.value?.selectCurrent();
    else if (action === 'close') closeSlashPicker();
    else if (action === 'payment') {
      newMsg.value = '';
      if (row.value) env.seams.openPaymentRequest?.(row.value);
    } else void triggerSend();
  }

  // ---- sending -------------------------------------------------------------------------

  /** Sends the box (or the staged files), or a reply with extras (social actions). */
  async function send(extras?: ExtrasReply): Promise<void> {
    const conv = row.value;
    if (!conv) return;
    if (!extras && staged.value > 0) {
      const caption = newMsg.value.trim();
      newMsg.value = '';
      env.typing.stop();
      env.seams.attachments?.sendStaged(chatId.value, caption);
      return;
    }
    const raw = extras ? extras.text : newMsg.value;
    const outgoing = normaliseOutgoing(raw);
    if (!outgoing && !extras) return;
    env.typing.stop();
    closeSlashPicker();
    const handle = env.sender.send({ row: conv, text: outgoing, metaTag: metaTag.value || undefined, extras: extras?.extras });
    if (extras) return;
    // The box empties once the reply is kept on the device, so a reload cannot take it.
    storing.value = true;
    await handle.stored;
    storing.value = false;
    if (newMsg.value === raw) newMsg.value = '';
    // A reply that was sent does not come back as the conversation's draft.
    const convId = rowId(conv);
    if (drafts.readDraft(convId) === raw) drafts.writeDraft(convId, '');
    const outcome = await handle.delivered;
    // Neither sent nor kept anywhere: the text goes back into an empty box.
    if (outcome.kind === 'not-stored' && row.value === conv && newMsg.value === '') newMsg.value = outgoing;
  }

  async function triggerSend(): Promise<void> {
    if (!canSend.value || storing.value || !row.value) return;
    const colleague = env.colleagueTyping(chatId.value);
    if (colleague && !(await env.confirmTeammateReplying(colleague))) return;
    await send();
  }

  /** "Send Anyway" in the teammate dialog. */
  const proceedSendAnyway = () => send();

  // ---- snippets, emojis, suggestions ------------------------------------------------------

  function onSelectSnippet(snippet: Snippet): void {
    if (!row.value) return;
    env.snippets.recordSnippetUsage(snippet.id);
    const content = env.snippets.resolveSnippetTokens(snippet.content, row.value);
    const caret = box.caret().start;
    const at = slash.slashAt >= 0 ? slash.slashAt : caret;
    const next = insertSnippet(newMsg.value, at, Math.max(at, caret), content);
    newMsg.value = next.text;
    closeSlashPicker();
    box.focusAt(next.caret);
  }

  function onSelectEmoji(emoji: PickedEmoji): void {
    if (!emoji.i || isBlockedEmoji(emoji)) return;
    const { start, end } = box.caret();
    const next = insertAtSelection(newMsg.value, start, end, emoji.i);
    newMsg.value = next.text;
    box.focusAt(next.caret);
  }

  function handleApplySmartReply(suggestion: string): void {
    newMsg.value = suggestion;
    box.focusAt();
  }

  function onInsertAiReply(reply: string, replace = false): void {
    newMsg.value = replace || !newMsg.value.trim() ? reply : `${newMsg.value}\n\n${reply}`;
    box.focusAt();
  }

  // ---- banners' actions -----------------------------------------------------------------

  function handleAutoFixCompliance(): void {
    newMsg.value = autoFixCompliance(newMsg.value);
    env.notify({ message: env.t('Message sanitized for carrier compliance.'), type: 'positive', timeout: 1500 });
  }

  async function shortenInFlightUrl(): Promise<void> {
    const link = longLink.value;
    if (!link) return;
    const short = await env.shorten(link, row.value);
    if (!short) return;
    newMsg.value = replaceLink(newMsg.value, link, short.shortUrl);
    env.notify({
      message: `${env.t('Link shortened to')} ${hostOf(short.shortUrl)}! ${env.t('Saved')} ${short.savedChars} ${env.t('chars.')}`,
      type: 'positive',
      timeout: 2500,
    });
  }

  /** The "Shorten & Track Link" dialog's result; true when the link was inserted. */
  async function insertShortlinkFromDialog(url: string): Promise<boolean> {
    const short = await env.shorten(url.trim(), row.value);
    if (!short) return false;
    newMsg.value = appendLink(newMsg.value, short.shortUrl);
    env.notify({ message: `${env.t('Shortlink inserted! Saved')} ${short.savedChars} ${env.t('characters.')}`, type: 'positive', timeout: 2500 });
    return true;
  }

  return {
    newMsg,
    focused,
    expanded,
    slash,
    metaTag,
    staged,
    canSend,
    compliance,
    complianceDismissed,
    showCompliance,
    longLink,
    dismissedLink,
    showLongLink,
    closeSlashPicker,
    handleComposerInput,
    handleComposerFocus,
    handleComposerBlur,
    handleComposerPaste,
    handleComposerKeyDown,
    send,
    triggerSend,
    proceedSendAnyway,
    onSelectSnippet,
    onSelectEmoji,
    handleApplySmartReply,
    onInsertAiReply,
    handleAutoFixCompliance,
    shortenInFlightUrl,
    insertShortlinkFromDialog,
  };
}

export type ComposerState = ReturnType<typeof useComposer>;
