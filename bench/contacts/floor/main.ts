// Floor of the contacts benchmark: the same data grid, given the read-all
// answer parsed and nothing else (no checks, no normalising, no filters), and
// for a filter change the rows already filtered beforehand. Built from a copy
// of this folder inside client/ (see run.sh), so these paths are the client's.
import { createApp, h, shallowRef, ref } from 'vue';
import { Notify, Quasar } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';
import GridPage from '../crm/grid/GridPage.vue';
import { w } from '../core/i18n';
import { defaultFilters, filterContacts, prepareContact, type ContactFilters } from '../crm/list/filters';
import type { ContactRecord } from '../crm/contactsStore';

declare global {
  interface Window {
    __bench: Record<string, unknown>;
    __floor: { prepare(tags: string[]): number[]; show(step: 'a' | 'b' | 'all'): void; search(q: string): void };
  }
}

const rows = shallowRef<ContactRecord[]>([]);
const term = ref('');
const columns = { Name: 'n', Phone: 'p', Email: 'e', Owners: 'ow' };
const tools = [
  { name: 'call', icon: 'call', desc: '1-Click Call Contact' },
  { name: 'chat', icon: 'chat', desc: 'Message / Chat' },
  { name: 'edit', icon: 'edit', desc: 'Edit' },
  { name: 'merge', icon: 'merge_type', desc: 'Merge Contact' },
  { name: 'delete', icon: 'delete', desc: 'Delete' },
];

const app = createApp({
  render: () =>
    h('div', { class: 'q-pa-md' }, [
      h(GridPage, {
        data: rows.value,
        columns,
        tools,
        type: 'contact',
        sortBy: 'n',
        hideadd: true,
        hidesearch: true,
        externalSearchQ: term.value,
        headSpacePX: 190,
      }),
    ]),
});
app.use(Quasar, { plugins: { Notify } });
app.use(createPinia());
app.config.globalProperties.$w = w;
app.mount('#q-app');

let parsed: ContactRecord[] = [];
const steps: Record<'a' | 'b', ContactRecord[]> = { a: [], b: [] };

window.__floor = {
  // Outside the timed part: the rows each filter step shows, with the page's own rules.
  prepare(tags) {
    const list = parsed.map(prepareContact);
    const ctx = { userId: '', ownOnly: false, now: new Date() };
    const a: ContactFilters = { ...defaultFilters('all'), tags, tagMode: 'all' };
    steps.a = filterContacts(list, a, ctx).map((r) => ({ ...r }));
    steps.b = filterContacts(list, { ...a, compliance: 'exclude_dnc' }, ctx).map((r) => ({ ...r }));
    return [steps.a.length, steps.b.length];
  },
  show(step) {
    rows.value = step === 'all' ? parsed : steps[step];
  },
  search(q) {
    term.value = q;
  },
};

void (async () => {
  const res = await fetch('/answer.json');
  window.__bench.answer = performance.now();
  parsed = JSON.parse(await res.text()) as ContactRecord[];
  rows.value = parsed;
})();
