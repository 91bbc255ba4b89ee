// The chat workspace's hand-over out of the embedded bundle: the outbox goes
// out first, then drafts and the text being typed travel and are put back.
import { describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { createHandover } from '../../core/offline/handover';
import { collectChatPart, readChatPart, restoreChatPart, useBundleHandover, type ChatHandoverView } from './bundleHandover';
import { createDrafts } from './drafts';

/** A workspace with kept drafts, a selection and (maybe) a mounted composer. */
function workspace(kept: Record<string, string>, selected = '', box: string | null = null) {
  const drafts = createDrafts();
  for (const [id, text] of Object.entries(kept)) drafts.writeDraft(id, text);
  const state = reactive({ selected, box, selects: [] as string[] });
  const view: ChatHandoverView = {
    drafts,
    selectedId: () => state.selected,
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
  return { state, view, drafts };
}

describe('collecting', () => {
  it("takes every kept draft and the open conversation's box, not its stale draft", () => {
    const { view } = workspace({ a: 'draft a', open: 'old text of the open one', c: 'draft c' }, 'open', 'typed now');
    expect(collectChatPart(view)).toEqual({
      drafts: [
        { id: 'a', text: 'draft a' },
        { id: 'c', text: 'draft c' },
      ],
      open: { id: 'open', text: 'typed now' },
    });
  });

  it.each([
    ["a composer not mounted: the open conversation's draft", null, { id: 'open', text: 'old' }],
    ['an empty box: no open text', '', undefined],
  ])('%s', (_name, box, open) => {
    const { view } = workspace({ open: 'old' }, 'open', box);
    expect(collectChatPart(view)?.open).toEqual(open);
  });

  it('nothing typed anywhere: nothing travels', () => {
    expect(collectChatPart(workspace({}).view)).toBeUndefined();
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
  it('keeps arriving drafts without replacing drafts written here', () => {
    const { view, drafts } = workspace({ b: 'own' });
    restoreChatPart({ drafts: [{ id: 'a', text: 'A' }, { id: 'b', text: 'B' }] }, view);
    expect(drafts.allDrafts()).toEqual({ a: 'A', b: 'own' });
  });

  it.each([
    ['a mounted empty box is filled', 'o', '', 'T', ''],
    ['a mounted box with text keeps it', 'o', 'mine', 'mine', ''],
    ['no box yet: the draft store keeps the text for it', 'o', null, null, 'T'],
    ["another conversation's box stays untouched; the text waits for this one's", 'x', '', '', 'T'],
  ])('the open conversation: %s', (_name, selected, box, boxAfter, kept) => {
    const { state, view, drafts } = workspace({}, selected, box);
    restoreChatPart({ drafts: [], open: { id: 'o', text: 'T' } }, view);
    expect(state.selected).toBe('o');
    expect(state.box).toBe(boxAfter);
    expect(drafts.readDraft('o')).toBe(kept);
  });
});

describe("the chat page's hand-over", () => {
  it('before leaving: the outbox is sent and idle before anything is collected', async () => {
    const order: string[] = [];
    const { view } = workspace({}, 'o', 'typed');
    const h = createHandover();
    const outbox = {
      notifySocketConnected: vi.fn(async () => void order.push('flush started')),
      whenIdle: vi.fn(async () => void order.push('flush finished')),
    };
    vi.spyOn(view, 'composerText').mockImplementation(() => {
      order.push('collected');
      return 'typed';
    });
    useBundleHandover({ view, outbox, handover: h });
    expect(await h.prepare()).toEqual({ chat: { drafts: [], open: { id: 'o', text: 'typed' } } });
    expect(order).toEqual(['flush started', 'flush finished', 'collected']);
  });

  it('on arrival before the chat page loaded: opens the conversation and keeps the texts once it registers', () => {
    const { state, view, drafts } = workspace({}, '', null);
    const h = createHandover();
    h.deliver({ chat: { drafts: [{ id: 'd', text: 'kept' }], open: { id: 'o', text: 'typed' } } });
    const stop = useBundleHandover({
      view,
      outbox: { notifySocketConnected: async () => undefined, whenIdle: async () => undefined },
      handover: h,
    });
    expect(state.selects).toEqual(['o']);
    expect(drafts.allDrafts()).toEqual({ d: 'kept', o: 'typed' });
    stop();
  });
});
