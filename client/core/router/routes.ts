// The client's route table. Signed-in pages share one `GlassLayout` (kept
// while moving between them); sign-in and the public pages use `BlankLayout`.
// Every page is loaded on first use.

import type { RouteLocationNormalized, RouteRecordRaw } from 'vue-router';
import { API_BASE_URL } from '../api/config';

declare module 'vue-router' {
  interface RouteMeta {
    requiresAuth?: boolean;
    requiresSuper?: boolean;
    requiresAdmin?: boolean;
    requiresAdminOrManager?: boolean;
    requiresBillingOrAdmin?: boolean;
    requiresCampaignOrAdmin?: boolean;
    public?: boolean;
  }
}

/** Platform paths that may appear as client routes: the window leaves for the live platform. */
export const LEAVING_PREFIXES = ['proc', 'proc2', 'api', 'api2', 'clientfiles'] as const;

/** The live platform address for a route under one of the leaving prefixes. */
export function platformAddress(prefix: string, segments: string | string[] | undefined, query = ''): string {
  const rest = Array.isArray(segments) ? segments.join('/') : segments ?? '';
  return `${API_BASE_URL}/${prefix}/${rest}${query}`;
}

function queryText(to: RouteLocationNormalized): string {
  const i = to.fullPath.indexOf('?');
  return i >= 0 ? to.fullPath.slice(i).split('#')[0] : '';
}

const leaving: RouteRecordRaw[] = LEAVING_PREFIXES.map((prefix) => ({
  path: `/${prefix}/:rest(.*)*`,
  meta: { public: true },
  // Never rendered: the guard below always leaves the client.
  component: { render: () => null },
  beforeEnter: (to: RouteLocationNormalized) => {
    window.location.assign(platformAddress(prefix, to.params.rest, queryText(to)));
    return false;
  },
}));

/** The chat page reads the selected conversation from this child's `id`. */
const ChatChild = { name: 'ChatConversation', render: () => null };

export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    // The chat workspace's device store comes with the signed-in frame on any
    // page: it listens for sign-out and organisation switches to wipe itself.
    component: () => Promise.all([import('../layouts/GlassLayout.vue'), import('../../chat/store')]).then(([layout]) => layout),
    meta: { requiresAuth: true },
    children: [
      { path: '', redirect: '/chat' },
      {
        path: '/chat',
        name: 'chat',
        component: () => import('../../chat/ChatPage.vue'),
        children: [{ path: ':id', name: 'chat-id', component: ChatChild }],
      },
      { path: '/chat-internal', component: () => import('../../chat/ChatInternalPage.vue') },
      { path: '/chat-ai', name: 'chat-ai', component: () => import('../../chat/ChatPage.vue') },
      {
        path: '/campaigns',
        component: () => import('../../campaigns/CampaignsPage.vue'),
        meta: { requiresCampaignOrAdmin: true },
      },
      { path: '/crm', component: () => import('../../crm/CrmPage.vue') },
      { path: '/contacts', redirect: '/crm' },
      { path: '/crm/editfields', redirect: '/crm?tab=fields' },
      { path: '/contacts/editfields', redirect: '/crm?tab=fields' },
      { path: '/channels', component: () => import('../../channels/ChannelsPage.vue'), meta: { requiresAdmin: true } },
      { path: '/inboxes', component: () => import('../../channels/InboxesPage.vue'), meta: { requiresAdmin: true } },
      { path: '/integrations', component: () => import('../../admin/IntegrationsPage.vue'), meta: { requiresAdmin: true } },
      { path: '/settings', component: () => import('../../admin/SettingsPage.vue'), meta: { requiresAdmin: true } },
      { path: '/profile', component: () => import('../../admin/ProfilePage.vue') },
      { path: '/org-profile', component: () => import('../../admin/OrgProfilePage.vue'), meta: { requiresAdmin: true } },
      {
        path: '/kiosk-subscribe',
        component: () => import('../../admin/KioskSubscribePage.vue'),
        meta: { requiresAdmin: true },
      },
      { path: '/kiosk', redirect: '/kiosk-subscribe' },
      { path: '/team', component: () => import('../../admin/TeamPage.vue'), meta: { requiresAdminOrManager: true } },
      { path: '/billing', component: () => import('../../admin/BillingPage.vue'), meta: { requiresBillingOrAdmin: true } },
      { path: '/analytics', component: () => import('../../admin/AnalyticsPage.vue') },
      { path: '/help', component: () => import('../../admin/HelpPage.vue') },
      { path: '/testgrid', component: () => import('../../admin/TestGrid.vue'), meta: { requiresSuper: true } },
      { path: '/super', component: () => import('../../admin/SuperPage.vue'), meta: { requiresSuper: true } },
      { path: '/blank', component: () => import('../pages/BlankPage.vue') },
    ],
  },
  {
    path: '/',
    component: () => import('../layouts/BlankLayout.vue'),
    children: [
      { path: '/signin', name: 'signin', component: () => import('../pages/SignIn.vue'), meta: { public: true } },
      { path: '/meet/:roomId', component: () => import('../../chat/VideoRoomGuestPage.vue'), meta: { public: true } },
      { path: '/book/:agentId', component: () => import('../../calls/PublicBookingPage.vue'), meta: { public: true } },
      { path: '/pay/:paymentId', component: () => import('../../calls/PublicPaymentPage.vue'), meta: { public: true } },
    ],
  },
  ...leaving,
  // Unknown addresses show the start page.
  { path: '/:pathMatch(.*)*', redirect: '/chat' },
];
