import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { defineComponent, h } from 'vue';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useGlobalStore } from '../../core/stores/global';
import { byTestId, inputOf, mountComponent, notified, settle, typeInto, unmountAll } from '../../tests/unit/mountComponent';
import TagManager from './TagManager.vue';

// The grid is another module's: a stand-in draws one button per row and tool,
// and the add button, so the manager's handling of the grid's clicks is what runs here.
vi.mock('../grid/GridPage.vue', () => ({
  default: defineComponent({
    props: { data: { type: Array, required: true }, tools: { type: Array, default: () => [] } },
    emits: ['clicked'],
    setup(props, { emit }) {
      return () =>
        h('div', [
          h('button', { 'data-testid': 'grid-add', onClick: () => emit('clicked', 'addMain') }),
          ...(props.data as { id: string; n: string }[]).map((row) =>
            h('div', { 'data-testid': `row-${row.id}` }, [
              h('span', row.n),
              ...(props.tools as { name: string }[]).map((t) =>
                h('button', { 'data-testid': `${t.name}-${row.id}`, onClick: () => emit('clicked', [t.name, row.id]) }),
              ),
            ]),
          ),
        ]);
    },
  }),
}));

const TAGS = [
  { i: 'tg1', id: 'r1', n: 'VIP', s: 3 },
  { i: 'tg2', id: 'r2', n: 'Lead', s: 0 },
];

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  useGlobalStore().GET_TAGS = TAGS.map((t) => ({ ...t }));
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const click = async (id: string) => {
  byTestId(id)!.click();
  await settle();
};

describe('tag manager', () => {
  test.each<[string, unknown]>([
    ['a network failure', new TypeError('Failed to fetch')],
    ['an HTTP error', new Response('gateway', { status: 502 })],
    ['ok false', { ok: false }],
  ])('a failed delete (%s) brings the tag back with a negative notice', async (_n, answer) => {
    fakeFetch({ '/proc2/contacts?a=dt': answer });
    const confirm = vi.fn(() => true);
    vi.stubGlobal('confirm', confirm);
    mountComponent(TagManager, pinia, { searchTerm: '' });
    await settle();
    await click('delete-r1');
    expect(confirm).toHaveBeenCalledWith('Are you sure?');
    expect(byTestId('row-r1')).not.toBeNull();
    expect(useGlobalStore().GET_TAGS.map((t) => (t as { id: string }).id)).toEqual(['r1', 'r2']);
    expect(notified.at(-1)?.type).toBe('negative');
  });

  test('a tag without subscribers is deleted without asking; one with subscribers only after yes', async () => {
    const net = fakeFetch({ '/proc2/contacts?a=dt': { ok: true } });
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    mountComponent(TagManager, pinia, { searchTerm: '' });
    await settle();
    await click('delete-r1');
    expect(byTestId('row-r1')).not.toBeNull();
    expect(net.calls).toHaveLength(0);
    await click('delete-r2');
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(byTestId('row-r2')).toBeNull();
    expect(net.calls.map((c) => c.url)).toEqual(['/proc2/contacts?a=dt&id=r2&i=tg2']);
    expect(notified).toHaveLength(0);
  });

  test('create: the name is trimmed, Enter saves, the list is read again and the dialog closes', async () => {
    const net = fakeFetch({ '/proc2/contacts?a=st': { ok: true }, '/proc2/contacts?a=rts': { ok: true, tag: [...TAGS, { i: 'tg3', id: 'r3', n: 'Spring', s: 0 }] } });
    mountComponent(TagManager, pinia, { searchTerm: '' });
    await click('grid-add');
    expect(byTestId('tag-dialog')?.textContent).toContain('Create Tag');
    typeInto('tag-name', '  Spring  ');
    await settle();
    inputOf('tag-name').dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', keyCode: 13 }));
    await settle();
    expect(net.calls[0].url).toBe('/proc2/contacts?a=st&id=add&n=Spring');
    expect(byTestId('row-r3')).not.toBeNull();
    expect(byTestId('tag-dialog')).toBeNull();
  });

  test('edit: the platform\'s err shows in the dialog, which stays open', async () => {
    const net = fakeFetch({ '/proc2/contacts?a=st': { ok: false, err: 'A tag with this name already exists' } });
    mountComponent(TagManager, pinia, { searchTerm: '' });
    await click('edit-r2');
    expect(byTestId('tag-dialog')?.textContent).toContain('Edit Tag');
    expect(inputOf('tag-name').value).toBe('Lead');
    typeInto('tag-name', 'VIP');
    await settle();
    await click('tag-save');
    expect(net.calls[0].url).toBe('/proc2/contacts?a=st&id=r2&n=VIP');
    expect(byTestId('tag-error')?.textContent).toBe('A tag with this name already exists');
    expect(byTestId('tag-dialog')).not.toBeNull();
  });
});
