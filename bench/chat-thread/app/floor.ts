// The floor: the same messages fetched the same way and shown as a bare Vue
// list (one div of text per message), scrolled to the newest.
import { createApp, h, nextTick, ref, shallowRef } from 'vue';

interface Msg {
  id: string;
  b?: string;
  s?: string;
}

const messages = shallowRef<Msg[]>([]);
const list = ref<HTMLElement | null>(null);

createApp({
  setup: () => () =>
    h(
      'div',
      { id: 'list', ref: list },
      messages.value.map((m) => h('div', { key: m.id, class: m.s ? 'msg out' : 'msg', 'data-message-id': m.id }, m.b)),
    ),
}).mount('#app');

(window as unknown as { __open: () => Promise<void> }).__open = async () => {
  const answer = (await (await fetch('./messages.json')).json()) as { result: Msg[] };
  messages.value = answer.result;
  await nextTick();
  if (list.value) list.value.scrollTop = list.value.scrollHeight;
};
(window as unknown as { __scroller: () => HTMLElement | null }).__scroller = () => list.value;
document.body.dataset.ready = '1';
