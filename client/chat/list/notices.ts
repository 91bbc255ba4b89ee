// Telling the agent about a new message: a notice inside the window while it
// has focus, a system notification while it has not.

import { Notify } from 'quasar';
import { w } from '../../core/i18n';
import type { MessageNotice } from './listRealtime';
import type { NoticeRequest } from './useConversationList';

const LOOK: Record<MessageNotice['style'], { icon: string; color: string }> = {
  assistant: { icon: 'assistant', color: 'amber-8' },
  // Teammates have no picture here: a generic person stands in.
  teammate: { icon: 'person', color: 'purple-6' },
  customer: { icon: 'chat_bubble', color: 'positive' },
};

/** A short message at the top of the window ("Conversation marked as unread"). */
export function showNotice(notice: NoticeRequest): void {
  Notify.create({ message: w(notice.message), type: notice.type ?? 'info', timeout: notice.timeout ?? 2500, position: 'top' });
}

/** At most this many message notices stay on screen; a new one closes the oldest. */
export const MAX_MESSAGE_NOTICES = 3;
const shownNotices: Array<() => void> = [];

/**
 * The in-window notice of a new message, with "Reply" opening the conversation.
 * A burst of messages would otherwise stack dozens of notices, each moving
 * all the others on screen.
 */
export function showMessageNotice(notice: MessageNotice, open: (chatId: string) => void): void {
  const look = LOOK[notice.style];
  while (shownNotices.length >= MAX_MESSAGE_NOTICES) shownNotices.shift()!();
  let dismiss: () => void = () => undefined;
  const forget = () => {
    const at = shownNotices.indexOf(dismiss);
    if (at >= 0) shownNotices.splice(at, 1);
  };
  dismiss = Notify.create({
    message: `${notice.name}: ${notice.text}`,
    icon: look.icon,
    color: look.color,
    textColor: 'white',
    position: 'top-right',
    timeout: 6000,
    group: false,
    actions: [
      { label: w('Reply'), color: 'white', handler: () => open(notice.chatId) },
      { icon: 'close', color: 'white', round: true, 'aria-label': w('Close') },
    ],
    onDismiss: forget,
  });
  shownNotices.push(dismiss);
}

/** A system notification; clicking it opens the conversation and brings the window forward. A refusal is ignored. */
export function showSystemNotification(notice: MessageNotice, open: (chatId: string) => void): void {
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
  try {
    const n = new Notification(notice.name, {
      body: notice.text,
      icon: '/favicon.ico',
      tag: 'chat-message',
      // Not in every engine's option types: vibration and re-notifying the same tag.
      ...({ vibrate: [200, 100, 200], renotify: true } as NotificationOptions),
    });
    n.onclick = () => {
      open(notice.chatId);
      window.focus();
      n.close();
    };
  } catch {
    // some engines allow notifications only from a service worker
  }
}
