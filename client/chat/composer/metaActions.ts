// The social-media quick actions and the rich-content clicks of received
// cards: each becomes a reply with a fixed text and extras.

import type { SendExtras } from './sendRequest';

export interface ExtrasReply {
  text: string;
  extras: SendExtras;
}

export interface ProductCardForm {
  title: string;
  subtitle: string;
  price: string;
  currency: string;
  image_url: string;
  buy_url: string;
}

export interface QuickReplyButton {
  title: string;
  payload: string;
}

export interface NotificationRequestForm {
  title: string;
  frequency: string;
  image_url: string;
}

export const productCardReply = (p: ProductCardForm): ExtrasReply => ({ text: `[Product Card] ${p.title}`, extras: { meta_product: { ...p } } });

export const quickRepliesReply = (message: string, buttons: readonly QuickReplyButton[]): ExtrasReply => ({
  text: message || 'Please choose an option:',
  extras: { meta_quick_replies: buttons.map((b) => ({ ...b })) },
});

export const notificationRequestReply = (n: NotificationRequestForm): ExtrasReply => ({
  text: `[Notification Request] ${n.title} (${n.frequency})`,
  extras: { meta_type: 'notification_messages_request', meta_data: { ...n } },
});

/** A template button in a received card. */
export const postbackReply = (button: { title?: unknown; payload?: unknown }): ExtrasReply => ({
  text: `[Action] ${String(button.title ?? '')}`,
  extras: { meta_type: 'postback', meta_data: { payload: button.payload ?? '' } },
});

/** A quick-reply chip in a received message. */
export const quickReplyClickReply = (chip: { title?: unknown; payload?: unknown }): ExtrasReply => ({
  text: String(chip.title ?? ''),
  extras: { meta_type: 'quick_reply_click', meta_data: { payload: chip.payload ?? '' } },
});

/** What the quick-actions panel sends, by tab. */
export type MetaAction =
  | { type: 'product'; data: ProductCardForm }
  | { type: 'quick_replies'; data: { text: string; buttons: QuickReplyButton[] } }
  | { type: 'notification'; data: NotificationRequestForm };

export function replyForMetaAction(action: MetaAction): ExtrasReply {
  if (action.type === 'product') return productCardReply(action.data);
  if (action.type === 'quick_replies') return quickRepliesReply(action.data.text, action.data.buttons);
  return notificationRequestReply(action.data);
}

/** Field errors of a quick action form ('' when it can be sent). */
export function metaActionError(action: MetaAction): string {
  if (action.type === 'product') return action.data.title.trim() && action.data.buy_url.trim() ? '' : 'Title and Buy URL are required';
  if (action.type === 'quick_replies') return action.data.text.trim() ? '' : 'Message text is required';
  return action.data.title.trim() ? '' : 'Topic title is required';
}
