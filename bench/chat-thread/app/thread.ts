// The subject: the client's conversation thread, with its store and the
// client's UI framework, opening a conversation whose first page holds every
// message (fetched from the same file as the floor's).
import { createApp, defineComponent, h, ref } from 'vue';
import { Dialog, Notify, Quasar } from 'quasar';
import { createPinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';
import ConversationThread from '@client/chat/thread/ConversationThread.vue';
import { useThreadStore } from '@client/chat/thread/threadStore';
import { i18nPlugin } from '@client/core/i18n/plugin';

const chatId = ref('');
const conversation = { id: 'bench-thread', c: 'wa', n: 'Long-thread customer', tc: '14155559000' };

const Root = defineComponent({
  setup: () => () => h('div', { style: 'height:100vh;display:flex;flex-direction:column' }, [h(ConversationThread, { chatId: chatId.value, conversation, style: 'flex:1;min-height:0' })]),
});

const app = createApp(Root);
app.use(Quasar, { plugins: { Notify, Dialog } });
app.use(createPinia());
app.use(createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] }));
app.use(i18nPlugin);
app.mount('#app');

const store = useThreadStore();
store.configure({
  // The conversation's first page is the file with every message.
  fetch: () => fetch('./messages.json'),
  orgId: () => (window as unknown as { __org: string }).__org ?? '',
  userId: () => (window as unknown as { __user: string }).__user ?? '',
});

(window as unknown as { __open: () => Promise<void> }).__open = async () => {
  chatId.value = conversation.id;
};
(window as unknown as { __scroller: () => HTMLElement | null }).__scroller = () => document.getElementById('chatMessagesList');
document.body.dataset.ready = '1';
