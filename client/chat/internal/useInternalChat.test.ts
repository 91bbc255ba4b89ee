import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createApp, h, type App } from 'vue';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { signedIn } from '../../core/socket/testStore';
import { settle } from '../../core/stores/fake-fetch';
import { getDeterministicDmId } from './model';
import { useInternalChat, type InternalChat } from './useInternalChat';

const ME = 'u1';
const PEER = 'u2';
const TOPIC = 'g-general';
const DM = getDeterministicDmId(ME, PEER);
const GROUPS = {
  [ME]: { id: ME, t: 'u', n: 'Ada', iga: [TOPIC] },
  [PEER]: { id: PEER, t: 'u', n: 'Milo', iga: [TOPIC] },
  [TOPIC]: { id: TOPIC, t: 'i', n: 'General', gr: [ME, PEER] },
};

let app: App | null = null;

async function mountChat(): Promise<{ chat: InternalChat; router: Router; net: ReturnType<typeof signedIn>['net'] }> {
  const pinia: Pinia = createPinia();
  setActivePinia(pinia);
  const { net } = signedIn({ UID: ME, UN: 'Ada', UOS: 'org1', IGA: [TOPIC], S: 'tok', DOMAIN: 'rt.test', WSP: 1 }, {
    '/proc2/chat?a=lg': { ok: true, d: GROUPS },
    '/proc2/process?a=r&aa=u': [],
    '/proc2/chan?a=r': { ok: true, c: [] },
    'a=listchat&lf=50&l=100&p=1&c=it': { ok: true, result: [{ id: TOPIC, c: 'it', t: 'i', g: TOPIC, gr: [ME, PEER], n: 'General', s: PEER, d: 100, ur: 0 }] },
    '/proc2/chat?a=rms': { ok: true, result: [] },
    '/proc2/chat?a=markread': { ok: true },
    '/proc/push?a=presence': { presence: {} },
  });
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/chat-internal', component: { render: () => null } }, { path: '/', component: { render: () => null } }] });
  let chat!: InternalChat;
  app = createApp({
    setup() {
      chat = useInternalChat();
      return () => h('div');
    },
  });
  app.use(pinia).use(router).mount(document.createElement('div'));
  await chat.start('');
  await settle();
  return { chat, router, net };
}

const pagesAsked = (net: ReturnType<typeof signedIn>['net'], conv: string) =>
  net.callsTo('a=rms').filter((c) => c.url.endsWith('h_id=' + conv)).map((c) => Number(new URL(c.url, 'http://x').searchParams.get('p')));

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  app?.unmount();
  app = null;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('opening conversations', () => {
  it('keeps each row\'s draft, and every re-opening asks for the next older page of that conversation', async () => {
    const { chat, router, net } = await mountChat();
    chat.selectInternalUser(PEER);
    await settle();
    expect(chat.selectedId.value).toBe(DM);
    expect(router.currentRoute.value.fullPath).toBe('/chat-internal?id=' + DM);
    chat.onDraftInput('half-written reply');

    await chat.selectChat(TOPIC);
    expect(chat.draft.value).toBe('');
    chat.onDraftInput('for the topic');
    chat.selectInternalUser(PEER);
    await settle();
    expect(chat.draft.value).toBe('half-written reply');
    await chat.selectChat(TOPIC);
    expect(chat.draft.value).toBe('for the topic');
    // An emptied box clears the kept text.
    chat.onDraftInput('');
    await chat.selectChat(DM);
    await chat.selectChat(TOPIC);
    expect(chat.draft.value).toBe('');

    expect(pagesAsked(net, DM)).toEqual([1, 2, 3]);
    expect(pagesAsked(net, TOPIC)).toEqual([1, 2, 3]);
  });

  it('going back to the list closes the conversation but keeps its draft and its page counter', async () => {
    const { chat, router, net } = await mountChat();
    await chat.selectChat(TOPIC);
    chat.onDraftInput('not finished');
    chat.clearSelection();
    await settle();
    expect([chat.selectedId.value, chat.draft.value, router.currentRoute.value.fullPath]).toEqual(['', '', '/chat-internal']);
    await chat.selectChat(TOPIC);
    expect(chat.draft.value).toBe('not finished');
    expect(pagesAsked(net, TOPIC)).toEqual([1, 2]);
  });
});
