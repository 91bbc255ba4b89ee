// "Summarize Topic (AI)": the last 25 messages of the open topic through the
// assistant gateway.

import { callLocalAi } from '../assistant/useLocalAi';
import type { MessageRecord } from '../types';

export const DIGEST_MESSAGES = 25;

const text = (v: unknown) => (typeof v === 'string' ? v : '');

/** The context sent: own messages as "assistant", others as "user"; transcripts are folded in by the gateway. */
export function digestContext(messages: readonly MessageRecord[], userId: string): Record<string, unknown>[] {
  return messages.slice(-DIGEST_MESSAGES).map((m) => {
    const out: Record<string, unknown> = { role: text(m.s) === userId ? 'assistant' : 'user', sender: text(m.s), body: text(m.b) };
    const tr = typeof m.tr === 'string' ? m.tr : text(m.transcript);
    if (tr) out.tr = tr;
    return out;
  });
}

export async function summarizeTopic(messages: readonly MessageRecord[], channelName: string, userId: string, t: (s: string) => string): Promise<string> {
  const answer = (await callLocalAi('internal_channel_digest', { chatContext: digestContext(messages, userId), channel_name: channelName })) as Record<string, unknown> | null;
  return text(answer?.digest) || text(answer?.summary) || text(answer?.text) || t('No summary generated.');
}
