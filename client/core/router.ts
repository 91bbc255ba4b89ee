import { createRouter, createWebHashHistory, type RouteRecordRaw } from 'vue-router';

const routes: RouteRecordRaw[] = [
  { path: '/', redirect: '/chat' },
  { path: '/chat', component: () => import('./pages/WelcomePage.vue') },
  { path: '/:pathMatch(.*)*', redirect: '/chat' },
];

export const router = createRouter({ history: createWebHashHistory(), routes });
