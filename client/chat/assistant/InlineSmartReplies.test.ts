// The smart-reply bar with fake timers: when it asks, what it shows, what it reuses.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { mountComponent, unmountAll } from '../../tests/unit/mountComponent';
import InlineSmartReplies from './InlineSmartReplies.vue';
import { clearMemoryCache } from './smartReplies';
import { defineComponent, effectScope, h, provide } from 'vue';
import ComposerSmartReplies from './ComposerSmartReplies.vue';
import { suggestionCacheKey } from './rowCache';
import { useConversationList } from '../list/useConversationList';
import { cachedRow, fakeEnv, fakePlatform, pagedList } from '../list/testPlatform';
import type { ConversationRow } from '../types';

let pinia: Pinia;
const ANSWER = { ok: true, result: { replies: [{ label: 'One', text: 'first reply' }, { label: 'Two', text: 'second reply' }] } };
const chips = () => [...document.querySelectorAll('[data-testid="smart-reply-chip"]')].map((c) => c.textContent?.replace(/\s+/g, ' ').trim());

beforeEach(() => {
  vi.useFakeTimers();
  pinia = createPinia();
  setActivePinia(pinia);
  window.location.hash = '#/chat';
});
afterEach(() => {
  unmountAll();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  clearMemoryCache();
  localStorage.clear();
});

async function mountBar(lastMessage: Record<string, unknown>) {
  const onApply = vi.fn();
  mountComponent(InlineSmartReplies, pinia, { chatId: 'c1', chat: { id: 'c1', n: 'Ana Ruiz', c: 'tw' }, lastMessage, onApplySuggestion: onApply });
  await vi.advanceTimersByTimeAsync(349);
  return onApply;
}

describe('InlineSmartReplies', () => {
  it('asks after 350 ms of quiet and shows two chips; a chip is applied', async () => {
    const platform = fakeFetch({ '/proc2/ai': ANSWER });
    const onApply = await mountBar({ b: 'When are you open?', d: 1000 });
    expect(platform.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await vi.runOnlyPendingTimersAsync();
    const body = JSON.parse(String(platform.calls[0].init.body));
    expect(body).toMatchObject({ action: 'suggest_reply_options', format_json: true, custom_payload: { tone: 'friendly', count: 2 } });
    expect(body.prompt).toContain('Customer message: "When are you open?". Customer name: "Ana"');
    expect(chips()).toEqual(['One:first reply', 'Two:second reply']);
    (document.querySelector('[data-testid="smart-reply-chip"]') as HTMLElement).click();
    expect(onApply).toHaveBeenCalledWith('first reply');
  });

  it("makes no request when the last message is the agent's own", async () => {
    const platform = fakeFetch({ '/proc2/ai': ANSWER });
    await mountBar({ b: 'We open at 9', d: 1000, s: 'u1' });
    await vi.runOnlyPendingTimersAsync();
    expect(platform.calls).toEqual([]);
    expect(chips()).toEqual([]);
  });

  it('reuses the pair after a reload, and asks again when the tone changes', async () => {
    const platform = fakeFetch({ '/proc2/ai': ANSWER });
    await mountBar({ b: 'Price?', d: 1000 });
    await vi.runOnlyPendingTimersAsync();
    expect(platform.calls).toHaveLength(1);
    unmountAll();
    clearMemoryCache(); // a new page: only local storage remains
    await mountBar({ b: 'Price?', d: 1000 });
    await vi.runOnlyPendingTimersAsync();
    expect(platform.calls).toHaveLength(1);
    expect(chips()).toEqual(['One:first reply', 'Two:second reply']);
    (document.querySelector('[data-testid="smart-reply-tone"]') as HTMLElement).click();
    await vi.runOnlyPendingTimersAsync();
    [...document.querySelectorAll('.q-item')].find((i) => i.textContent?.includes('Sales Closer'))!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await vi.runOnlyPendingTimersAsync();
    expect(platform.calls).toHaveLength(2);
    expect(JSON.parse(String(platform.calls[1].init.body)).custom_payload.tone).toBe('sales');
  });

  it('falls back to keyword suggestions with the first name when the service fails', async () => {
    fakeFetch({ '/proc2/ai': { ok: false, error: 'down' } });
    await mountBar({ b: 'How much does it cost?', d: 1000 });
    await vi.runOnlyPendingTimersAsync();
    expect(chips()[0]).toBe('Estimate:Hi Ana, our rates depend on the exact project scope. Could you share a few more details?');
  });
});

describe('the row level of the cache', () => {
  // The chat page: a conversation list and the composer's bar, the bar handing its suggestions to the list.
  async function page(listRoutes: Parameters<typeof fakePlatform>[0], cached: ConversationRow[] = []) {
    const fx = fakeEnv(fakePlatform(listRoutes).fetch);
    fx.cached.push(...cached.map(cachedRow));
    const scope = effectScope();
    const list = scope.run(() => useConversationList(fx.env))!;
    await list.start();
    const Page = defineComponent(() => {
      provide(suggestionCacheKey, list.cacheSuggestions);
      return () => h(ComposerSmartReplies, { row: list.rows.value[0] });
    });
    mountComponent(Page, pinia);
    await vi.runOnlyPendingTimersAsync();
    return { ...fx, list, stop: () => scope.stop() };
  }
  const ROW = { id: 'aaaaaaaaaaaaaaaaaaaaaaaa', c: 'tw', n: 'Ana Ruiz', b: 'Price?', d: 1000, s: '' };

  it('is written to the device with the row, reused after a reload that kept only the device copy, and dropped on a tone change', async () => {
    const platform = fakeFetch({ '/proc2/ai': ANSWER });
    const first = await page({ 'a=listchat': pagedList(() => [{ ...ROW, g: 'ib-main', gr: ['ib-main'] }]) });
    expect(platform.calls).toHaveLength(1);
    // The list's first page was written when it loaded; the cached pair writes its row once more, alone.
    expect(first.saved.map((w) => w.rows.length)).toEqual([1, 1]);
    const written = structuredClone(first.saved[1].rows[0]);
    expect(written).toMatchObject({ id: ROW.id, ai_suggestions_d: 1000, _h: 'friendly' });
    expect(written.ai_suggestions).toEqual([{ label: 'One', text: 'first reply' }, { label: 'Two', text: 'second reply' }]);
    expect(typeof written.ai_suggestions_timestamp).toBe('number');
    first.stop();
    unmountAll();

    // A new page, offline: memory and local storage are gone, the list comes from the device.
    clearMemoryCache();
    localStorage.clear();
    await page({ 'a=listchat': () => new TypeError('offline') }, [written]);
    expect(platform.calls).toHaveLength(1);
    expect(chips()).toEqual(['One:first reply', 'Two:second reply']);

    (document.querySelector('[data-testid="smart-reply-tone"]') as HTMLElement).click();
    await vi.runOnlyPendingTimersAsync();
    [...document.querySelectorAll('.q-item')].find((i) => i.textContent?.includes('Professional'))!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    await vi.runOnlyPendingTimersAsync();
    expect(platform.calls).toHaveLength(2);
    expect(JSON.parse(String(platform.calls[1].init.body)).custom_payload.tone).toBe('professional');
  });
});
