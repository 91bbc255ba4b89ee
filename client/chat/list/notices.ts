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

/** The in-window notice of a new message, with "Reply" opening the conversation. */
export function showMessageNotice(notice: MessageNotice, open: (chatId: string) => void): void {
  const look = LOOK[notice.style];
  Notify.create({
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
  });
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
