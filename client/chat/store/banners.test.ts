import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent, h, nextTick, reactive, type Component } from 'vue';
import { Quasar } from 'quasar';
import { createStorageService, type StorageServiceApi } from './StorageService';
import { createOutboxService, type OutboxServiceApi } from './OutboxService';
import { outboxKey } from './index';
import OutboxOfflineBanner from './OutboxOfflineBanner.vue';
import OutboxOnlineBanner from './OutboxOnlineBanner.vue';
import { fakePlatform, freshIndexedDb, type PlatformReply } from './testFixtures';

const ORG = 'org-a';
let storage: StorageServiceApi;
let events: EventTarget;
let box: OutboxServiceApi;
let platform: ReturnType<typeof fakePlatform>;
const unmounts: Array<() => void> = [];

function setUp(replies: PlatformReply[] = []) {
  platform = fakePlatform(replies);
  box = createOutboxService({ storage, getOrgId: () => ORG, fetch: platform.fetch, events, online: false });
}

function mount(component: Component, translate: (text: unknown) => string = String) {
  const el = document.createElement('div');
  document.body.appendChild(el);
  const app = createApp(component);
  app.use(Quasar, {});
  app.provide(outboxKey, box);
  app.config.globalProperties.$w = translate;
  app.mount(el);
  unmounts.push(() => {
    app.unmount();
    el.remove();
  });
  return el;
}

const queue = (tempId: string) => box.queueMessage({ chatId: 'chat-1', body: tempId, to: '+15550001', tempId });

beforeEach(() => {
  freshIndexedDb();
  storage = createStorageService();
  events = new EventTarget();
});

afterEach(async () => {
  for (const unmount of unmounts.splice(0)) unmount();
  await box.whenIdle();
  box.dispose();
  (await storage.initDb())?.close();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('offline banner', () => {
  it('shows while offline, with the number of queued replies, through the translation function', async () => {
    setUp();
    const el = mount(OutboxOfflineBanner, (text) => `«${String(text)}»`);
    const banner = () => el.querySelector('.outbox-offline-banner');

    expect(banner()?.textContent).toContain(
      '⚡«Offline Mode — Showing cached conversations. Messages will send automatically once reconnected.»',
    );
    expect(banner()?.querySelector('.q-badge')).toBeNull();

    await queue('tmp-1');
    await queue('tmp-2');
    await nextTick();
    expect(banner()?.querySelector('.q-badge')?.textContent?.trim()).toBe('2 «queued»');

    events.dispatchEvent(new Event('online'));
    await nextTick();
    expect(banner()).toBeNull();
  });
});

describe('offline banner while the platform is unreachable', () => {
  it('shows although the browser reports a network, and goes with the flag', async () => {
    setUp();
    events.dispatchEvent(new Event('online'));
    const state = reactive({ down: true });
    const el = mount(defineComponent(() => () => h(OutboxOfflineBanner, { platformUnreachable: state.down })));
    expect(el.querySelector('.outbox-offline-banner')).not.toBeNull();
    state.down = false;
    await nextTick();
    expect(el.querySelector('.outbox-offline-banner')).toBeNull();
  });
});

describe('back-online banner', () => {
  const text = (el: HTMLElement) => el.querySelector('.outbox-online-banner')?.textContent ?? null;

  it('appears once the queued replies are sent and goes after 4 seconds', async () => {
    setUp();
    await queue('tmp-1');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const el = mount(OutboxOnlineBanner);

    events.dispatchEvent(new Event('online'));
    await box.whenIdle();
    await nextTick();
    expect(platform.bodies()).toEqual(['tmp-1']);
    expect(text(el)).toContain('🟢Connected — All queued messages sent');

    vi.advanceTimersByTime(3_999);
    await nextTick();
    expect(text(el)).not.toBeNull();
    vi.advanceTimersByTime(1);
    await nextTick();
    expect(text(el)).toBeNull();
  });

  it('can be closed earlier', async () => {
    setUp();
    const el = mount(OutboxOnlineBanner);
    events.dispatchEvent(new Event('online'));
    await box.whenIdle();
    await nextTick();
    el.querySelector<HTMLButtonElement>('.outbox-online-banner button')!.click();
    await nextTick();
    expect(text(el)).toBeNull();
  });

  it('does not claim that everything was sent while a reply is still queued', async () => {
    setUp([{ status: 502 }]);
    await queue('tmp-1');
    const el = mount(OutboxOnlineBanner);
    events.dispatchEvent(new Event('online'));
    await box.whenIdle();
    await nextTick();
    expect(platform.bodies()).toEqual(['tmp-1']);
    expect(text(el)).toBeNull();
  });

  it('removes its listener from the page-long outbox when it is unmounted', async () => {
    setUp();
    const register = box.onStatusChange;
    const removed = vi.fn();
    vi.spyOn(box, 'onStatusChange').mockImplementation((listener) => {
      const remove = register(listener);
      return () => {
        removed();
        return remove();
      };
    });
    mount(OutboxOnlineBanner);
    expect(box.onStatusChange).toHaveBeenCalledTimes(1);
    expect(removed).not.toHaveBeenCalled();
    unmounts.pop()!();
    expect(removed).toHaveBeenCalledTimes(1);
  });
});
