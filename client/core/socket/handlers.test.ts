import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { FakeAudio } from '../alerts/testAudio';
import { connected, ME, RECORD } from './testStore';
import { useWsStore } from './wsstore';
import { ALERT_GAP_MS } from './realtime';
import type { Gvars } from '../stores/gvars';

const GROUPS = {
  'g-public': { t: 'i', n: 'General', gr: ['u1', 'u2'] },
  'g-private': { t: 'i', n: 'Managers', private: true, gr: ['u2', 'u3'] },
  u1: { t: 'u', n: 'Ada', iga: ['g-public'] },
};

function setup(record: Gvars = RECORD, routes: Parameters<typeof connected>[1] = {}) {
  const env = connected(record, routes);
  env.global.groups = structuredClone(GROUPS);
  return env;
}

type ConsoleMock = ReturnType<typeof vi.fn<(...args: unknown[]) => void>>;
let warn: ConsoleMock;
let error: ConsoleMock;

beforeEach(() => {
  setActivePinia(createPinia());
  vi.useFakeTimers();
  document.title = 'Quillmere';
  warn = vi.fn<(...args: unknown[]) => void>();
  error = vi.fn<(...args: unknown[]) => void>();
  vi.spyOn(console, 'warn').mockImplementation(warn);
  vi.spyOn(console, 'error').mockImplementation(error);
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const msg = (extra: Record<string, unknown>) => ({ t: '#all#', c: 'conv1', i: 'm1', b: 'hello', ...extra });
const internal = (extra: Record<string, unknown>) => msg({ oc: 'it', ...extra });

describe('new-message counting', () => {
  it.each([
    ['a customer message', 1, 0, msg({ f: '0', chan: 'tw' })],
    ['a customer message with media only', 1, 0, { c: 'conv1', i: 'm1', me: { u: '/f.png' } }],
    ['own message from another window (s is the own id)', 0, 0, msg({ s: ME.id })],
    ['own message by sender id', 0, 0, msg({ f: ME.id })],
    ['own message by e-mail', 0, 0, msg({ s: ME.email })],
    ['a system message', 0, 0, msg({ s: 's' })],
    ['a frame with seq', 0, 0, msg({ seq: 4 })],
    ['typing', 0, 0, msg({ type: 'typing' })],
    ['chat:viewing in action', 0, 0, msg({ action: 'chat:viewing' })],
    ['msg_status', 0, 0, msg({ a: 'msg_status' })],
    ['contacts_merged', 0, 0, msg({ type: 'contacts_merged' })],
    ['contact_created', 0, 0, msg({ a: 'contact_created' })],
    ['type channel_membership', 0, 0, msg({ type: 'channel_membership' })],
    ['type user:presence', 0, 0, msg({ type: 'user:presence' })],
    ['no message id', 0, 0, { c: 'conv1', b: 'x' }],
    ['no body and no media', 0, 0, { c: 'conv1', i: 'm1' }],
    ['internal message in a public topic', 0, 1, internal({ c: 'g-public', is_group: true, s: 'u2', gr: ['u2'] })],
    ['internal message in a topic the groups map knows', 0, 1, internal({ c: 'g-public', s: 'u2' })],
    ['private topic the user is not in', 0, 0, internal({ c: 'g-private', s: 'u2', gr: ['u2', 'u3'] })],
    ['private topic the user is in', 0, 1, internal({ c: 'g-private', s: 'u2', gr: ['u2', 'u1'] })],
    ['private topic without a member list', 0, 1, internal({ c: 'g-private', s: 'u2' })],
    ['a topic unknown to the user, no private flag, members without the user', 0, 0, internal({ c: 'g-secret', t: 'g-secret', s: 'u2', gr: ['u2', 'u3'] })],
    ['a topic unknown to the user, marked private, no member list', 0, 0, internal({ c: 'g-secret', is_group: true, private: true, s: 'u2', gr: [] })],
    ['a topic unknown to the user whose member list holds the user', 0, 1, internal({ c: 'g-new', t: 'g-new', s: 'u2', gr: ['u2', 'u1'] })],
    ['a topic in the record\'s IGA only, members without the user', 0, 1, internal({ c: 'g-public', t: 'g-public', s: 'u2', gr: ['u2', 'u3'] })],
    ['direct message to the user', 0, 1, internal({ c: 'dm1', t: ME.id, s: 'u2' })],
    ['direct message to the organisation', 0, 1, internal({ c: 'dm1', s: 'u2' })],
    ['direct message for someone else', 0, 0, internal({ c: 'dm1', t: 'u3', s: 'u2' })],
    ['direct message for someone else naming the user as member', 0, 1, internal({ c: 'dm1', t: 'u3', s: 'u2', gr: ['u1', 'u2'] })],
    ['internal by `chan`', 0, 1, msg({ chan: 'it', s: 'u2' })],
  ])('%s → customer +%i, internal +%i', (_name, chat, internalCount, frame) => {
    const { global, sock } = setup();
    sock.receive(frame);
    expect([global.unreadChatCount, global.unreadInternalCount, global.unreadCount]).toEqual([chat, internalCount, chat + internalCount]);
    // Every frame that is an object reaches the pages, counted or not.
    expect(useWsStore().msg).toEqual(frame);
  });

  it('an administrator counts private topic messages', () => {
    const { global, sock } = setup({ ...RECORD, R: ['a'] });
    sock.receive(internal({ c: 'g-private', s: 'u2', gr: ['u2', 'u3'] }));
    expect(global.unreadInternalCount).toBe(1);
  });

  it('plays no sound and leaves the title alone for a pushed frame of a topic the user is not in', () => {
    const { global, sock, badge } = setup();
    badge.mockClear();
    sock.receive(internal({ c: 'g-secret', t: 'g-secret', s: 'u2', gr: ['u2', 'u3'] }));
    sock.receive(internal({ c: 'g-secret', is_group: true, private: true, s: 'u2', gr: [] }));
    vi.advanceTimersByTime(ALERT_GAP_MS * 2);
    expect(FakeAudio.log).toEqual([]);
    expect(badge).not.toHaveBeenCalled();
    expect(document.title).toBe('Quillmere');
    expect(global.unreadInternalCount).toBe(0);
  });

  it('says why it drops a message the user should not have received', () => {
    const { sock } = setup();
    sock.receive(internal({ c: 'g-private', s: 'u2', gr: ['u2', 'u3'] }));
    sock.receive(internal({ c: 'dm1', t: 'u3', s: 'u2' }));
    expect(warn.mock.calls.map((c) => c[0])).toEqual([
      '[ZizuVad Security] Unexpected private group message received for non-member topic:',
      '[ZizuVad Security] Unexpected direct message received for unauthorized recipient:',
    ]);
  });

  it('a new message updates the badge, plays the customer sound and flashes the title with the total', () => {
    const { global, sock, badge } = setup();
    global.unreadChatCount = 2;
    global.syncTotalUnread();
    badge.mockClear();
    sock.receive(msg({ f: '0' }));
    expect(badge).toHaveBeenLastCalledWith(3);
    expect(FakeAudio.log).toEqual(['/audio/chime-classic.mp3@0.8']);
    expect(document.title).toBe('(3) New messages! - Quillmere');
  });

  it('a burst is counted frame by frame but alerted a few times, ending on the final total', async () => {
    const { global, sock, badge } = setup();
    badge.mockClear();
    for (let n = 0; n < 500; n++) sock.receive(msg({ i: 'm' + n }));
    expect(global.unreadCount).toBe(500);
    await vi.advanceTimersByTimeAsync(ALERT_GAP_MS);
    expect(badge.mock.calls).toEqual([[1], [500]]);
    expect(FakeAudio.log).toHaveLength(2);
    expect(document.title).toBe('(500) New messages! - Quillmere');
    // After a quiet gap the next message alerts at once again.
    await vi.advanceTimersByTimeAsync(ALERT_GAP_MS);
    sock.receive(msg({ i: 'late' }));
    expect(badge).toHaveBeenLastCalledWith(501);
  });
});

describe('read receipts', () => {
  it.each([
    ['a', { a: 'chat_read', c: 'conv1' }],
    ['type', { type: 'chat_read', c: 'conv1' }],
    ['b', { b: 'chat_read', c: 'conv1' }],
  ])('chat_read in %s refetches both unread counts', async (_field, frame) => {
    const { global, sock, net } = setup();
    net.fn.mockClear();
    net.calls.length = 0;
    global.unreadChatCount = 7;
    sock.receive(frame);
    await vi.advanceTimersByTimeAsync(0);
    expect(net.callsTo('/proc2/chat?a=listchat').map((c) => c.url)).toEqual([
      '/proc2/chat?a=listchat&lf=100&l=100&p=1',
      '/proc2/chat?a=listchat&lf=100&l=100&p=1&c=it',
    ]);
    expect(global.unreadChatCount).toBe(0);
  });
});

describe('topic membership and deletion', () => {
  it.each([
    ['removed', { type: 'channel_membership', c: 'g-public', removed: ['u1'] }, false],
    ['a member list without the user', { a: 'channel_membership', topic_id: 'g-public', gr: ['u2', 'u3'] }, false],
    ['a member list without the user, but added', { type: 'channel_membership', c: 'g-public', gr: ['u2'], added: ['u1'] }, true],
    ['topic deleted', { type: 'channel_deleted', id: 'g-public' }, false],
  ])('%s', (_name, frame: Record<string, unknown>, kept) => {
    const { global, sock } = setup();
    sock.receive(frame);
    expect('g-public' in global.groups).toBe(kept);
    expect(global.gvars.IGA?.includes('g-public')).toBe(kept);
    if (frame.type !== 'channel_deleted') expect((global.groups.u1.iga as string[]).includes('g-public')).toBe(kept);
  });

  it('an addition joins the topic to the record and the own entry and takes the new member list', () => {
    const { global, sock } = setup({ ...RECORD, IGA: undefined });
    sock.receive({ type: 'channel_membership', id: 'g-private', gr: ['u2', 'u3', 'u1'] });
    expect(global.gvars.IGA).toEqual(['g-private']);
    expect(global.groups.u1.iga).toEqual(['g-public', 'g-private']);
    expect(global.groups['g-private'].gr).toEqual(['u2', 'u3', 'u1']);
    expect(global.groups['g-private'].n).toBe('Managers');
  });
});

describe('presence frames', () => {
  it('teammates viewing and typing are recorded with the field fallbacks', () => {
    const { global, sock } = setup();
    sock.receive({ type: 'chat:viewing', chatId: 'conv1', userId: 'u2', userName: 'Theo', avatar: '/a.png', state: true });
    sock.receive({ action: 'chat:viewing', c: 'conv1', s: 'u3', name: 'Milo' });
    sock.receive({ a: 'chat:typing', c: 'conv1', f: 'u4', UN: 'Bea', typing: true });
    expect(global.getThreadViewers('conv1').map((p) => [p.uid, p.name, p.avatar])).toEqual([
      ['u2', 'Theo', '/a.png'],
      ['u3', 'Milo', ''],
    ]);
    expect(global.getThreadTypers('conv1').map((p) => p.name)).toEqual(['Bea']);
    expect(global.getTypingText('conv1')).toBe('Bea is typing...');
  });

  it.each([
    ['viewing state false', { type: 'chat:viewing', chatId: 'conv1', userId: 'u2', state: false }, 'viewers'],
    ['viewing false', { type: 'chat:viewing', chatId: 'conv1', userId: 'u2', viewing: false }, 'viewers'],
    ['a "stop"', { type: 'chat:viewing', a: 'stop', chatId: 'conv1', userId: 'u2' }, 'viewers'],
    ['typing 0', { type: 'chat:typing', chatId: 'conv1', userId: 'u2', typing: 0 }, 'typers'],
    ['typing "0"', { type: 'chat:typing', chatId: 'conv1', userId: 'u2', typing: '0' }, 'typers'],
    ['typing state false', { type: 'chat:typing', chatId: 'conv1', userId: 'u2', state: false }, 'typers'],
  ])('%s ends the entry', (_name, frame, role) => {
    const { global, sock } = setup();
    const kind = role === 'viewers' ? 'chat:viewing' : 'chat:typing';
    sock.receive({ type: kind, chatId: 'conv1', userId: 'u2', userName: 'Theo' });
    const read = () => (role === 'viewers' ? global.getThreadViewers('conv1') : global.getThreadTypers('conv1'));
    expect(read()).toHaveLength(1);
    sock.receive(frame);
    expect(read()).toHaveLength(0);
    expect(global.getTypingText('conv1')).toBe('');
  });

  it('contact presence: online unless told otherwise, by the first id field present', () => {
    const { global, sock } = setup();
    sock.receive({ type: 'user:presence', userId: 'c1' });
    sock.receive({ type: 'user:presence', id: 'c2', online: false });
    sock.receive({ a: 'user:presence', s: 'c3', status: 'offline' });
    sock.receive({ action: 'user:presence', tc: 'c4', online: true });
    expect(['c1', 'c2', 'c3', 'c4', 'c5'].map((id) => global.isContactOnline(id))).toEqual([true, false, false, true, false]);
  });

  it('a presence answer is merged and announced; a version code is announced', () => {
    const { global, sock } = setup();
    const seen: unknown[] = [];
    const onPresence = (e: Event) => seen.push(['presence', (e as CustomEvent).detail]);
    const onVc = (e: Event) => seen.push(['vc', (e as CustomEvent).detail]);
    window.addEventListener('quillmere:presence', onPresence);
    window.addEventListener('quillmere:vc', onVc);
    global.presenceMap = { u2: 'online', u3: 'online' };
    sock.receive({ a: 'presence', presence: { u3: 'offline', u4: 'push_reachable' }, VC: '42' });
    sock.receive({ type: 'presence', presence: 'not a map' });
    window.removeEventListener('quillmere:presence', onPresence);
    window.removeEventListener('quillmere:vc', onVc);
    expect(global.presenceMap).toEqual({ u2: 'online', u3: 'offline', u4: 'push_reachable' });
    expect(seen).toEqual([
      ['presence', { u3: 'offline', u4: 'push_reachable' }],
      ['vc', '42'],
    ]);
  });
});

describe('commands', () => {
  it('"reloadgvars" waits a random time, reloads the record and re-applies the user background unsaved', async () => {
    const record = { ...RECORD, BGu: { t: 'p', h: 3, m: 'dark' }, BGo: { t: 'g', h: 1 } };
    const { global, sock, net } = setup(RECORD, { '/proc2/getvars': record, '/proc2/': { ok: true } });
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const theme = global.themeI;
    sock.receive({ a: 'reloadgvars' });
    await vi.advanceTimersByTimeAsync(1499);
    expect(net.callsTo('/proc2/getvars')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(net.callsTo('/proc2/getvars')).toHaveLength(1);
    expect(global.themeI).toBe(theme + 1);
    expect(global.gvars.BGu).toEqual({ t: 'p', h: 3, m: 'dark' });
    expect(net.callsTo('/proc2/usersettings')).toHaveLength(0);
  });

  it('"reloadpage" reloads after a random wait', async () => {
    const { sock } = setup();
    const reload = vi.spyOn(window.location, 'reload').mockImplementation(() => {});
    vi.spyOn(Math, 'random').mockReturnValue(0.999);
    sock.receive({ a: 'reloadpage' });
    await vi.advanceTimersByTimeAsync(2996);
    expect(reload).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ a: 'signout', reason: 'admin' }, 'admin'],
    [{ a: 'signout' }, 'inactivity'],
  ])('"signout" signs out with the reason', async (frame, reason) => {
    const { global, sock, net } = setup(RECORD, { '/signout': { ok: true } });
    const signedOut = vi.fn();
    window.addEventListener('quillmere-signout', signedOut, { once: true });
    const replace = vi.spyOn(window.location, 'replace').mockImplementation(() => {});
    sock.receive(frame);
    expect(signedOut).toHaveBeenCalled();
    expect(global.gLoaded).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(net.callsTo('/signout')[0].url).toContain('/signout?reason=' + reason);
    expect(replace).toHaveBeenCalledWith('/signin?reason=' + reason);
  });
});

describe('bad frames', () => {
  it.each([
    ['invalid JSON', '{"a":'],
    ['a list', '[1,2,3]'],
    ['a number', '42'],
    ['null', 'null'],
    ['a binary frame', new ArrayBuffer(4)],
  ])('%s is dropped with a console line and reaches no page', (_name, data) => {
    const { global, sock } = setup();
    sock.onmessage?.({ data });
    expect(useWsStore().msg).toEqual({ default: true });
    expect(error).toHaveBeenCalled();
    expect(global.unreadCount).toBe(0);
  });

  it('fields of the wrong type change nothing and throw nothing', () => {
    const { global, sock } = setup();
    const frames = [
      { type: 'channel_membership', c: { x: 1 }, removed: 'u1', gr: [{ toString: 'x' }, null] },
      { type: 'channel_membership', c: 'g-public', gr: 7, added: { u1: true } },
      { type: 'chat:viewing', chatId: ['conv1'], userId: 5 },
      { type: 'chat:typing', c: 'constructor', s: '__proto__', typing: true },
      { type: 'user:presence', userId: null, id: {} },
      { a: 'presence', presence: { u2: 5, u3: null } },
      { c: 'conv1', i: 'm', b: null, me: null },
      { VC: { toString: 'boom' } },
    ];
    for (const f of frames) expect(() => sock.receive(f)).not.toThrow();
    expect(global.unreadCount).toBe(0);
    expect('g-public' in global.groups).toBe(true);
    expect(global.presenceMap).toEqual({});
    expect(global.getTypingText('constructor')).toBe('');
  });
});
