// The customer's language in the open conversation: the row's `lang` when
// the platform knows it, else the newest inbound text detected on the device
// and then by the assistant service, whose answer is kept on the row. The
// banner state says which language to offer translation for.

import { computed, inject, onScopeDispose, provide, ref, shallowReactive, watch, type InjectionKey, type Ref } from 'vue';
import { Notify } from 'quasar';
import type { ConversationRow, MessageRecord } from '../types';
import { baseLang } from '../../core/i18n/state';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { activeOrgId } from '../store';
import { rowId } from '../list/rows';
import { isMsgOutbound, isTempId, messageId, text } from '../thread/model';
import { useThreadStore } from '../thread/threadStore';
import { detectLanguageLocally, LANGUAGE_MODEL, translateShortText } from './language';
import { languageName, userLanguage } from './languages';
import { createMessageTranslator } from './translator';
import { useLocalAi } from './useLocalAi';

export interface LanguageBannerState {
  chatId: string;
  /** Base code of the customer's language. */
  lang: string;
  /** The customer's newest text. */
  text: string;
}

export interface LanguageDetectionDeps {
  userLang(): string;
  /** The conversation shown now ('' for none). */
  selectedId(): string;
  orgId(): string;
  /** The service's language code for a text ('' when it gives none). */
  detect(text: string, chatId: string, messageId: string): Promise<string>;
  /** Keeps a detected language on the row (and saves the row). */
  storeRowLang(row: ConversationRow, lang: string): void;
}

/** The newest inbound message that has text, or null. */
export function newestInboundText(messages: readonly MessageRecord[], orgId = ''): { id: string; text: string } | null {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    const id = messageId(m);
    if (isTempId(id) || isMsgOutbound(m, orgId)) continue;
    const body = text(m.b).trim();
    if (body) return { id, text: body };
  }
  return null;
}

export function createLanguageDetection(deps: LanguageDetectionDeps) {
  const banner = ref<LanguageBannerState | null>(null);
  /** Conversation and message pairs the service was already asked about. */
  const asked = new Set<string>();

  const bannerFor = (chatId: string, lang: string, said: string): LanguageBannerState | null =>
    lang && lang !== baseLang(deps.userLang()) ? { chatId, lang, text: said } : null;

  /** Decides the banner for the shown conversation and its messages. */
  function evaluate(row: ConversationRow, messages: readonly MessageRecord[]): void {
    const chatId = rowId(row);
    const newest = newestInboundText(messages, deps.orgId());
    const known = baseLang(row.lang);
    if (known) {
      banner.value = bannerFor(chatId, known, newest?.text ?? text(row.b));
      return;
    }
    if (!newest) {
      banner.value = null;
      return;
    }
    banner.value = bannerFor(chatId, detectLanguageLocally(newest.text)?.lang ?? '', newest.text);
    const key = `${chatId}\n${newest.id}`;
    if (asked.has(key)) return;
    asked.add(key);
    deps.detect(newest.text, chatId, newest.id).then(
      (answer) => {
        const lang = baseLang(answer);
        if (!lang) return;
        deps.storeRowLang(row, lang);
        // A late answer for a conversation that is no longer shown leaves the banner alone.
        if (deps.selectedId() !== chatId) return;
        banner.value = bannerFor(chatId, lang, newest.text);
      },
      () => undefined,
    );
  }

  function clear(): void {
    banner.value = null;
  }

  return { banner, evaluate, clear };
}

export type ConversationLanguage = ReturnType<typeof createConversationLanguage>;
export const conversationLanguageKey: InjectionKey<ConversationLanguage> = Symbol('conversation-language');

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * The chat page's language features: detection for the shown conversation,
 * the banner's state and actions, and the translator the thread uses for
 * its messages and transcripts.
 */
function createConversationLanguage(selectedRow: Ref<ConversationRow | undefined>, tick: Ref<number>, onRowChanged: (row: ConversationRow) => void) {
  const ai = useLocalAi();
  const thread = useThreadStore();
  const global = useGlobalStore();
  const call = (action: string, options: Record<string, unknown>) => ai.callLocalAi(action, options);
  const userLang = () => userLanguage(global.gvars as Record<string, unknown>);
  const selectedId = () => rowId(selectedRow.value);

  const detection = createLanguageDetection({
    userLang,
    selectedId,
    orgId: () => activeOrgId(global.gvars),
    async detect(said, chatId, id) {
      const answer = await call('chat_detect_language', { model: LANGUAGE_MODEL, prompt: said, chat_id: chatId, message_id: id, silent: true });
      return isObject(answer) ? text(answer.lang) : '';
    },
    storeRowLang(row, lang) {
      row.lang = lang;
      onRowChanged(row);
    },
  });

  watch(
    [selectedId, tick, () => (selectedId() ? thread.sortedMessages(selectedId()) : null), userLang],
    () => {
      const row = selectedRow.value;
      // The user's own assistant conversation has no customer.
      if (!row || row.c === 'ai') detection.clear();
      else detection.evaluate(row, thread.sortedMessages(rowId(row)));
    },
    { immediate: true },
  );

  thread.setTranslator(
    createMessageTranslator({
      call,
      provider: () => text(global.gvars?.translation_provider) || text(global.gvars?.TRANSLATION_PROVIDER) || 'quillmere_ai',
    }),
  );
  onScopeDispose(() => thread.setTranslator(null));

  /** Conversations whose banner was closed (for the page's life). */
  const closed = shallowReactive(new Set<string>());
  /** The customer's texts translated into English, by text. */
  const inboundTranslations = shallowReactive(new Map<string, string>());
  const translatingInbound = ref(false);
  const translatingDraft = ref(false);

  /** The shown conversation's language as its row names it; follows frames and detection (rows change in place). */
  const shownRowLang = computed(() => (void tick.value, baseLang(selectedRow.value?.lang)));

  const banner = computed(() => {
    const b = detection.banner.value;
    return b && b.chatId === selectedId() && !closed.has(b.chatId) ? b : null;
  });
  const shownText = computed(() => (banner.value ? inboundTranslations.get(banner.value.text) ?? banner.value.text : ''));

  async function translateInbound(): Promise<void> {
    const b = banner.value;
    if (!b || translatingInbound.value) return;
    translatingInbound.value = true;
    try {
      inboundTranslations.set(b.text, await translateShortText(b.text, b.lang, 'en', call, 'English'));
    } finally {
      translatingInbound.value = false;
    }
  }

  /** The draft from English into the customer's language (Spanish when unknown); null when there is nothing to translate. */
  async function translateDraft(draft: string): Promise<string | null> {
    if (!draft.trim()) {
      Notify.create({ type: 'warning', message: w('Please write a message in the composer to translate.'), position: 'top' });
      return null;
    }
    const target = banner.value?.lang || 'es';
    const name = languageName(target);
    translatingDraft.value = true;
    try {
      const out = await translateShortText(draft, 'en', target, call, name);
      Notify.create({ type: 'positive', message: w('Draft translated to ') + name + '!', position: 'top', timeout: 2000 });
      return out;
    } finally {
      translatingDraft.value = false;
    }
  }

  return {
    banner,
    shownText,
    /** The row's language of a conversation while it is the shown one ('' otherwise or when unknown). */
    languageOf: (chatId: string) => (chatId && chatId === selectedId() ? shownRowLang.value : ''),
    translatingInbound,
    translatingDraft,
    translateInbound,
    translateDraft,
    close: () => {
      if (banner.value) closed.add(banner.value.chatId);
    },
  };
}

/** Starts the language features for the page's shown conversation and offers them to the composer. */
export function provideConversationLanguage(selectedRow: Ref<ConversationRow | undefined>, tick: Ref<number>, onRowChanged: (row: ConversationRow) => void): ConversationLanguage {
  const api = createConversationLanguage(selectedRow, tick, onRowChanged);
  provide(conversationLanguageKey, api);
  return api;
}

export const useConversationLanguage = (): ConversationLanguage | null => inject(conversationLanguageKey, null);
