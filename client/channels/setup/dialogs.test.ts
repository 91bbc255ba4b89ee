// The catalogue and the set-up dialogs, mounted: what the administrator sees and chooses.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { createPinia, type Pinia } from 'pinia';
import { byTestId, inputOf, mountComponent, settle, typeInto, unmountAll } from '../../tests/unit/mountComponent';
import ChannelCatalogModal from './ChannelCatalogModal.vue';
import ChannelSetupHost from './ChannelSetupHost.vue';
import type { InboxChoice, SetupRequest } from './requests';

let pinia: Pinia;
const fetchSpy = vi.fn(async () => new Response('{}'));
beforeEach(() => {
  pinia = createPinia();
  vi.stubGlobal('fetch', fetchSpy);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
  // Neither the catalogue nor a set-up that cannot complete talks to the platform;
  // the WhatsApp dialog only reads Meta's configuration when it opens.
  const calls = fetchSpy.mock.calls.map((c) => String((c as unknown[])[0]));
  fetchSpy.mockClear();
  expect(calls.filter((u) => u !== '/proc/chan?a=waconfig')).toEqual([]);
});

const shownTiles = () => [...document.body.querySelectorAll<HTMLElement>('[data-testid^="catalogue-tile-"]')].map((e) => e.dataset.testid!.slice('catalogue-tile-'.length));
const text = (id: string) => byTestId(id)?.textContent?.replace(/\s+/g, ' ').trim() ?? null;

function openCatalogue(channels: Record<string, unknown>[] = []) {
  const open = ref(true);
  const selected: [string, unknown][] = [];
  const Host = defineComponent({
    setup: () => () =>
      h(ChannelCatalogModal, {
        modelValue: open.value,
        connectedChannels: channels,
        'onUpdate:modelValue': (v: boolean) => (open.value = v),
        onSelect: (id: string, tile: unknown) => selected.push([id, tile]),
      }),
  });
  mountComponent(Host, pinia);
  return { open, selected };
}

describe('channel catalogue', () => {
  it('shows its texts, every tile with its caption, badge and call to action, and counts connected channels per family', async () => {
    openCatalogue([{ c: 'tw' }, { c: 'TX' }, { c: 'whatsapp' }, { c: 'o' }, { c: 'o365' }, { c: 'it' }, { id: 'only-id' }]);
    await settle();
    const body = document.body.textContent ?? '';
    for (const t of [
      'Connect a Channel',
      'Connect your customer touchpoints into one unified inbox',
      'End-to-end official APIs & modern carrier compliance',
    ]) expect(body).toContain(t);
    expect(inputOf('catalogue-search').placeholder).toBe('Search channels (e.g. WhatsApp, Instagram, Gmail, Slack)...');
    expect(shownTiles()).toHaveLength(24);
    expect(text('catalogue-caption-sms')).toBe('2 Active');
    expect(text('catalogue-caption-whatsapp')).toBe('1 Active');
    expect(text('catalogue-caption-o365')).toBe('2 Active');
    expect(text('catalogue-caption-voice')).toBe('AI Voice');
    expect(text('catalogue-caption-gbr')).toBe('Google');
    expect(text('catalogue-tile-sms')).toContain('Carrier Verified');
    expect(text('catalogue-tile-sms')).toMatch(/Configure/);
    expect(text('catalogue-tile-line')).toMatch(/Connect/);
    expect(byTestId('catalogue-tile-rcs')?.dataset.featured).toBe('true');
    expect(byTestId('catalogue-tile-gmail')?.dataset.featured).toBeUndefined();
    // Tiles are buttons, so keyboard and screen readers reach them.
    expect(byTestId('catalogue-tile-gmail')?.tagName).toBe('BUTTON');
  });

  it('searches title, description and keywords, and offers all channels again when nothing matches', async () => {
    openCatalogue();
    await settle();
    typeInto('catalogue-search', ' MAIL ');
    await settle();
    expect(shownTiles()).toEqual(['gmail', 'o365', 'imap', 'smtp_broadcast', 'linkedin']);
    byTestId('catalogue-chip-email')!.click();
    typeInto('catalogue-search', 'zzz');
    await settle();
    expect(shownTiles()).toEqual([]);
    expect(text('catalogue-no-match')).toContain('No channels match your search');
    expect(text('catalogue-no-match')).toContain('Try searching for another keyword or browse all categories');
    byTestId('catalogue-show-all')!.click();
    await settle();
    expect(shownTiles()).toHaveLength(24);
    expect(inputOf('catalogue-search').value).toBe('');
    expect(byTestId('catalogue-chip-all')?.getAttribute('aria-checked')).toBe('true');
  });

  it('filters by category as a radio group that arrow keys move through', async () => {
    openCatalogue();
    await settle();
    byTestId('catalogue-chip-email')!.click();
    await settle();
    expect(shownTiles()).toEqual(['gmail', 'o365', 'imap', 'smtp_broadcast']);
    expect(byTestId('catalogue-chip-email')?.getAttribute('aria-checked')).toBe('true');
    expect(byTestId('catalogue-chip-email')?.getAttribute('tabindex')).toBe('0');
    expect(byTestId('catalogue-chip-all')?.getAttribute('tabindex')).toBe('-1');
    const group = byTestId('catalogue-chip-email')!.parentElement!;
    expect(group.getAttribute('role')).toBe('radiogroup');
    group.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    await settle();
    expect(byTestId('catalogue-chip-global')?.getAttribute('aria-checked')).toBe('true');
    expect(shownTiles()).toEqual(['whatsapp', 'signal', 'telegram', 'telegram_business', 'line', 'wechat', 'viber']);
    group.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    group.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    await settle();
    expect(byTestId('catalogue-chip-all')?.getAttribute('aria-checked')).toBe('true');
  });

  it('reports the chosen tile and closes; opening again starts afresh', async () => {
    const { open, selected } = openCatalogue();
    await settle();
    typeInto('catalogue-search', 'gmail');
    await settle();
    byTestId('catalogue-tile-gmail')!.click();
    await settle();
    expect(selected.map(([id, tile]) => [id, (tile as { title: string }).title])).toEqual([['gmail', 'Gmail']]);
    expect(open.value).toBe(false);
    open.value = true;
    await nextTick();
    await settle();
    expect(shownTiles()).toHaveLength(24);
  });
});

const INBOXES: InboxChoice[] = [
  { id: 'i-sales', n: 'Sales', chanCnt: 2 },
  { id: 'i-main', n: 'Main', chanCnt: 5 },
  { id: 'i-support', n: 'Support', chanCnt: 0 },
];

function mountHost(first: SetupRequest | null, inboxes: InboxChoice[] = INBOXES) {
  const request = ref<SetupRequest | null>(first);
  const list = ref(inboxes);
  const Host = defineComponent({
    setup: () => () =>
      h(ChannelSetupHost, {
        request: request.value,
        inboxes: list.value,
        'onUpdate:request': (v: SetupRequest | null) => (request.value = v),
      }),
  });
  mountComponent(Host, pinia);
  return { request, list };
}

// The select's test id sits on its focus target, whose value is the chosen label.
const chosenInbox = () => (byTestId('setup-inbox') as HTMLInputElement | null)?.value ?? null;
const activeTab = () => document.body.querySelector('[data-testid^="setup-tab-"][aria-selected="true"]')?.getAttribute('data-testid')?.slice('setup-tab-'.length) ?? null;

// The set-up dialogs that connect for real; the others still say they cannot.
const BUILT = new Set<string>(['email', 'social', 'telegram', 'workplace', 'google', 'globalApps', 'whatsapp']);

describe('set-up dialogs', () => {
  it.each([
    { request: { dialog: 'whatsapp' }, testId: 'whatsapp-setup', title: 'Add WhatsApp Business Channel', tab: null },
    { request: { dialog: 'email', tab: 'broadcast' }, testId: 'email-setup', title: 'Connect Email Channel', tab: 'broadcast' },
    { request: { dialog: 'email' }, testId: 'email-setup', title: 'Connect Email Channel', tab: 'gmail' },
    { request: { dialog: 'social', tab: 'tiktok' }, testId: 'social-setup', title: 'Connect Social Channels', tab: 'tiktok' },
    { request: { dialog: 'telegram', tab: 'business' }, testId: 'telegram-setup', title: 'Connect Telegram', tab: 'business' },
    { request: { dialog: 'workplace', tab: 'teams' }, testId: 'workplace-setup', title: 'Connect Workplace Channels', tab: 'teams' },
    { request: { dialog: 'google', tab: 'reviews' }, testId: 'google-setup', title: 'Connect Google Business Profile', tab: 'reviews' },
    { request: { dialog: 'globalApps', tab: 'viber' }, testId: 'global-apps-setup', title: 'Connect Global Messaging Apps', tab: 'viber' },
    { request: { dialog: 'globalApps', tab: 'nope' }, testId: 'global-apps-setup', title: 'Connect Global Messaging Apps', tab: 'line' },
  ] as { request: SetupRequest; testId: string; title: string; tab: string | null }[])(
    '$request.dialog $request.tab: "$title" on tab $tab, "Main" preselected, unavailable said plainly where not built',
    async ({ request, testId, title, tab }) => {
      mountHost(request);
      await settle();
      expect(byTestId(testId)).not.toBeNull();
      expect(text('setup-title')).toBe(title);
      expect(activeTab()).toBe(tab);
      expect(chosenInbox()).toBe('Main');
      if (!BUILT.has(request.dialog)) {
        expect(text('setup-unavailable')).toContain('This set-up is not available yet in this version. Nothing has been connected or changed.');
        // Nothing offers to connect: the only actions close the dialog.
        const names = [...byTestId(testId)!.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') ?? b.textContent?.trim());
        expect(new Set(names)).toEqual(new Set(['Close']));
      } else {
        expect(byTestId('setup-unavailable')).toBeNull();
      }
    },
  );

  it('preselects the first inbox without "Main", and an inbox list that arrives late', async () => {
    const { list } = mountHost({ dialog: 'telegram', tab: 'bot' }, []);
    await settle();
    expect(byTestId('setup-inbox')).toBeNull();
    expect(byTestId('setup-no-inbox')).not.toBeNull();
    list.value = [INBOXES[2], INBOXES[0]];
    await settle();
    expect(chosenInbox()).toBe('Support');
    list.value = INBOXES;
    await settle();
    // The choice stands while it is still offered.
    expect(chosenInbox()).toBe('Support');
  });

  it('clears the request when closed, and a new request opens its dialog afresh', async () => {
    const { request } = mountHost({ dialog: 'social', tab: 'twitter' });
    await settle();
    byTestId('setup-tab-linkedin')!.click();
    await settle();
    expect(activeTab()).toBe('linkedin');
    request.value = { dialog: 'social', tab: 'twitter' };
    await settle();
    expect(activeTab()).toBe('twitter');
    byTestId('setup-close')!.click();
    await settle();
    expect(request.value).toBeNull();
    expect(byTestId('social-setup')).toBeNull();
  });
});
