import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createApp, h, nextTick, reactive, type Component } from 'vue';
import { Quasar } from 'quasar';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import type { ConversationRow as Row } from '../../types';
import { defaultFilters } from '../filters';
import { classifyRow } from '../urgency';
import ChatFilterBar from './ChatFilterBar.vue';
import ConversationPanel from './ConversationPanel.vue';
import ConversationRow from './ConversationRow.vue';
import ScrollChatList from './ScrollChatList.vue';
import SearchBar from './SearchBar.vue';

let pinia: Pinia;
const unmounts: Array<() => void> = [];

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  for (const u of unmounts.splice(0)) u();
  vi.useRealTimers();
});

function mount(component: Component, props: Record<string, unknown>) {
  const el = document.createElement('div');
  document.body.appendChild(el);
  const app = createApp({ render: () => h(component, props) });
  app.use(Quasar, {});
  app.use(pinia);
  app.config.globalProperties.$w = (s: unknown) => String(s);
  app.mount(el);
  unmounts.push(() => {
    app.unmount();
    el.remove();
  });
  return el;
}

const byTest = (el: HTMLElement, id: string) => el.querySelector(`[data-testid="${id}"]`);

describe('search-bar', () => {
  test('reports the trimmed term 300 ms after the last keystroke, at once on a mode change, and clears in order', async () => {
    vi.useFakeTimers();
    const events: unknown[][] = [];
    const el = mount(SearchBar, {
      type: 'chat',
      'onSearchResults': (...a: unknown[]) => events.push(['search-results', ...a]),
      'onSearchClear': () => events.push(['search-clear']),
      'onClear': () => events.push(['clear']),
    });
    const input = el.querySelector('input')!;
    expect(input.placeholder).toBe('Search chats or messages...');
    for (const text of ['in', 'inv', ' invoice ']) {
      input.value = text;
      input.dispatchEvent(new Event('input'));
      vi.advanceTimersByTime(200);
    }
    expect(events).toEqual([]);
    vi.advanceTimersByTime(100);
    expect(events).toEqual([['search-results', 'chat', 'invoice']]);

    (byTest(el, 'search-mode')!.querySelectorAll('button')[1] as HTMLButtonElement).click();
    await nextTick();
    expect(events.at(-1)).toEqual(['search-results', 'contacts', 'invoice']);
    expect(input.placeholder).toBe('Search contacts...');

    await nextTick();
    (byTest(el, 'search-clear') as HTMLElement).click();
    expect(events.slice(-3)).toEqual([['search-clear'], ['clear'], ['search-results', 'contacts', '']]);
  });

  test('the internal types hide the selector', () => {
    const el = mount(SearchBar, { type: 'internal' });
    expect(byTest(el, 'search-mode')).toBeNull();
    expect(el.querySelector('input')!.placeholder).toBe('Search chat...');
  });
});

describe('conversation row', () => {
  const row = (over: Partial<Row>): Row => classifyRow({ id: 'a'.repeat(24), c: 'tw', n: 'Olivia Hartley', l: 'Hartley', b: 'Hello there', d: Math.floor(Date.now() / 1000) - 300, ...over });

  test.each<[string, Partial<Row>, { unread: string | null; bold: boolean; badge: string | null; meta: RegExp }]>([
    ['read SMS', {}, { unread: null, bold: false, badge: null, meta: /^5m$/ }],
    ['unread and urgent', { ur: 3, b: 'This is unacceptable' }, { unread: '3', bold: true, badge: 'Urgent', meta: /^5m$/ }],
    ['e-mail shows its subject', { c: 'gm', sub: 'Invoice', b: 'Please send invoice' }, { unread: null, bold: false, badge: 'Hot Lead', meta: /^5m — Invoice$/ }],
  ])('%s', (_n, over, expected) => {
    const el = mount(ConversationRow, { row: row(over) });
    const root = el.firstElementChild!;
    expect(byTest(el, 'row-unread')?.textContent?.trim() ?? null).toBe(expected.unread);
    expect(root.classList.contains('conv-row--unread')).toBe(expected.bold);
    expect(el.querySelector('.conv-row__tag')?.textContent?.trim() ?? null).toBe(expected.badge);
    expect(byTest(el, 'row-time')!.textContent!.trim()).toMatch(expected.meta);
    expect(byTest(el, 'row-name')!.textContent).toBe('Olivia Hartley');
  });

  test('an urgent row carries the red marker and the initial of the second name', () => {
    const el = mount(ConversationRow, { row: row({ b: 'my order is broken' }) });
    expect((el.firstElementChild as HTMLElement).style.borderLeftColor).toBe('#ef4444');
    expect(el.querySelector('.row-avatar__initial')!.textContent).toBe('H');
  });
});

describe('scroll-chat-list', () => {
  test('six placeholders while the first page loads, three below rows while the next one loads', () => {
    const first = mount(ScrollChatList, { data: [], loading: true });
    expect(first.querySelectorAll('.row-placeholder')).toHaveLength(6);
    const later = mount(ScrollChatList, { data: [{ id: 'b'.repeat(24), n: 'X', d: 1 }], loading: true });
    expect(later.querySelectorAll('.row-placeholder')).toHaveLength(3);
  });

  test('an empty end of the list explains itself and offers a reset while filters are active', () => {
    const onReset = vi.fn();
    const el = mount(ScrollChatList, { data: [], loading: false, moreAllowed: false, activeFilters: 1, onReset });
    expect(byTest(el, 'list-empty')!.textContent).toContain('No conversations match your filters');
    (byTest(el, 'reset-filters') as HTMLElement).click();
    expect(onReset).toHaveBeenCalled();
    const calm = mount(ScrollChatList, { data: [], loading: false, moreAllowed: false, activeFilters: 0 });
    expect(byTest(calm, 'reset-filters')).toBeNull();
  });
});

describe('scroll-chat-list redraws', () => {
  test('a message moving one row to the top redraws that row only; without row marks every shown row is redrawn', async () => {
    const rows: Row[] = Array.from({ length: 6 }, (_, k) => ({ id: String(k + 1).padStart(24, '0'), c: 'tw', n: `Customer ${k + 1}`, b: `message ${k + 1}`, d: 1_760_000_000 - k }));
    const versions = new Map<Row, number>();
    const redraws = async (withMarks: boolean) => {
      const props = reactive({ data: rows.slice(), datadt: 0, rowVersion: withMarks ? (r: Row) => versions.get(r) ?? 0 : undefined });
      const el = document.createElement('div');
      document.body.appendChild(el);
      const app = createApp({ render: () => h(ScrollChatList, props) });
      let updated = 0;
      app.mixin({ updated(this: { $options: { __name?: string } }) {
        if (this.$options.__name === 'ConversationRow') updated++;
      } });
      app.use(Quasar, {});
      app.use(pinia);
      app.config.globalProperties.$w = (t: unknown) => String(t);
      app.mount(el);
      unmounts.push(() => (app.unmount(), el.remove()));
      // a new message for the fourth row: it changes in place and moves up
      const moved = props.data[3];
      moved.b = `news ${withMarks}`;
      moved.d = 1_760_000_100;
      versions.set(moved, (versions.get(moved) ?? 0) + 1);
      props.data = [moved, ...props.data.filter((r) => r !== moved)];
      props.datadt++;
      await nextTick();
      expect(byTest(el, 'row-preview')!.textContent!.trim()).toBe(`news ${withMarks}`);
      return updated;
    };
    expect(await redraws(true)).toBe(1);
    expect(await redraws(false)).toBe(rows.length);
  });
});

describe('filter bar', () => {
  const inboxes = [
    { id: 'a', name: 'Main', color: '#00c5cd' },
    { id: 'b', name: 'Sales', color: '#f59e0b' },
  ];
  const bar = (over: Partial<ReturnType<typeof defaultFilters>>, count: number) =>
    mount(ChatFilterBar, {
      filters: reactive({ ...defaultFilters(), inboxes: ['a', 'b'], ...over }),
      inboxes,
      teammates: [],
      tags: [],
      unreadCount: 7,
      activeFilterCount: count,
      presence: {},
      ownId: 'u1',
    });
  const label = (el: HTMLElement, id: string) => byTest(el, id)!.textContent!.replace(/\s+/g, ' ').trim();

  test('chips read their state; "Clear All" shows only with active filters', () => {
    const calm = bar({}, 0);
    expect(['filter-inboxes', 'filter-status', 'filter-unread', 'filter-channel', 'filter-assignee', 'filter-window', 'filter-tags'].map((id) => label(calm, id))).toEqual([
      'Inboxes (2/2)',
      'Status: Open',
      'Unread (7)',
      'Channel (0)',
      'Assigned: All Conversations',
      '24h SLA: All (No restriction)',
      'Tags (0)',
    ]);
    expect(byTest(calm, 'filter-clear')).toBeNull();
    const busy = bar({ inboxes: ['a'], disposition: 0, window: 'expiring', channels: ['sms', 'gm'] }, 4);
    expect(label(busy, 'filter-inboxes')).toBe('Inboxes (1/2)');
    expect(label(busy, 'filter-status')).toBe('Status: All Statuses');
    expect(label(busy, 'filter-window')).toBe('24h SLA: Expiring Soon (<2h)');
    expect(label(busy, 'filter-channel')).toBe('Channel (2)');
    expect(label(busy, 'filter-clear')).toContain('Clear All (4)');
  });
});

describe('conversation panel header', () => {
  const sms: Row = { id: 'a'.repeat(24), c: 'tw', n: 'Ava Stone', tc: '+14155550100', x: 'c'.repeat(24), d: 20 };
  const mail: Row = { id: 'b'.repeat(24), c: 'gm', n: 'Ava Stone', tc: 'ava@stone.io', x: 'c'.repeat(24), d: 10 };

  test('a contact with several conversations gets the "Contact Channels" switcher, newest marked Recent', async () => {
    const switched: string[] = [];
    const el = mount(ConversationPanel, { row: mail, contactChats: [sms, mail], onSwitch: (id: string) => switched.push(id) });
    expect(byTest(el, 'conversation-channel')).toBeNull();
    (byTest(el, 'contact-channels') as HTMLElement).click();
    await vi.waitFor(() => expect(document.querySelectorAll('[data-testid="contact-channel"]')).toHaveLength(2));
    const items = [...document.querySelectorAll<HTMLElement>('[data-testid="contact-channel"]')];
    expect(items.map((i) => i.textContent!.replace(/\s+/g, ' ').trim())).toEqual([
      expect.stringContaining('(Recent)'),
      expect.not.stringContaining('Recent'),
    ]);
    expect(items[1].textContent).toContain('ava@stone.io');
    items[0].click();
    expect(switched).toEqual([sms.id]);
  });

  test('a single conversation shows its channel as a plain badge', () => {
    const el = mount(ConversationPanel, { row: sms, contactChats: [sms] });
    expect(byTest(el, 'contact-channels')).toBeNull();
    expect(byTest(el, 'conversation-channel')).not.toBeNull();
  });
});
