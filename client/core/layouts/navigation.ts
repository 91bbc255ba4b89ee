// The rail's entries, the settings menu, and who sees which. Plain functions of
// the global variables record so the rules can be checked without a page.

import {
  isAdmin,
  isAdminOrManager,
  isBillingOrAdmin,
  isCampaignOrAdmin,
  type Gvars,
} from '../stores/gvars';

export interface NavEntry {
  title: string;
  icon: string;
  /** a route, or an action the rail performs itself */
  target: string;
  show: (g: Gvars) => boolean;
}

const all = () => true;

/** Opens the dialer instead of routing. */
export const DIALER = 'action:dialer';
/** Opens the settings menu instead of routing. */
export const SETTINGS = 'action:settings';

export const SETTINGS_ENTRIES: readonly NavEntry[] = [
  { title: 'Channels', icon: 'account_tree', target: '/channels', show: isAdmin },
  { title: 'Inboxes', icon: 'inbox', target: '/inboxes', show: isAdmin },
  { title: 'Integrations', icon: 'hub', target: '/integrations', show: isAdmin },
  { title: 'Team & Roles', icon: 'people', target: '/team', show: isAdminOrManager },
  { title: 'Billing', icon: 'credit_card', target: '/billing', show: isBillingOrAdmin },
  { title: 'Organization Profile', icon: 'info', target: '/org-profile', show: isAdmin },
  { title: 'Kiosk Subscribe Page', icon: 'touch_app', target: '/kiosk-subscribe', show: isAdmin },
];

export const visibleSettings = (g: Gvars): NavEntry[] => SETTINGS_ENTRIES.filter((e) => e.show(g));

export const MAIN_ENTRIES: readonly NavEntry[] = [
  { title: 'External Chat', icon: 'chat_bubble', target: '/chat', show: all },
  { title: 'Internal Chat', icon: 'forum', target: '/chat-internal', show: all },
  { title: 'Campaigns', icon: 'campaign', target: '/campaigns', show: isCampaignOrAdmin },
  { title: 'CRM', icon: 'contacts', target: '/crm?active', show: all },
  { title: 'Dialer', icon: 'dialpad', target: DIALER, show: all },
  { title: 'Analytics', icon: 'insights', target: '/analytics', show: all },
  { title: 'Org Settings', icon: 'settings', target: SETTINGS, show: (g) => visibleSettings(g).length > 0 },
];

export const visibleMain = (g: Gvars): NavEntry[] => MAIN_ENTRIES.filter((e) => e.show(g));

/** The unread count an entry shows: internal for the internal chat, customer for the chat page. */
export function unreadFor(target: string, counts: { chat: number; internal: number }): number {
  if (target === '/chat-internal') return counts.internal;
  if (target === '/chat' || target.startsWith('/chat?') || target.startsWith('/chat/')) return counts.chat;
  return 0;
}

export const badgeText = (count: number): string => (count > 99 ? '99+' : String(count));

/** Tooltip of a rail entry: its title, with "(N unread)" when it has unread messages. */
export function entryTooltip(title: string, unread: number, translate: (t: string) => string): string {
  const t = translate(title);
  return unread > 0 ? `${t} (${unread} ${translate('unread')})` : t;
}

/** Whether the current route is the entry's target (query and sub-paths included). */
export function isEntryActive(target: string, routePath: string): boolean {
  if (target.startsWith('action:')) return false;
  const path = target.split('?')[0];
  return routePath === path || routePath.startsWith(path + '/');
}
