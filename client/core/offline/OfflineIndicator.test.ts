import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createApp, h, nextTick } from 'vue';
import { Quasar } from 'quasar';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { useGlobalStore } from '../stores/global';
import OfflineIndicator from './OfflineIndicator.vue';

let pinia: Pinia;
let unmount: (() => void) | undefined;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  unmount?.();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function mount() {
  const el = document.createElement('div');
  document.body.appendChild(el);
  const app = createApp({ render: () => h(OfflineIndicator) });
  app.use(Quasar, {});
  app.use(pinia);
  // Marks every text that went through translation.
  app.config.globalProperties.$w = (s: unknown) => `«${String(s)}»`;
  app.mount(el);
  unmount = () => {
    app.unmount();
    el.remove();
  };
  return el;
}

const text = (el: HTMLElement, id: string) => el.querySelector(`[data-testid="${id}"]`)?.textContent?.trim() ?? null;

describe('OfflineIndicator', () => {
  it('shows the translated texts of each state and hands the button to the socket', async () => {
    const global = useGlobalStore();
    const retry = vi.spyOn(global, 'retryWs').mockImplementation(() => {});
    const el = mount();
    expect(el.querySelector('[data-testid="offline-pill"]')).toBeNull();

    global.wsOffline = true;
    await nextTick();
    expect(text(el, 'offline-pill-title')).toBe("«You're offline»");
    expect(text(el, 'offline-pill-subtitle')).toBe('«Live updates paused»');
    expect(text(el, 'offline-pill-reconnect')).toBe('«Reconnect»');
    expect(el.querySelector('.offline-pill__dot--ping')).not.toBeNull();
    expect(el.querySelector('.q-icon')?.textContent).toBe('wifi_off');

    (el.querySelector('[data-testid="offline-pill-reconnect"]') as HTMLElement).click();
    await nextTick();
    expect(retry).toHaveBeenCalledTimes(1);

    global.wsConnecting = true;
    await nextTick();
    expect(text(el, 'offline-pill-subtitle')).toBe('«Reconnecting...»');
    expect(el.querySelector('[data-testid="offline-pill-reconnect"]')?.hasAttribute('disabled')).toBe(true);

    global.connected = true;
    global.wsConnecting = false;
    global.wsOffline = false;
    await nextTick();
    expect(text(el, 'offline-pill-title')).toBe('«Back online»');
    expect(el.querySelector('[data-testid="offline-pill-reconnect"]')).toBeNull();
    expect(el.querySelector('.q-icon')?.textContent).toBe('check_circle');
  });
});
