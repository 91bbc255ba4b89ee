// The journal benchmark's page. `__bench.open(which)` mounts the journal (its
// list request answered here with 1 000 Markdown notes) or the floor list and
// resolves with the milliseconds until the newest note is painted, plus the
// longest task seen meanwhile. `__bench.search(which, term)` types a search
// term and resolves with the milliseconds until the filtered list is painted.

import { createApp, h, ref, shallowRef, type Component } from 'vue';
import { Notify, Quasar, Dialog } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { i18nPlugin } from '../../../client/core/i18n/plugin';
import ChatNotes from '../../../client/crm/journal/ChatNotes.vue';
import FloorList from './FloorList.vue';

const COUNT = 1000;
const AUTHORS = ['Ada Lindqvist', 'Milo Okafor', 'Aggie Brennan', 'Theo Marchetti'];
const pad = (n: number) => String(n).padStart(2, '0');
const notes = Array.from({ length: COUNT }, (_, k) => {
  const d = new Date(Date.UTC(2026, 0, 1) + k * 3_600_000);
  return {
    id: k + 1,
    author_id: `u${k % 4}`,
    author_name: AUTHORS[k % 4]!,
    created_at: `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:00`,
    content: `### Call ${k + 1}\n- Customer asked about **order ${10_000 + k}**\n- Promised a follow-up by _Friday_\n\nSee [the order](https://example.com/o/${k}) for details.`,
  };
});
const answer = JSON.stringify({ ok: true, notes, current_user: { id: 'u0', name: AUTHORS[0], is_admin_or_manager: true } });
const realFetch = window.fetch.bind(window);
window.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
  const url = String(input instanceof Request ? input.url : input);
  if (url.includes('/proc/notes?a=list')) return Promise.resolve(new Response(answer, { headers: { 'Content-Type': 'application/json' } }));
  return realFetch(input, init);
};

const shown = shallowRef<Component | null>(null);
const props = shallowRef<Record<string, unknown>>({});
const key = ref(0);
createApp({ setup: () => () => h('div', { style: 'height:800px' }, [shown.value ? h(shown.value, { key: key.value, ...props.value }) : null]) })
  .use(Quasar, { plugins: { Notify, Dialog } })
  .use(createPinia())
  .use(i18nPlugin)
  .mount('#app');

const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

function watchTasks() {
  let longest = 0;
  const obs = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
  });
  obs.observe({ type: 'longtask' });
  return () => {
    // Entries not yet handed to the callback would be lost on disconnecting.
    for (const e of obs.takeRecords()) longest = Math.max(longest, e.duration);
    obs.disconnect();
    return longest;
  };
}

async function until(selector: string): Promise<void> {
  while (!document.querySelector(selector)) await new Promise((r) => setTimeout(r, 0));
}

async function open(which: 'journal' | 'floor'): Promise<{ ms: number; longest: number }> {
  const stop = watchTasks();
  const t0 = performance.now();
  if (which === 'journal') {
    props.value = { contactId: '683972005c75ab2b4176c22a', reverseOrder: true, scrollToBottom: true };
    shown.value = ChatNotes;
  } else {
    props.value = { notes };
    shown.value = FloorList;
  }
  key.value++;
  await until(which === 'journal' ? `[data-testid="journal-note-${COUNT}"]` : `[data-testid="floor-note-${COUNT}"]`);
  await painted();
  const ms = performance.now() - t0;
  await new Promise((r) => setTimeout(r, 50));
  return { ms, longest: stop() };
}

// The term the benchmark types matches the newest note only: the keystroke is
// done when that note is the one note drawn (not at a passing empty drawing).
async function search(which: 'journal' | 'floor', term: string): Promise<number> {
  const input = document.querySelector<HTMLInputElement>(which === 'journal' ? 'input[data-testid="notes-search"], [data-testid="notes-search"] input' : '[data-testid="floor-search"]')!;
  const sel = which === 'journal' ? '[data-testid^="journal-note-"]' : '[data-testid^="floor-note-"]';
  const match = which === 'journal' ? `[data-testid="journal-note-${COUNT}"]` : `[data-testid="floor-note-${COUNT}"]`;
  const t0 = performance.now();
  input.value = term;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  while (document.querySelectorAll(sel).length !== 1 || !document.querySelector(match)) await new Promise((r) => setTimeout(r, 0));
  await painted();
  return performance.now() - t0;
}

Object.assign(window, { __bench: { open, search } });
