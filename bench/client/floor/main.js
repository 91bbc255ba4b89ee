// The floor: a blank Vite + Vue + Quasar page with one button.
import { createApp, h } from 'vue';
import { Quasar, QBtn } from 'quasar';
import 'quasar/src/css/index.sass';

createApp({ render: () => h(QBtn, { color: 'primary', label: 'Button', 'data-floor': 'ready' }) })
  .use(Quasar)
  .mount('#q-app');
