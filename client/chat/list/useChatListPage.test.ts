import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent, h } from 'vue';
import { Notify, Quasar } from 'quasar';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { FakeAudio } from '../../core/alerts/testAudio';
import { connected } from '../../core/socket/testStore';
import { useChatListPage } from './useChatListPage';

// The real socket, global store and alert counters under the real chat-list
// wiring: a customer message must sound and flash once, whoever announces it.

const CUSTOMER = { c: '64b000000000000000000001', i: 'm1', b: 'Is my order on its way?', f: 'customer-1', chan: 'tw', n: 'Olivia' };
const INTERNAL = { c: 'g-public', i: 'm2', b: 'Lunch?', f: 'u2', oc: 'it', t: '#all#' };

const unmounts: Array<() => void> = [];

beforeEach(() => {
  document.title = 'Quillmere';
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  for (const u of unmounts.splice(0)) u();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** A signed-in window with the socket open and, when `withList`, the chat list wired in. */
async function windowWith(withList: boolean) {
  const pinia = createPinia();
  setActivePinia(pinia);
  const env = connected();
  if (!withList) return { ...env, unmount: () => undefined };
  const Host = defineComponent({
    setup() {
      useChatListPage();
      return () => h('div');
    },
  });
  const app = createApp(Host);
  app.use(Quasar, { plugins: { Notify } });
  app.use(pinia);
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] });
  app.use(router);
  await router.push('/chat');
  const el = document.createElement('div');
  document.body.appendChild(el);
  app.mount(el);
  const unmount = () => {
    app.unmount();
    el.remove();
  };
  unmounts.push(unmount);
  return { ...env, unmount };
}

/** Lets the deferred notice (a later task) and any trailing alert run. */
const settle = () => new Promise((r) => setTimeout(r, 50));

describe('one alert per new message', () => {
  it.each([
    ['a customer message with the chat list shown', true, CUSTOMER],
    ['an internal message with the chat list shown', true, INTERNAL],
    ['a customer message on another page', false, CUSTOMER],
  ])('%s sounds once and counts one in the title', async (_name, withList, frame) => {
    const { sock } = await windowWith(withList);
    FakeAudio.reset();
    sock.receive(frame);
    await settle();
    expect(FakeAudio.log).toHaveLength(1);
    expect(document.title).toBe('(1) New message! - Quillmere');
  });

  it('leaving the chat list hands customer messages back to the socket', async () => {
    const { sock, unmount, global } = await windowWith(true);
    unmount();
    FakeAudio.reset();
    sock.receive(CUSTOMER);
    await settle();
    expect(FakeAudio.log).toHaveLength(1);
    expect(global.unreadChatCount).toBe(1);
  });
});
