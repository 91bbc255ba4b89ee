import { describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import type { ConversationRow } from '../types';
import type { ReplyRequest, SendHandle, DeliveryOutcome } from './sender';
import { useComposer, type ComposerEnv, type PickerControls } from './useComposer';
import { createDrafts, type Drafts } from '../store/drafts';

/** A composer over fakes: a box whose caret the test sets, a sender that records and answers as told. */
function setup(opts: { stored?: boolean; outcome?: DeliveryOutcome; colleague?: string; confirm?: boolean; staged?: number; drafts?: Drafts } = {}) {
  const row = ref<ConversationRow | undefined>({ id: 'c1', c: 'tw', n: '+14155550100', tc: '+14155550100' });
  let caret = { start: 0, end: 0 };
  const sent: ReplyRequest[] = [];
  const stagedSends: Array<[string, string]> = [];
  const payments: ConversationRow[] = [];
  const picker = ref<PickerControls | null>({ selectNext: vi.fn(), selectPrev: vi.fn(), selectCurrent: vi.fn() });
  const env: ComposerEnv = {
    sender: {
      send(req: ReplyRequest): SendHandle {
        sent.push(req);
        return { tempId: 'tmp-1', stored: Promise.resolve(opts.stored ?? true), delivered: Promise.resolve(opts.outcome ?? { kind: 'queued' }) };
      },
      inOrder: (_c, task) => task(),
    } as ComposerEnv['sender'],
    typing: { input: vi.fn(), stop: vi.fn(), isTyping: () => false },
    notify: vi.fn(),
    t: (s) => s,
    confirmTeammateReplying: vi.fn(async () => opts.confirm ?? false),
    colleagueTyping: () => opts.colleague ?? '',
    snippets: { resolveSnippetTokens: (text) => text.replace('{FIRST}', 'there'), recordSnippetUsage: vi.fn() },
    shorten: async () => ({ shortUrl: 'https://qmr.link/abc', savedChars: 40 }),
    seams: {
      attachments: { stagedCount: () => opts.staged ?? 0, sendStaged: (id, caption) => void stagedSends.push([id, caption]) },
      openPaymentRequest: (r) => void payments.push(r),
    },
    setTimeout: (fn) => (fn(), 0),
    drafts: opts.drafts ?? createDrafts(),
  };
  const scope = effectScope();
  const c = scope.run(() =>
    useComposer(row, { caret: () => caret, focusAt: vi.fn() }, picker, env),
  )!;
  const type = (text: string) => {
    c.newMsg.value = text;
    caret = { start: text.length, end: text.length };
    c.handleComposerInput();
  };
  const key = (k: string, extra: Record<string, unknown> = {}) => c.handleComposerKeyDown({ key: k, preventDefault: vi.fn(), ...extra });
  return { c, row, env, sent, stagedSends, payments, picker, type, key, scope, setCaret: (s: number, e = s) => (caret = { start: s, end: e }) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('the text of each conversation', () => {
  it('is kept as its draft while another conversation is open, whatever row objects the list hands over', async () => {
    const drafts = createDrafts();
    drafts.writeDraft('c2', 'kept from before');
    const { c, row } = setup({ drafts });
    const first = row.value!;
    c.newMsg.value = 'half a reply';
    row.value = { id: 'c2', c: 'wa' };
    await nextTick();
    expect(drafts.readDraft('c1')).toBe('half a reply');
    expect(c.newMsg.value).toBe('kept from before');
    row.value = { id: 'c2', c: 'wa' }; // the list replaced its row objects
    await nextTick();
    expect(c.newMsg.value).toBe('kept from before');
    c.newMsg.value = '';
    expect(drafts.allDrafts()).toEqual({ c1: 'half a reply' }); // an emptied box clears its draft
    row.value = { ...first }; // a fresh object for the first conversation
    await nextTick();
    expect(c.newMsg.value).toBe('half a reply');
  });

  it('holds the text being typed, so it outlives the composer and anything reading the drafts sees it', () => {
    const drafts = createDrafts();
    const { c, scope } = setup({ drafts });
    c.newMsg.value = 'written before going back to the list';
    expect(drafts.allDrafts()).toEqual({ c1: 'written before going back to the list' });
    scope.stop();
    expect(drafts.readDraft('c1')).toBe('written before going back to the list');
  });

  it('shows a draft written from elsewhere for the open conversation', async () => {
    const drafts = createDrafts();
    const { c } = setup({ drafts });
    drafts.writeDraft('c1', 'handed over from another page');
    drafts.writeDraft('c2', 'not the open one');
    await nextTick();
    expect(c.newMsg.value).toBe('handed over from another page');
  });

  it('a sent reply does not stay as the draft of the conversation that was left meanwhile', async () => {
    const drafts = createDrafts();
    const { c, row, type, key } = setup({ drafts });
    type('on its way');
    key('Enter');
    row.value = { id: 'c2', c: 'wa' }; // switched before the reply was stored
    await settle();
    expect(drafts.readDraft('c1')).toBe('');
    expect(c.newMsg.value).toBe('');
  });
});

describe('sending', () => {
  it('sends the normalised text with Enter, empties the box once stored, and ignores a second Enter meanwhile', async () => {
    const { c, sent, key, type } = setup();
    type('\u201CHi\u201D \u2014 ok\n');
    key('Enter');
    key('Enter');
    await settle();
    expect(sent.map((r) => r.text)).toEqual(['"Hi" - ok']);
    expect(c.newMsg.value).toBe('');
  });

  it('puts the text back when the reply could be neither sent nor kept', async () => {
    const { c, key, type } = setup({ stored: false, outcome: { kind: 'not-stored' } });
    type('precious words');
    key('Enter');
    await settle();
    expect(c.newMsg.value).toBe('precious words');
  });

  it('sends nothing for blank text, and Shift+Enter is left to the box', async () => {
    const { sent, key, type } = setup();
    type('   ');
    key('Enter');
    type('line one');
    key('Enter', { shiftKey: true });
    await settle();
    expect(sent).toEqual([]);
  });

  it.each([
    [false, []],
    [true, ['while Theo types']],
  ])('asks first while a colleague types ("Send Anyway": %s)', async (confirm, texts) => {
    const { sent, env, key, type } = setup({ colleague: 'Theo', confirm });
    type('while Theo types');
    key('Enter');
    await settle();
    expect(env.confirmTeammateReplying).toHaveBeenCalledWith('Theo');
    expect(sent.map((r) => r.text)).toEqual(texts);
  });

  it('hands staged files over with the text as caption instead of sending a reply', async () => {
    const { c, sent, stagedSends, key, type } = setup({ staged: 2 });
    type('  the invoice  ');
    key('Enter');
    await settle();
    expect(stagedSends).toEqual([['c1', 'the invoice']]);
    expect(sent).toEqual([]);
    expect(c.newMsg.value).toBe('');
  });

  it('opens the payment request for "/pay" instead of sending', async () => {
    const { c, sent, payments, key, type } = setup();
    type('/PAY');
    c.closeSlashPicker();
    key('Tab');
    await settle();
    expect(payments.map((r) => r.id)).toEqual(['c1']);
    expect(sent).toEqual([]);
    expect(c.newMsg.value).toBe('');
  });

  it('sends social actions with their extras and leaves the box alone', async () => {
    const { c, sent } = setup({ staged: 1 });
    c.newMsg.value = 'draft';
    await c.send({ text: '[Action] Buy', extras: { meta_type: 'postback', meta_data: { payload: 'BUY' } } });
    expect(sent).toEqual([{ row: expect.objectContaining({ id: 'c1' }), text: '[Action] Buy', metaTag: undefined, extras: { meta_type: 'postback', meta_data: { payload: 'BUY' } } }]);
    expect(c.newMsg.value).toBe('draft');
  });
});

describe('the "/" picker, emojis and suggestions', () => {
  it('opens on "/" after a blank, drives the picker with the keys, and puts the chosen snippet in place of the command', () => {
    const { c, picker, key, type } = setup();
    type('Hello /gre');
    expect(c.slash).toMatchObject({ open: true, query: 'gre', slashAt: 6 });
    key('ArrowDown');
    key('Enter');
    expect(picker.value!.selectNext).toHaveBeenCalled();
    expect(picker.value!.selectCurrent).toHaveBeenCalled();
    c.onSelectSnippet({ id: 1, shortcut: 'greet', title: 'Welcome', content: 'Hi {FIRST}!', category: 'shared', channels: 'all', is_favorite: 1 });
    expect(c.newMsg.value).toBe('Hello Hi there! ');
    expect(c.slash.open).toBe(false);
    type('Hello /gre ');
    expect(c.slash.open).toBe(false);
  });

  it('inserts an emoji at the caret but refuses a blocked one', () => {
    const { c, setCaret } = setup();
    c.newMsg.value = 'Thanks!';
    setCaret(6);
    c.onSelectEmoji({ i: '🙂', u: '1f642', n: ['slightly smiling face'] });
    expect(c.newMsg.value).toBe('Thanks🙂!');
    c.onSelectEmoji({ i: '🖕', u: '1f595', n: ['middle finger'] });
    expect(c.newMsg.value).toBe('Thanks🙂!');
  });

  it('replaces or appends assistant replies', () => {
    const { c } = setup();
    c.onInsertAiReply('First draft');
    expect(c.newMsg.value).toBe('First draft');
    c.onInsertAiReply('More');
    expect(c.newMsg.value).toBe('First draft\n\nMore');
    c.onInsertAiReply('Instead', true);
    expect(c.newMsg.value).toBe('Instead');
    c.handleApplySmartReply('Smart');
    expect(c.newMsg.value).toBe('Smart');
  });
});

describe('banners', () => {
  it('forgets a dismissed compliance alert once the text is clean, and a dismissed link once another is written', async () => {
    const { c } = setup();
    c.newMsg.value = 'what the hell';
    expect(c.showCompliance.value).toBe(true);
    c.complianceDismissed.value = true;
    expect(c.showCompliance.value).toBe(false);
    c.newMsg.value = 'what the heck';
    await nextTick();
    c.newMsg.value = 'damn';
    expect(c.showCompliance.value).toBe(true);

    const long = 'https://shop.example.com/products/outdoor/jackets/storm?ref=1';
    c.newMsg.value = `see ${long}`;
    expect(c.showLongLink.value).toBe(true);
    c.dismissedLink.value = c.longLink.value;
    expect(c.showLongLink.value).toBe(false);
    c.newMsg.value = `see ${long}&more=2`;
    expect(c.showLongLink.value).toBe(true);
    await c.shortenInFlightUrl();
    expect(c.newMsg.value).toBe('see https://qmr.link/abc');
  });
});
