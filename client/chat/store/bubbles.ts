// How a thread bubble reflects what the outbox did with its reply.

import type { MessageRecord } from '../types';
import type { QueueResult } from './OutboxService';

/** Shown on a bubble whose reply could be neither sent nor kept for later. */
export const NOT_STORED_TEXT = 'Not sent: this reply could not be saved on this device. Send it again when you are back online.';

/**
 * The fields to set on the reply's bubble once the outbox has answered: a
 * queued reply waits as "sending"; one that could not be stored is marked
 * failed (the composer keeps its text), never shown as waiting.
 */
export function bubblePatchFor(result: QueueResult): Partial<MessageRecord> {
  if (result.queued) return { st: 'sending', deliveryStatus: 'queued' };
  return { st: 'failed', deliveryStatus: 'failed', _error: true, err: NOT_STORED_TEXT, _errorMsg: NOT_STORED_TEXT };
}

/**
 * Moves a sent reply's bubble from its temporary id to the platform's id in a
 * conversation's message map. When a socket frame already brought the message
 * under its real id, that record wins and the temporary bubble just goes.
 * Returns false when the bubble is not in the map.
 */
export function markBubbleSent(messages: Record<string, MessageRecord>, tempId: string, realId: string): boolean {
  const bubble = messages[tempId];
  if (!bubble) return false;
  if (tempId !== realId) delete messages[tempId];
  messages[realId] = messages[realId] && tempId !== realId
    ? messages[realId]
    : { ...bubble, id: realId, st: 'sent', deliveryStatus: 'sent' };
  return true;
}
