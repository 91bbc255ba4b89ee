// The internal chat benchmark's page. `?mode=internal` mounts the real internal
// chat page over a signed-in store whose socket is a stand-in and whose
// platform answers here: 300 teammates, 100 topics and 10 000 conversation
// rows. `?mode=floor` mounts a bare list of the same 400 sidebar entries.
// `__bench.inject(k)` hands the k-th message frame (a direct message from a
// teammate) to the socket and resolves with the milliseconds until the
// teammate's unread badge and the window title show it and the next frame is
// painted, and the busy stretch: from the frame's arrival until the main
// thread takes its next task.

import { createApp, h, ref, type ComponentPublicInstance } from 'vue';
import { Dialog, Notify, QLayout, QPageContainer, Quasar } from 'quasar';
import { createPinia } from 'pinia';
import { createMemoryHistory, createRouter, RouterView } from 'vue-router';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { i18nPlugin } from '../../../client/core/i18n/plugin';
import { FakeSocket } from '../../../client/core/socket/testSocket';
import { useGlobalStore } from '../../../client/core/stores/global';
import { getDeterministicDmId } from '../../../client/chat/internal/model';
import ChatInternalPage from '../../../client/chat/ChatInternalPage.vue';
import FloorList from './FloorList.vue';

const params = new URLSearchParams(location.search);
const TEAMMATES = Number(params.get('teammates') || 300);
const TOPICS = Number(params.get('topics') || 100);
const ROWS = Number(params.get('rows') || 10_000);
const ME = 'u0000';
const mode = params.get('mode') === 'floor' ? 'floor' : 'internal';

const FIRST = ['Ada', 'Milo', 'Aggie', 'Theo', 'Camila', 'Jonas', 'Priya', 'Kenji', 'Lena', 'Omar', 'Sofia', 'Tariq', 'Uma', 'Vik', 'Wren'];
const LAST = ['Lindqvist', 'Okafor', 'Brennan', 'Marchetti', 'Reyes', 'Berg', 'Nair', 'Sato', 'Vogel', 'Haddad'];
const uid = (k: number) => 'u' + String(k).padStart(4, '0');
const tid = (k: number) => 't' + String(k).padStart(24, '0');
const users = Array.from({ length: TEAMMATES + 1 }, (_, k) => ({ id: uid(k), nf: FIRST[k % FIRST.length]!, nl: `${LAST[k % LAST.length]} ${k}`, e: `user${k}@bench.test` }));
const nameOf = (k: number) => `${users[k]!.nf} ${users[k]!.nl}`;
const now = Math.floor(Date.now() / 1000) - 3600;

const groups: Record<string, Record<string, unknown>> = {};
for (let k = 0; k <= TEAMMATES; k++) groups[uid(k)] = { id: uid(k), t: 'u', n: nameOf(k), e: users[k]!.e, iga: [] as string[] };
const topicIds = Array.from({ length: TOPICS }, (_, k) => tid(k));
topicIds.forEach((id, k) => {
  const members = [ME, uid(1 + ((k * 3) % TEAMMATES)), uid(1 + ((k * 7) % TEAMMATES))];
  groups[id] = { id, t: 'i', n: `topic-${String(k).padStart(3, '0')}`, gr: members, desc: '', private: false };
  for (const m of members) (groups[m]!.iga as string[]).push(id);
});

// Rows: each topic's own, each teammate's direct conversation, and older
// conversations tied to a topic (`g`) or a teammate (`tc`).
const rows: Record<string, unknown>[] = [];
topicIds.forEach((id, k) => rows.push({ id, c: 'it', t: 'i', g: id, tc: id, n: groups[id]!.n, gr: groups[id]!.gr, s: ME, d: now - k, b: 'Topic talk', ur: 0 }));
for (let k = 1; k <= TEAMMATES; k++) {
  rows.push({ id: getDeterministicDmId(ME, uid(k)), c: 'it', g: [ME, uid(k)], gr: [ME, uid(k)], tc: uid(k), n: nameOf(k), s: ME, d: now - 200 - k, b: 'Hello', ur: 0 });
}
for (let k = rows.length; k < ROWS; k++) {
  const peer = uid(1 + (k % TEAMMATES));
  const byTopic = k % 2 === 0;
  rows.push(
    byTopic
      ? { id: `old${k}`, c: 'it', g: topicIds[k % TOPICS], gr: [ME, peer, uid(1 + ((k + 1) % TEAMMATES))], n: 'Thread', s: ME, d: now - 1000 - k, b: 'Earlier', ur: 0 }
      : { id: `old${k}`, c: 'it', g: [ME, peer], gr: [ME, peer], tc: peer, n: 'Earlier talk', s: ME, d: now - 1000 - k, b: 'Earlier', ur: 0 },
  );
}

const json = (body: unknown) => new Response(JSON.stringify(body), { headers: { 'Content-Type': 'application/json' } });
window.fetch = async (input: RequestInfo | URL) => {
  const url = String(input instanceof Request ? input.url : input);
  if (url.includes('/proc2/chat?a=lg')) return json({ ok: true, d: groups });
  if (url.includes('a=listchat') && url.includes('lf=50') && url.includes('&p=1&')) return json({ ok: true, result: rows });
  if (url.includes('a=listchat')) return json({ ok: true, result: [] });
  if (url.includes('/proc2/process?a=r&aa=u')) return json(users);
  if (url.includes('/proc2/chan?a=r')) return json({ ok: true, c: [] });
  if (url.includes('/proc/push?a=presence')) return json({ presence: {} });
  return json({ ok: true, result: [] });
};
Object.assign(window, { WebSocket: FakeSocket });

const floor = ref<ComponentPublicInstance<{ receive(data: string): void }> | null>(null);
const entries = [...topicIds.map((id) => ({ id, n: '#' + String(groups[id]!.n) })), ...users.slice(1).map((u, k) => ({ id: u.id, n: nameOf(k + 1) }))];

const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/chat-internal', component: ChatInternalPage }] });
const pinia = createPinia();
const app = createApp({
  setup: () => () =>
    mode === 'floor'
      ? h('div', { style: 'height:860px' }, [h(FloorList, { ref: floor, entries })])
      : h(QLayout, { view: 'hHh lpR fFf', style: 'height:860px' }, () => [h(QPageContainer, null, () => [h(RouterView)])]),
})
  .use(Quasar, { plugins: { Notify, Dialog } })
  .use(pinia)
  .use(i18nPlugin)
  .use(router);

let socket: FakeSocket | null = null;
if (mode === 'internal') {
  const global = useGlobalStore(pinia);
  global.gvars = { ok: true, UID: ME, UN: 'Bench', UNAME: nameOf(0), UEMAIL: users[0]!.e, UOS: 'org1', S: 'token', DOMAIN: '127.0.0.1', WSP: 9, R: ['c'], IGA: topicIds };
  global.gLoaded = true;
  global.setInstance();
  global.CONNECT();
  socket = FakeSocket.last;
  socket.open();
  await router.push('/chat-internal');
}
app.mount('#app');

const nextTask = () => new Promise<number>((r) => {
  const ch = new MessageChannel();
  ch.port1.onmessage = () => r(performance.now());
  ch.port2.postMessage(0);
});
const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

async function ready(): Promise<void> {
  const sel = mode === 'floor' ? '.floor-entry' : '[data-testid="teammate-row"]';
  while (document.querySelectorAll(sel).length < TEAMMATES) await new Promise((r) => setTimeout(r, 20));
  await painted();
}

/** Teammates the frames come from, spread over the list. */
const SENDERS = [17, 151, 289, 64, 222, 5, 133, 260, 98, 199].map((k) => 1 + (k % TEAMMATES));

async function inject(k: number): Promise<{ ms: number; busy: number }> {
  const peer = uid(SENDERS[k % SENDERS.length]!);
  const conv = getDeterministicDmId(ME, peer);
  const data = JSON.stringify({ c: conv, i: `bench-${k}-${Math.random().toString(36).slice(2)}`, b: `Message ${k}: are the returns sorted?`, oc: 'it', t: ME, s: peer, f: peer, d: Math.floor(Date.now() / 1000), os: 'org1' });
  const title = `(${k + 1}) `;
  const badge = () => {
    const el = document.querySelector(mode === 'floor' ? `.floor-entry[data-id="${peer}"] .floor-badge` : `[data-testid="teammate-row"][data-id="${peer}"] [data-testid="unread-badge"]`);
    return !!el && el.textContent?.trim() === '1';
  };
  const t0 = performance.now();
  const free = nextTask();
  if (mode === 'floor') floor.value!.receive(data);
  else socket!.receive(data);
  const busy = (await free) - t0;
  while (!(badge() && document.title.startsWith(title))) await new Promise((r) => setTimeout(r, 0));
  await painted();
  return { ms: performance.now() - t0, busy };
}

Object.assign(window, { __bench: { ready, inject } });
