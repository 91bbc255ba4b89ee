// The grid benchmark's page: `?mode=grid` mounts the client's GridPage,
// `?mode=floor` a bare QVirtualScroll table (Floor.vue). Both start empty;
// the benchmark prepares 50 000 sample rows with `__bench.prepare()` and
// hands them over with `__bench.feed()`, so only drawing them is measured.

import { createApp, h, shallowRef } from 'vue';
import { Quasar } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { w } from '../../../client/core/i18n';
import GridPage from '../../../client/crm/grid/GridPage.vue';
import { sampleRows } from '../../../client/admin/testGridRows';
import Floor from './Floor.vue';
import { COLUMNS } from './columns';

const mode = new URLSearchParams(location.search).get('mode') === 'floor' ? 'floor' : 'grid';
const rows = shallowRef<Record<string, unknown>[]>([]);
let prepared: Record<string, unknown>[] = [];

const tools = [
  { name: 'edit', desc: 'Edit', icon: 'edit' },
  { name: 'delete', desc: 'Delete', icon: 'delete', condition: (r: Record<string, unknown>) => r.primary !== 'Y' },
];

const app = createApp({
  render: () =>
    mode === 'grid'
      ? h(GridPage, { data: rows.value, columns: COLUMNS, tools, useflags: true, hideadd: true, headSpacePX: 60 })
      : h(Floor, { rows: rows.value }),
});
app.use(Quasar, {});
app.use(createPinia());
app.config.globalProperties.$w = w;
app.mount('#app');

Object.assign(window, {
  __bench: {
    mode,
    prepare(count: number) {
      prepared = sampleRows(count);
      return prepared.length;
    },
    feed() {
      rows.value = prepared;
    },
  },
});
