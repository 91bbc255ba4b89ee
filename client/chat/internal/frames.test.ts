import { afterEach, describe, expect, it, vi } from 'vitest';
import { interpretInternalFrame, type InternalFrameContext } from './frames';
import { mergeTeamUsers, type InternalRow } from './model';
import { TYPING_IDLE_MS, TYPING_THROTTLE_MS, createTypingIndicator } from './typing';

const ME = 'me';
const PEER = 'peer';
const OPEN = 'open-topic';
const SECRET = 'secret-topic';
const groups = {
  [ME]: { id: ME, t: 'u', n: 'Ada', iga: [OPEN] },
  [PEER]: { id: PEER, t: 'u', n: 'Milo', iga: [OPEN, SECRET] },
  [OPEN]: { id: OPEN, t: 'i', n: 'General', gr: [ME, PEER], topic: true },
};
const topicRow: InternalRow = { id: OPEN, t: 'i', c: 'it', g: OPEN, gr: [ME, PEER], n: 'General' };

function ctx(over: Partial<InternalFrameContext> = {}): InternalFrameContext {
  return {
    userId: ME,
    email: '',
    gvars: { UID: ME, IGA: [OPEN] },
    groups,
    teamUsers: mergeTeamUsers(groups, []),
    removed: {},
    rows: [topicRow],
    now: Date.now(),
    orgId: 'org1',
    shownId: '',
    hasFocus: true,
    topics: [topicRow],
    ...over,
  };
}

describe('frames, in order', () => {
  const cases: Array<[string, unknown, Record<string, unknown>]> = [
    ['an assistant frame', { oc: 'ai-assistant', c: OPEN, i: 'x', b: 'hi' }, { kind: 'ignore' }],
    ['not an object', ['c', 'i'], { kind: 'ignore' }],
    ['the user removed from a topic', { action: 'topic_member_removed', uid: ME, topicId: OPEN, topicName: 'General' }, { kind: 'close', reason: 'removed', topic: OPEN, name: 'General' }],
    ['the user left a topic', { type: 'topic_left', u: ME, c: OPEN, n: 'General' }, { kind: 'close', reason: 'self' }],
    ['someone else removed', { action: 'topic_member_removed', uid: PEER, topicId: OPEN }, { kind: 'ignore' }],
    ['membership of another organisation', { type: 'channel_membership', c: OPEN, gr: [PEER], os: 'org2' }, { kind: 'ignore' }],
    ['membership removing the user by list', { a: 'ugr', c: OPEN, gr: [PEER], by: PEER }, { kind: 'membership', selfRemoved: true, removed: [ME], added: [] }],
    ['membership adding the user', { type: 'channel_membership', c: 'new', gr: [ME, PEER], added: [ME], by: PEER, n: 'Ops' }, { kind: 'membership', selfAdded: true, name: 'Ops' }],
    ['membership with malformed lists', { type: 'channel_membership', c: OPEN, gr: 'x', added: 7, removed: { a: 1 } }, { kind: 'membership', selfRemoved: false, selfAdded: false }],
    ['membership without a topic', { type: 'channel_membership', gr: [ME] }, { kind: 'ignore' }],
    ['deletion by the user', { type: 'channel_deleted', c: OPEN, by: ME }, { kind: 'deleted', reason: 'silent', had: true }],
    ['deletion by another', { a: 'channel_deleted', id: OPEN, by: PEER, by_name: 'Milo' }, { kind: 'deleted', reason: 'deleted', byName: 'Milo' }],
    ['inbox deletion of another organisation', { ty: 'inbox', a: 'd', c: OPEN, os: 'org2' }, { kind: 'ignore' }],
    ['own typing', { type: 'typing', c: OPEN, s: ME }, { kind: 'ignore' }],
    ['a teammate typing', { action: 'typing', c: 'dm1', s: PEER, typing: true }, { kind: 'typing', conv: 'dm1', typer: PEER, on: true }],
    ['a teammate stopping', { type: 'typing', c: 'dm1', f: PEER, typing: 0 }, { kind: 'typing', on: false }],
    ['a read receipt', { type: 'chat_read', c: 'dm1', b: 'chat_read' }, { kind: 'read', conv: 'dm1', st: 'read' }],
    ['a delivery state', { a: 'msg_status', c: 'dm1', st: 'delivered' }, { kind: 'read', st: 'delivered' }],
    ['the platform\'s answer to a send', { rpi: 'tmp-1', i: 'm1', c: 'dm1' }, { kind: 'rpi', temp: 'tmp-1', id: 'm1' }],
    ['a message without id', { c: 'dm1', b: 'x', oc: 'it' }, { kind: 'ignore' }],
    ['a customer message', { c: 'dm1', i: 'm', b: 'x', oc: '14155550100' }, { kind: 'ignore' }],
    ['a message of another organisation', { c: 'dm1', i: 'm', b: 'x', oc: 'it', s: PEER, t: ME, os: 'org2' }, { kind: 'ignore' }],
    ['a direct message to the user', { c: 'dm1', i: 'm', b: 'x', oc: 'it', s: PEER, t: ME }, { kind: 'message', topic: false, counted: true }],
    ['a direct message to someone else', { c: 'dm1', i: 'm', b: 'x', oc: 'it', s: PEER, t: 'third' }, { kind: 'ignore' }],
    ['a direct message whose members leave the user out', { c: 'dm1', i: 'm', b: 'x', s: PEER, t: ME, gr: [PEER, 'third'] }, { kind: 'ignore' }],
    ['a message in a joined topic', { c: OPEN, i: 'm', me: '/f.png', oc: 'it', s: PEER, t: OPEN }, { kind: 'message', topic: true, counted: true }],
    ['a private topic the user is not in', { c: SECRET, i: 'm', b: 'plan', oc: 'it', s: PEER, t: SECRET, is_group: true, private: true, gr: [PEER] }, { kind: 'ignore' }],
    ['an unknown topic whose members are not users', { c: SECRET, i: 'm', b: 'plan', oc: 'it', s: PEER, t: SECRET, gr: ['x1', 'x2'] }, { kind: 'ignore' }],
    ['an unknown private topic without members', { c: 'ghost', i: 'm', b: 'plan', s: PEER, t: 'ghost', private: true }, { kind: 'ignore' }],
    ['the user\'s own message', { c: OPEN, i: 'm', b: 'x', s: ME, t: OPEN }, { kind: 'message', counted: false }],
  ];
  it.each(cases)('%s', (_n, frame, want) => {
    expect(interpretInternalFrame(frame, ctx())).toMatchObject(want);
  });

  it('counts a message of the shown conversation only while the window has no focus', () => {
    const frame = { c: OPEN, i: 'm', b: 'x', s: PEER, t: OPEN };
    expect(interpretInternalFrame(frame, ctx({ shownId: OPEN }))).toMatchObject({ counted: false });
    expect(interpretInternalFrame(frame, ctx({ shownId: OPEN, hasFocus: false }))).toMatchObject({ counted: true });
  });

  it('computes added and removed from the old member list when the frame leaves them out', () => {
    const action = interpretInternalFrame({ type: 'channel_membership', c: OPEN, gr: [ME, 'third'], by: PEER }, ctx());
    expect(action).toMatchObject({ added: ['third'], removed: [PEER], selfRemoved: false, selfAdded: false });
  });
});

describe('own typing indicator', () => {
  afterEach(() => vi.useRealTimers());

  function setup() {
    vi.useFakeTimers();
    const sent: Array<[string, boolean]> = [];
    const t = createTypingIndicator({ now: () => Date.now(), send: (target, on) => sent.push([target.conv, on]) });
    return { t, sent };
  }
  const dm = { conv: 'dm1', channel: 'it', peer: PEER };

  it('sends at most every 2.5 s while typing and stops 3.5 s after the last keystroke', () => {
    const { t, sent } = setup();
    t.input(dm, 'h');
    vi.advanceTimersByTime(TYPING_THROTTLE_MS - 1);
    t.input(dm, 'he');
    expect(sent).toEqual([['dm1', true]]);
    vi.advanceTimersByTime(1);
    t.input(dm, 'hel');
    expect(sent).toEqual([['dm1', true], ['dm1', true]]);
    vi.advanceTimersByTime(TYPING_IDLE_MS - 1);
    expect(sent.length).toBe(2);
    vi.advanceTimersByTime(1);
    expect(sent.at(-1)).toEqual(['dm1', false]);
    expect(t.isTyping()).toBe(false);
  });

  it.each([
    ['a blank box', (t: ReturnType<typeof createTypingIndicator>) => t.input(dm, '   ')],
    ['switching conversation', (t: ReturnType<typeof createTypingIndicator>) => t.input({ conv: 'dm2', channel: 'it', peer: 'x' }, 'a')],
    ['sending or leaving the box', (t: ReturnType<typeof createTypingIndicator>) => t.stop()],
  ])('stops on %s', (_n, act) => {
    const { t, sent } = setup();
    t.input(dm, 'hello');
    act(t);
    expect(sent[1]).toEqual(['dm1', false]);
    vi.advanceTimersByTime(TYPING_IDLE_MS * 2);
    expect(sent.filter(([c, on]) => c === 'dm1' && !on)).toHaveLength(1);
  });
});
