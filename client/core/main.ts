import { createApp } from 'vue';
import { Quasar, Notify, Dialog } from 'quasar';
import { createPinia } from 'pinia';

import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import '@quasar/extras/fontawesome-v7/fontawesome-v7.css';
import '@quasar/extras/line-awesome/line-awesome.css';
import 'quasar/src/css/index.sass';

import App from './App.vue';
import { router } from './router';

const app = createApp(App);
app.use(Quasar, { plugins: { Notify, Dialog } });
app.use(createPinia());
app.use(router);
app.mount('#q-app');
