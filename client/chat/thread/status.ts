// Delivery states of outbound messages and the marks that show them.

import type { MessageRecord, MessageStatus } from '../types';
import { isTempId, messageId, text } from './model';

/** The state a bubble shows: failed, else the platform's, else "sending" for an unconfirmed temporary bubble, else "sent". */
export function getMessageStatus(m: MessageRecord): MessageStatus | string {
  if (m._error) return 'failed';
  const st = text(m.st) || text(m.status);
  if (st) return st;
  return isTempId(messageId(m)) && !m._sent ? 'sending' : 'sent';
}

export interface StatusMark {
  icon: string;
  tooltip: string;
  /** Colour class of the mark. */
  tone: 'read' | 'plain' | 'muted' | 'error';
}

/** The mark of a state; an unknown state shows nothing. The tooltip of a failure is its error text. */
export function statusMark(status: string, err?: string): StatusMark | null {
  switch (status) {
    case 'read':
      return { icon: 'done_all', tooltip: 'Read', tone: 'read' };
    case 'delivered':
      return { icon: 'done_all', tooltip: 'Delivered', tone: 'plain' };
    case 'sent':
      return { icon: 'done', tooltip: 'Sent', tone: 'plain' };
    case 'sending':
      return { icon: 'schedule', tooltip: 'Sending...', tone: 'muted' };
    case 'failed':
      return { icon: 'error_outline', tooltip: err || 'Failed to deliver', tone: 'error' };
    default:
      return null;
  }
}

const STATUS_CHANNELS = new Set([
  'w', 'wc', 'web', 'webchat', 'wa', 'whatsapp', 'f', 'fb', 'facebook', 'ig', 'ins', 'instagram',
  'tg', 'tgb', 'telegram', 'telegram_business', 'tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms', 'mms', 'sig', 'signal',
]);

/** Channels that report delivery states. */
export const isChannelStatusSupported = (channel: unknown): boolean => STATUS_CHANNELS.has(text(channel));
