import { afterEach, describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent, h, nextTick, provide } from 'vue';
import { Quasar } from 'quasar';
import { createPinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import type { MessageRecord } from '../types';
import ConversationThread from './ConversationThread.vue';
import { threadReplyActionsKey, type ThreadReplyActions } from './replyActions';
import { useThreadStore } from './threadStore';

const ME = '64a000000000000000000001';

/** A received card with a link button and a postback button, and two quick-reply chips. */
const CARD: MessageRecord = {
  id: 'm1',
  b: 'Here are our picks',
  d: 1_700_000_000,
  meta_template: {
    elements: [
      {
        title: 'Fleece jacket',
        buttons: [
          { type: 'web_url', title: 'View', url: 'https://shop.example.test/fleece' },
          { type: 'postback', title: 'Reserve', payload: 'RESERVE_FLEECE' },
          { type: 'web_url', title: 'Track', url: ' JaVa\tScRiPt:window.__xss=1' },
        ],
      },
    ],
  },
  meta_quick_replies: [{ title: 'Sizes', payload: 'SIZES' }, { title: 'Shipping' }],
};

const unmounts: Array<() => void> = [];
afterEach(() => {
  for (const u of unmounts.splice(0)) u();
  vi.restoreAllMocks();
});

/** The real thread showing CARD, under a page that provides the reply actions (or none). */
async function showThread(actions: ThreadReplyActions | null) {
  const pinia = createPinia();
  const Host = defineComponent({
    setup() {
      if (actions) provide(threadReplyActionsKey, actions);
      return () => h(ConversationThread, { chatId: 'c1', conversation: { id: 'c1', c: 'fb', n: 'Olivia' } });
    },
  });
  const app = createApp(Host);
  app.use(Quasar, {});
  app.use(pinia);
  app.use(createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] }));
  app.config.globalProperties.$w = (s: unknown) => String(s);
  const store = useThreadStore(pinia);
  store.configure({
    fetch: (async () => new Response(JSON.stringify({ ok: true, result: [CARD] }))) as typeof fetch,
    storage: { getCachedMessages: async () => [], saveCachedMessages: async () => true },
    orgId: () => '',
    userId: () => ME,
  });
  const el = document.createElement('div');
  document.body.appendChild(el);
  app.mount(el);
  unmounts.push(() => {
    app.unmount();
    el.remove();
  });
  await vi.waitFor(() => expect(el.querySelector('[data-testid="rich-media"]')).not.toBeNull());
  const button = (label: string) => [...el.querySelectorAll<HTMLElement>('.rich__button')].find((b) => b.textContent?.includes(label))!;
  const chip = (label: string) => [...el.querySelectorAll<HTMLElement>('.rich__chip')].find((c) => c.textContent?.includes(label))!;
  return { button, chip };
}

describe('buttons and chips of a received message reach the composer', () => {
  it('hands a postback button and each chip (payload defaulting to its title) to the page, and opens link buttons itself', async () => {
    const actions = { templateAction: vi.fn(), quickReply: vi.fn() };
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    const { button, chip } = await showThread(actions);

    button('Reserve').click();
    chip('Sizes').click();
    chip('Shipping').click();
    button('View').click();
    // A link button whose address is not a web address is plain text: no window, no postback.
    expect(button('Track').tagName).toBe('SPAN');
    button('Track').click();
    await nextTick();

    expect(actions.templateAction.mock.calls).toEqual([[expect.objectContaining({ id: 'm1' }), expect.objectContaining({ title: 'Reserve', payload: 'RESERVE_FLEECE' })]]);
    expect(actions.quickReply.mock.calls.map(([m, r]) => [m.id, r])).toEqual([
      ['m1', { title: 'Sizes', payload: 'SIZES' }],
      ['m1', { title: 'Shipping', payload: 'Shipping' }],
    ]);
    expect(opened.mock.calls).toEqual([['https://shop.example.test/fleece', '_blank', 'noopener,noreferrer']]);
  });

  it('shows the card without a page to answer it, and a press does nothing', async () => {
    const { button, chip } = await showThread(null);
    expect(() => {
      button('Reserve').click();
      chip('Sizes').click();
    }).not.toThrow();
  });
});
