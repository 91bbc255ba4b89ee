// Client entry: application, UI framework, stores and router; then the
// start-up hooks in order; then the mount. A failing hook leaves the page
// unmounted (the hook runner has logged why).

import { createApp } from 'vue';
import { Dialog, Notify, Quasar } from 'quasar';
import { createPinia } from 'pinia';

import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import App from './App.vue';
import { runBootHooks } from './boot/hooks';
import { createAppRouter, preloadRoute } from './router';

async function start(): Promise<void> {
  const app = createApp(App);
  app.use(Quasar, { plugins: { Dialog, Notify } });
  app.use(createPinia());
  const router = createAppRouter();
  preloadRoute(router, window.location.hash);
  if (!(await runBootHooks({ app, router }))) return;
  app.use(router);
  app.mount('#q-app');
}

void start();
