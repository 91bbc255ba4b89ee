// The dial pad benchmark's page. `__bench.open('pad' | 'floor')` loads the chosen
// dialog's code on demand (as the layout does on the first open request), shows it,
// and resolves with the milliseconds until its number field holds the focus.
// Each measurement runs in a freshly loaded page, so the code is fetched every time.

import { createApp, defineAsyncComponent, h, ref, shallowRef, type Component } from 'vue';
import { Notify, Quasar } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { i18nPlugin } from '../../../client/core/i18n/plugin';
import { openDialer } from '../../../client/core/layouts/dialer';

const shown = shallowRef<Component | null>(null);
const key = ref(0);

const app = createApp({
  setup: () => () => h('div', [shown.value ? h(shown.value, { key: key.value }) : null]),
});
app.use(Quasar, { plugins: { Notify } });
app.use(createPinia());
app.use(i18nPlugin);
app.mount('#app');

function focusedWithin(testId: string): boolean {
  const el = document.activeElement;
  return !!el && !!el.closest(`[data-testid="${testId}"]`);
}

function open(which: 'pad' | 'floor'): Promise<number> {
  const testId = which === 'pad' ? 'dialer-number' : 'floor-number';
  const t0 = performance.now();
  return new Promise((resolve) => {
    const done = () => {
      if (!focusedWithin(testId)) return;
      document.removeEventListener('focusin', done, true);
      resolve(performance.now() - t0);
    };
    document.addEventListener('focusin', done, true);
    if (which === 'pad') {
      shown.value = defineAsyncComponent(() => import('../../../client/core/dialer/DialerPadModal.vue'));
      openDialer();
    } else {
      shown.value = defineAsyncComponent(() => import('./FloorPad.vue'));
    }
    key.value++;
  });
}

Object.assign(window, { __bench: { open } });
