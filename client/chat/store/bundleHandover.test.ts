// The chat workspace's hand-over out of the embedded bundle: the outbox goes
// out first, then drafts and the text being typed travel and are put back.
import { describe, expect, it, vi } from 'vitest';
import { nextTick, reactive, ref } from 'vue';
import { createHandover } from '../../core/offline/handover';
import type { ConversationRow } from '../types';
import { collectChatPart, readChatPart, restoreChatPart, useBundleHandover, type ChatHandoverView } from './bundleHandover';

/** A workspace with rows, a selection and (maybe) a mounted composer. */
function workspace(rows: ConversationRow[], selected = '', box: string | null = null) {
  const state = reactive({ rows, selected, box, selects: [] as string[] });
  const view: ChatHandoverView = {
    rows: () => state.rows,
    selectedId: () => state.selected,
    byId: (id) => state.rows.find((r) => r.id === id),
    select: (id) => {
      state.selects.push(id);
      state.selected = id;
    },
    composerText: () => state.box,
    fillComposer: (text) => {
      if (state.box === null) return false;
      if (!state.box) state.box = text;
      return true;
    },
  };
  return { state, view };
}

describe('collecting', () => {
  it('takes every kept draft and the open conversation\'s box, not its stale draft', () => {
    const { view } = workspace(
      [
        { id: 'a', nm: 'draft a' },
        { id: 'b' },
        { id: 'open', nm: 'old text of the open one' },
        { _id: 'c', nm: 'draft c' },
      ] as ConversationRow[],
      'open',
      'typed now',
    );
    expect(collectChatPart(view)).toEqual({
      drafts: [
        { id: 'a', text: 'draft a' },
        { id: 'c', text: 'draft c' },
      ],
      open: { id: 'open', text: 'typed now' },
    });
  });

  it.each([
    ['a composer not mounted: the open row\'s draft', null, { id: 'open', text: 'old' }],
    ['an empty box: no open text', '', undefined],
  ])('%s', (_name, box, open) => {
    const { view } = workspace([{ id: 'open', nm: 'old' }] as ConversationRow[], 'open', box);
    expect(collectChatPart(view)?.open).toEqual(open);
  });

  it('nothing typed anywhere: nothing travels', () => {
    expect(collectChatPart(workspace([{ id: 'a' }] as ConversationRow[]).view)).toBeUndefined();
  });
});

describe('reading what arrived', () => {
  it.each([
    ['not an object', 'text', null],
    ['no drafts and no open text', { drafts: [] }, null],
    [
      'bad entries dropped, extra fields left behind',
      { drafts: [{ id: 'a', text: 'x', evil: 1 }, { id: '', text: 'y' }, { id: 'b', text: 5 }, null], open: { id: 'o' } },
      { drafts: [{ id: 'a', text: 'x' }] },
    ],
    ['open text only', { open: { id: 'o', text: 't' } }, { drafts: [], open: { id: 'o', text: 't' } }],
  ])('%s', (_name, raw, expected) => {
    expect(readChatPart(raw)).toEqual(expected);
  });
});

describe('restoring', () => {
  it('fills loaded rows without replacing their own drafts and keeps the rest waiting', () => {
    const { state, view } = workspace([{ id: 'a' }, { id: 'b', nm: 'own' }] as ConversationRow[]);
    const rest = restoreChatPart(
      { drafts: [{ id: 'a', text: 'A' }, { id: 'b', text: 'B' }, { id: 'later', text: 'L' }], open: { id: 'o', text: 'T' } },
      view,
    );
    expect(state.rows.map((r) => r.nm)).toEqual(['A', 'own']);
    expect(rest).toEqual({ drafts: [{ id: 'later', text: 'L' }], open: { id: 'o', text: 'T' } });
  });

  it.each([
    ['a mounted empty box is filled', '', 'T', undefined],
    ['a mounted box with text keeps it', 'mine', 'mine', undefined],
    ['no box yet: the row keeps the text for it', null, null, 'T'],
  ])('the open conversation: %s', (_name, box, boxAfter, rowDraft) => {
    const { state, view } = workspace([{ id: 'o' }] as ConversationRow[], 'o', box);
    expect(restoreChatPart({ drafts: [], open: { id: 'o', text: 'T' } }, view)).toBeNull();
    expect(state.box).toBe(boxAfter);
    expect(state.rows[0].nm).toBe(rowDraft);
  });
});

describe('the chat page\'s hand-over', () => {
  it('before leaving: the outbox is sent and idle before anything is collected', async () => {
    const order: string[] = [];
    const { view } = workspace([{ id: 'o' }] as ConversationRow[], 'o', 'typed');
    const h = createHandover();
    const outbox = {
      notifySocketConnected: vi.fn(async () => void order.push('flush started')),
      whenIdle: vi.fn(async () => void order.push('flush finished')),
    };
    const collect = vi.spyOn(view, 'composerText');
    collect.mockImplementation(() => {
      order.push('collected');
      return 'typed';
    });
    useBundleHandover({ view, outbox, changes: () => 0, handover: h });
    expect(await h.prepare()).toEqual({ chat: { drafts: [], open: { id: 'o', text: 'typed' } } });
    expect(order).toEqual(['flush started', 'flush finished', 'collected']);
  });

  it('on arrival: opens the conversation and fills its box once rows and composer are there', async () => {
    const { state, view } = workspace([], '', null);
    const tick = ref(0);
    const h = createHandover();
    // The live page takes the hand-over before the chat page has loaded.
    h.deliver({ chat: { drafts: [{ id: 'd', text: 'kept' }], open: { id: 'o', text: 'typed' } } });
    const stop = useBundleHandover({
      view,
      outbox: { notifySocketConnected: async () => undefined, whenIdle: async () => undefined },
      changes: () => [state.rows.length, state.box, tick.value],
      handover: h,
    });
    expect(state.selects).toEqual(['o']);

    state.rows.push({ id: 'd' } as ConversationRow, { id: 'x' } as ConversationRow);
    await nextTick();
    expect(state.rows[0].nm).toBe('kept');
    state.box = ''; // the composer of "o" mounts
    await nextTick();
    expect(state.box).toBe('typed');

    // Placed once: a later change of the box is the user's own.
    state.box = '';
    await nextTick();
    expect(state.box).toBe('');
    expect(state.selects).toEqual(['o']);
    stop();
  });
});
