import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { computed } from 'vue';
import { connected, signedIn, RECORD } from './testStore';
import type { Gvars } from '../stores/gvars';

const NOW = Date.UTC(2025, 2, 4, 10, 0);

beforeEach(() => {
  setActivePinia(createPinia());
  vi.useFakeTimers({ now: NOW });
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('typing text', () => {
  it.each([
    ['nobody', [], ''],
    ['one person', ['Theo'], 'Theo is typing...'],
    ['two people', ['Theo', 'Milo'], 'Theo and Milo are typing...'],
    ['three people', ['Theo', 'Milo', 'Bea'], 'Several people are typing...'],
    ['one person reported twice', ['Theo', 'Theo'], 'Theo is typing...'],
  ])('%s', (_name, names, text) => {
    const { global } = signedIn();
    names.forEach((n, i) => global.setTyping('c1', 'u' + (i + 10), n));
    expect(global.getTypingText('c1')).toBe(text);
    expect(global.getTypingSnippet('c1')).toBe(text ? 'typing...' : '');
  });

  it('joins customers typing with teammates typing, without repeats', () => {
    const { global } = signedIn();
    global.setTyping('c1', 'cust', 'Jo Customer');
    global.recordThreadTyper('c1', 'u2', 'Theo');
    expect(global.getTypingText('c1')).toBe('Jo Customer and Theo are typing...');
  });

  it('a typing entry runs out after its duration and is removed 100 ms later with its conversation', async () => {
    const { global } = signedIn();
    global.setTyping('c1', 'u2', 'Theo', true, 3000);
    await vi.advanceTimersByTimeAsync(2999);
    expect(global.getTypingUsers('c1')).toEqual(['Theo']);
    await vi.advanceTimersByTimeAsync(1);
    expect(global.getTypingUsers('c1')).toEqual([]);
    expect(global.typingState).toHaveProperty('c1');
    await vi.advanceTimersByTimeAsync(100);
    expect(global.typingState).toEqual({});
  });

  it('typing again keeps the entry alive; stopping removes it at once; a nameless typer is "Someone"', async () => {
    const { global } = signedIn();
    global.setTyping('c1', 'u2', '');
    await vi.advanceTimersByTimeAsync(4000);
    global.setTyping('c1', 'u2', '');
    await vi.advanceTimersByTimeAsync(4000);
    expect(global.getTypingText('c1')).toBe('Someone is typing...');
    global.setTyping('c1', 'u2', '', false);
    expect(global.typingState).toEqual({});
  });

  it('clearTyping removes one user, or the whole conversation', () => {
    const { global } = signedIn();
    global.setTyping('c1', 'u2', 'Theo');
    global.setTyping('c1', 'u3', 'Milo');
    global.setTyping('c2', 'u2', 'Theo');
    global.clearTyping('c1', 'u2');
    expect(global.getTypingUsers('c1')).toEqual(['Milo']);
    global.clearTyping('c1');
    expect(Object.keys(global.typingState)).toEqual(['c2']);
  });

  it('every change replaces the map, so views re-render', () => {
    const { global } = signedIn();
    const before = global.typingState;
    global.setTyping('c1', 'u2', 'Theo');
    expect(global.typingState).not.toBe(before);
  });
});

describe('teammates on a conversation', () => {
  it('two typing and one viewing: both names, and three participants with the typers first', () => {
    const { global } = signedIn();
    global.recordThreadViewer('c1', 'u4', 'Bea', '/bea.png');
    global.recordThreadViewer('c1', 'u2', 'Theo');
    global.recordThreadTyper('c1', 'u2', 'Theo', '/theo.png');
    global.recordThreadTyper('c1', 'u3', 'Milo');
    expect(global.getTypingText('c1')).toBe('Theo and Milo are typing...');
    const status = global.getCollisionStatus('c1');
    expect(status.allParticipants.map((p) => [p.name, p.typing])).toEqual([
      ['Theo', true],
      ['Milo', true],
      ['Bea', false],
    ]);
    expect(status).toMatchObject({
      hasCollision: true,
      isTyping: true,
      isViewing: true,
      primaryTyperName: 'Theo',
      primaryTyperAvatar: '/theo.png',
      primaryViewerName: 'Bea',
      primaryViewerAvatar: '/bea.png',
    });
  });

  it('without a conversation, or nobody there, the status is empty', () => {
    const { global } = signedIn();
    const empty = {
      hasCollision: false,
      isTyping: false,
      isViewing: false,
      typers: [],
      viewers: [],
      allParticipants: [],
      primaryTyperName: '',
      primaryViewerName: '',
      primaryTyperAvatar: '',
      primaryViewerAvatar: '',
    };
    expect(global.getCollisionStatus('')).toEqual(empty);
    expect(global.getCollisionStatus('c9')).toEqual(empty);
  });

  it('viewers count for 35 s and typers for 6 s; the user\'s own entries never', async () => {
    const { global } = signedIn();
    global.recordThreadViewer('c1', 'u2', 'Theo');
    global.recordThreadViewer('c1', RECORD.UID as string, 'Ada');
    global.recordThreadTyper('c1', 'u3', 'Milo');
    global.recordThreadTyper('c1', RECORD.UID as string, 'Ada');
    expect(global.getThreadViewers('c1').map((p) => p.uid)).toEqual(['u2']);
    expect(global.getThreadTypers('c1').map((p) => p.uid)).toEqual(['u3']);
    expect(global.getTypingText('c1')).toBe('Milo is typing...');
    await vi.advanceTimersByTimeAsync(5999);
    expect(global.getThreadTypers('c1')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(global.getThreadTypers('c1')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(34_999 - 6000);
    expect(global.getThreadViewers('c1')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(global.getThreadViewers('c1')).toHaveLength(0);
  });

  it('a view of the typing text and the collision banner clears when a teammate goes silent', async () => {
    const { global } = signedIn();
    const text = computed(() => global.getTypingText('c1'));
    const banner = computed(() => global.getCollisionStatus('c1').hasCollision);
    global.recordThreadTyper('c1', 'u2', 'Theo');
    expect([text.value, banner.value]).toEqual(['Theo is typing...', true]);
    await vi.advanceTimersByTimeAsync(6100);
    expect(text.value).toBe('');
    global.recordThreadTyper('c1', 'u2', 'Theo', '', false);
    global.recordThreadViewer('c1', 'u2', 'Theo');
    expect(banner.value).toBe(true);
    await vi.advanceTimersByTimeAsync(35_100);
    expect(banner.value).toBe(false);
  });

  it('contact presence is the last flag recorded, with no age limit', async () => {
    const { global } = signedIn();
    global.recordContactPresence('c7');
    await vi.advanceTimersByTimeAsync(86_400_000);
    expect(global.isContactOnline('c7')).toBe(true);
    global.recordContactPresence('c7', false);
    expect(global.isContactOnline('c7')).toBe(false);
  });
});

describe('frames the core sends', () => {
  it('typing, viewing, teammate typing, merged and created contacts carry their fields', () => {
    const { global, sock } = connected({ ...RECORD, UN: 'Ada L', OS: 'org-os' });
    const i = global.instance;
    global.broadcastTyping('c1', 'wa');
    global.broadcastViewing('c1');
    global.broadcastColleagueTyping('c1', false);
    global.broadcastContactsMerged('p1', 's1');
    global.broadcastContactCreated({ i: 42, n: 'Jo' });
    const base = { t: '#all#', f: 'u1', i, in: i };
    expect(sock.frames).toEqual([
      { ...base, type: 'typing', action: 'typing', c: 'c1', s: 'u1', name: 'Ada L', typing: true, chan: 'wa' },
      { ...base, s: 'u1', type: 'chat:viewing', action: 'chat:viewing', chatId: 'c1', userId: 'u1', userName: 'Ada L', state: true, ts: NOW },
      { ...base, s: 'u1', type: 'chat:typing', action: 'chat:typing', chatId: 'c1', userId: 'u1', userName: 'Ada L', state: false, ts: NOW, typing: false },
      { ...base, s: 'u1', type: 'contacts_merged', action: 'reload_chats', primaryId: 'p1', secondaryId: 's1', b: 'reload_chats' },
      {
        ...base,
        s: 'u1',
        os: 'org-os',
        type: 'contact_created',
        action: 'contact_created',
        a: 'contact_created',
        id: '42',
        contact: { i: 42, n: 'Jo' },
        b: 'contact_created',
      },
    ]);
  });

  it.each([
    ['UN', { UN: 'Ada L', NAME: 'Ada Lindqvist', nf: 'A. L.' }, 'Ada L'],
    ['NAME', { UN: undefined, NAME: 'Ada Lindqvist', nf: 'A. L.' }, 'Ada Lindqvist'],
    ['nf', { UN: undefined, nf: 'A. L.' }, 'A. L.'],
    ['nothing', { UN: undefined }, 'Colleague'],
  ])('the sender name comes from %s', (_field, names, expected) => {
    const { global, sock } = connected({ ...RECORD, ...names } as Gvars);
    global.broadcastViewing('c1');
    expect(sock.frames[0].userName).toBe(expected);
  });

  it.each([
    ['whatsapp', 'WA', true],
    ['web chat, padded', ' webchat ', true],
    ['signal', 'sig', true],
    ['no channel', '', true],
    ['SMS', 'tw', false],
    ['e-mail', 'gm', false],
  ])('typing for %s is sent: %s', (_name, chan, sent) => {
    const { global, sock } = connected();
    global.broadcastTyping('c1', chan);
    expect(sock.frames.length === 1).toBe(sent);
    expect(global.isChannelTypingSupported(chan)).toBe(sent);
  });

  it('nothing is sent without a conversation', () => {
    const { global, sock } = connected();
    global.broadcastTyping('', 'wa');
    global.broadcastViewing('');
    global.broadcastColleagueTyping('');
    expect(sock.frames).toEqual([]);
  });
});
