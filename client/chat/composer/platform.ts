// The composer's smaller platform requests: typing notices and short links.
// Failures are logged only: neither may get in the agent's way.

import { readAnswer } from '../../core/api';
import type { ConversationRow } from '../types';
import { rowId, text } from '../list/rows';

export const TYPING_URL = '/proc/typing';
export const SHORTLINK_URL = '/proc/shortlink?a=create';

const FORM_HEADERS = { 'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8', Accept: 'application/json' };

export function postTyping(conv: string, channel: string, typing: boolean, fetchFn: typeof fetch = globalThis.fetch): void {
  const body = new URLSearchParams({ c: conv, channel, typing: typing ? '1' : '0' }).toString();
  void fetchFn(TYPING_URL, { method: 'POST', headers: FORM_HEADERS, body }).catch(() => undefined);
}

export interface ShortLink {
  shortUrl: string;
  savedChars: number;
}

/** Shortens a link for a conversation (its id as `contactId`, its channel code as `chatId`); null on any failure. */
export async function createShortLink(url: string, row: ConversationRow | undefined, fetchFn: typeof fetch = globalThis.fetch): Promise<ShortLink | null> {
  try {
    const body = new URLSearchParams({ url, contactId: row ? rowId(row) : '', chatId: text(row?.c) }).toString();
    const answer = await readAnswer(await fetchFn(SHORTLINK_URL, { method: 'POST', headers: FORM_HEADERS, body }));
    const shortUrl = text(answer?.short_url);
    if (answer?.ok !== true || !shortUrl) {
      console.warn('[Shortlink] refused:', answer);
      return null;
    }
    return { shortUrl, savedChars: Number(answer.saved_chars) || 0 };
  } catch (err) {
    console.warn('[Shortlink] failed:', err);
    return null;
  }
}
