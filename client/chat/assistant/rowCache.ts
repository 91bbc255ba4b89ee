// How the smart-reply bar hands the suggestions it cached on a row to the
// conversation list, which writes that row to the device.

import type { InjectionKey } from 'vue';
import type { Suggestion } from './smartReplies';

export type SuggestionCacheSink = (chatId: string, suggestions: Suggestion[], lastMessageDate: number) => void;

export const suggestionCacheKey: InjectionKey<SuggestionCacheSink> = Symbol('smart-reply-row-cache');
