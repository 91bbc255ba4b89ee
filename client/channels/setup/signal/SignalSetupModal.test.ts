// The Signal dialog as the channel page opens it, mounted.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import { createPinia, type Pinia } from 'pinia';
import { byTestId, inputOf, mountComponent, settle, unmountAll } from '../../../tests/unit/mountComponent';
import ChannelSetupHost from '../ChannelSetupHost.vue';
import type { SetupRequest } from '../requests';

let pinia: Pinia;
const fetchSpy = vi.fn(async () => new Response('{"ok":true}'));
beforeEach(() => {
  pinia = createPinia();
  vi.stubGlobal('fetch', fetchSpy);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
  fetchSpy.mockClear();
});

const INBOXES = [
  { id: 'i-sales', n: 'Sales', chanCnt: 2 },
  { id: 'i-main', n: 'Main', chanCnt: 5 },
];
const SMS = { id: 'c1', c: 'tw', n: 'Front line', oc: '14155550101', g: 'i-sales' };

function mountSignal(first: SetupRequest) {
  const request = ref<SetupRequest | null>(first);
  const Host = defineComponent({
    setup: () => () =>
      h(ChannelSetupHost, { request: request.value, inboxes: INBOXES, controlledSmsChannels: [SMS], 'onUpdate:request': (v: SetupRequest | null) => (request.value = v) }),
  });
  mountComponent(Host, pinia);
  return request;
}

const stepShown = () => document.body.querySelector('[aria-current="step"]')?.textContent?.trim();
const button = (id: string) => byTestId(id) as HTMLButtonElement;

describe('Signal set-up dialog', () => {
  it('opens on a row\'s number in controlled mode with its inbox, and talks to nobody before the user acts', async () => {
    mountSignal({ dialog: 'signal', channel: { ...SMS, oc: '4155550101' }, phone: '4155550101' });
    await settle();
    expect(byTestId('setup-title')?.textContent).toBe('Connect Signal Messenger');
    expect(stepShown()).toBe('1. Number');
    expect(inputOf('signal-controlled').value).toBe('+1 (415) 555-0101 · Front line');
    expect(inputOf('signal-inbox').value).toBe('Sales');
    expect(document.body.textContent).toContain('Auto-OTP Ready');
    expect(byTestId('signal-consent')).toBeNull();
    expect(button('signal-register').disabled).toBe(false);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('asks an external number for consent before it can continue', async () => {
    mountSignal({ dialog: 'signal', phone: '6505550123' });
    await settle();
    expect(inputOf('signal-external').value).toBe('+16505550123');
    expect(inputOf('signal-inbox').value).toBe('Main');
    expect(byTestId('signal-enforcement')?.textContent).toContain('Strict Primary Device Enforcement');
    expect(button('signal-register').disabled).toBe(true);
    byTestId('signal-consent')!.click();
    await settle();
    expect(button('signal-register').disabled).toBe(false);
  });

  it('closes by its close button, clearing the request', async () => {
    const request = mountSignal({ dialog: 'signal' });
    await settle();
    byTestId('signal-close')!.click();
    await settle();
    expect(request.value).toBeNull();
  });
});
