// The pipeline benchmark's page: `?mode=board` mounts the client's LeadPipeline
// over the contacts store, `?mode=floor` a bare Vue list (Floor.vue). The
// platform calls the board makes are answered in the page; the benchmark hands
// the contacts over as the read-all answer's text with `__bench.feed(text)`.

import { createApp, h, nextTick, shallowRef } from 'vue';
import { Quasar, Notify } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { w } from '../../../client/core/i18n';
import { useContactsStore } from '../../../client/crm/contactsStore';
import { useGlobalStore } from '../../../client/core/stores/global';
import LeadPipeline from '../../../client/crm/pipeline/LeadPipeline.vue';
import { getDailyToDoCounts, getPipelineLeads } from '../../../client/crm/pipeline/cadence';
import Floor from './Floor.vue';

const mode = new URLSearchParams(location.search).get('mode') === 'floor' ? 'floor' : 'board';
const SCHEMA = { ok: true, input: [{ n: 'ls', l: 'Lifecycle Stage', t: 's', o: ['New', 'Contacted', 'Qualified', 'Closed'].map((n, i) => ({ n, v: i + 1 })), oc: 4 }], y: 1, mini: [] };
window.fetch = async (input: RequestInfo | URL) => {
  const url = String(input);
  const body = url.includes('a=cfr') ? SCHEMA : { ok: true };
  return new Response(JSON.stringify(body), { status: 200, headers: { 'content-type': 'application/json' } });
};

const floorContacts = shallowRef<Record<string, unknown>[]>([]);
const pinia = createPinia();
const app = createApp({ render: () => (mode === 'board' ? h(LeadPipeline) : h(Floor, { contacts: floorContacts.value })) });
app.use(Quasar, { plugins: { Notify } });
app.use(pinia);
app.config.globalProperties.$w = w;
const global = useGlobalStore(pinia);
global.gvars = { UID: '675bf6004388e4d5fbe1f518', UOS: 'bench-org', R: ['a', 'sm'], role: 'admin' };
const store = useContactsStore(pinia);
app.mount('#app');

const frame = () => new Promise<number>((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()))));

Object.assign(window, {
  __bench: {
    mode,
    /** The read-all answer's text arrives: parsed, handed over, painted. Returns ms. */
    async feed(text: string): Promise<number> {
      const t0 = performance.now();
      const list = JSON.parse(text);
      if (mode === 'board') store.contacts = list;
      else {
        floorContacts.value = list;
        localStorage.setItem('floor_leads', JSON.stringify(list));
      }
      await nextTick();
      return (await frame()) - t0;
    },
    /** A card dropped on another column, to the board repainted (the list stored on the way). */
    async move(stage: string): Promise<number> {
      const from = document.querySelector<HTMLElement>('[data-testid="pipeline-column-s1"] [data-testid="lead-card"]')!;
      const id = from.dataset.leadId!;
      const e = new Event('drop', { bubbles: true, cancelable: true });
      Object.defineProperty(e, 'dataTransfer', { value: { getData: (type: string) => (type === 'text/plain' ? id : '') } });
      const t0 = performance.now();
      document.querySelector(`[data-testid="pipeline-column-${stage}"]`)!.dispatchEvent(e);
      await nextTick();
      const t1 = await frame();
      if (!document.querySelector(`[data-testid="pipeline-column-${stage}"] [data-lead-id="${id}"]`)) throw new Error('the card did not move');
      return t1 - t0;
    },
    storedBytes: () => (localStorage.getItem('quillmere_crm_leads_v2_bench-org') ?? '').length,
    /** The to-do view's list: the shared lead list and the day's counts. */
    todo(): number {
      const t0 = performance.now();
      getPipelineLeads(store.contacts, 'bench-org');
      getDailyToDoCounts(store.contacts, 'bench-org');
      return performance.now() - t0;
    },
  },
});
