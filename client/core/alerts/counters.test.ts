import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { effectScope } from 'vue';
import { useAlertCounters } from './counters';
import { usePushNotificationStore } from './pushNotification';
import { unreadTitle } from './title';
import { readMarksKey } from './unread';
import type { BadgeServiceObject } from './badge';
import { FakeAudio } from './testAudio';

const answers = new Map<string, () => Response>();
const fetchMock = vi.fn(async (url: string) => {
  const answer = answers.get(url);
  if (!answer) throw new TypeError('Failed to fetch');
  return answer();
});
const json = (body: unknown) => () => new Response(JSON.stringify(body));
const CUSTOMER = '/proc2/chat?a=listchat&lf=100&l=100&p=1';
const INTERNAL = '/proc2/chat?a=listchat&lf=100&l=100&p=1&c=it';

function setup() {
  const doc = { title: 'Quillmere' };
  const badges: number[] = [];
  const badge = { update: (n: number) => badges.push(n) } as unknown as BadgeServiceObject;
  const scope = effectScope();
  const c = scope.run(() => useAlertCounters({ user: () => ({ id: 'u1', email: 'ann@example.com' }), badge, doc }))!;
  return { c, doc, badges, scope };
}

/** The title over the next `n` seconds, one entry per second. */
async function titles(doc: { title: string }, n: number) {
  const seen = [doc.title];
  for (let i = 0; i < n; i++) {
    await vi.advanceTimersByTimeAsync(1000);
    seen.push(doc.title);
  }
  return seen;
}

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  answers.clear();
  FakeAudio.reset();
  vi.stubGlobal('Audio', FakeAudio);
  vi.stubGlobal('fetch', fetchMock);
  vi.useFakeTimers({ now: Date.UTC(2024, 0, 3, 12, 0) });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('unread title', () => {
  it.each([
    [1, '(1) New message! - Quillmere'],
    [2, '(2) New messages! - Quillmere'],
    [100, '(100) New messages! - Quillmere'],
  ])('%i unread', (count, text) => {
    expect(unreadTitle(count)).toBe(text);
  });

  it('alternates every second with the plain title, and a new start replaces the old one', async () => {
    const { c, doc } = setup();
    c.startTitleAnimation(2);
    expect(await titles(doc, 3)).toEqual(['(2) New messages! - Quillmere', 'Quillmere', '(2) New messages! - Quillmere', 'Quillmere']);

    c.startTitleAnimation(0); // at least 1
    expect(await titles(doc, 2)).toEqual(['(1) New message! - Quillmere', 'Quillmere', '(1) New message! - Quillmere']);
    expect(vi.getTimerCount()).toBe(1); // one title interval at a time

    c.stopTitleAnimation();
    expect(await titles(doc, 2)).toEqual(['Quillmere', 'Quillmere', 'Quillmere']);
  });
});

describe('counters', () => {
  it('publish the total to the badge; 0 stops the title, a change restarts a running one', async () => {
    const { c, doc, badges } = setup();
    c.setChatUnreadCount(3);
    c.setInternalUnreadCount(2);
    expect([c.unreadCount.value, badges.at(-1)]).toEqual([5, 5]);
    expect(doc.title).toBe('Quillmere'); // nothing started the title yet

    c.startTitleAnimation();
    expect(doc.title).toBe('(5) New messages! - Quillmere');
    c.setChatUnreadCount(-7);
    expect([c.unreadChatCount.value, c.unreadCount.value]).toEqual([0, 2]);
    expect(doc.title).toBe('(2) New messages! - Quillmere');

    c.setUnreadCount(0);
    expect(await titles(doc, 2)).toEqual(['Quillmere', 'Quillmere', 'Quillmere']);
    expect(badges.at(-1)).toBe(0);
  });

  it('a new unread message sets or bumps the total, sounds and flashes', async () => {
    const { c, doc, badges } = setup();
    c.triggerNewUnreadMessage();
    expect([c.unreadCount.value, badges.at(-1), doc.title]).toEqual([1, 1, '(1) New message! - Quillmere']);
    c.triggerNewUnreadMessage(100);
    expect([c.unreadCount.value, badges.at(-1), doc.title]).toEqual([100, 100, '(100) New messages! - Quillmere']);
    c.triggerNewUnreadMessage(-1);
    expect(c.unreadCount.value).toBe(101);
    await Promise.resolve();
    expect(FakeAudio.log).toEqual(Array(3).fill('/audio/chime-classic.mp3@0.8'));
  });

  it('a new message while muted changes the counts and title but stays silent', () => {
    const { c, doc } = setup();
    c.setSoundMute(true);
    c.triggerNewUnreadMessage(3);
    expect([c.unreadCount.value, doc.title]).toEqual([3, '(3) New messages! - Quillmere']);
    expect(FakeAudio.log).toEqual([]);
  });

  it('mute goes through the alert store and is shared with it', () => {
    const { c } = setup();
    expect(c.toggleSoundMute()).toBe(true);
    expect([usePushNotificationStore().isSoundMuted, c.isSoundMuted.value]).toEqual([true, true]);
    usePushNotificationStore().setSoundMute(false);
    expect(c.isSoundMuted.value).toBe(false);
  });
});

describe('fetching unread counts', () => {
  it('fills both counters from the two lists', async () => {
    localStorage.setItem(readMarksKey('u1'), JSON.stringify({ t1: 900 }));
    answers.set(CUSTOMER, json({ result: [{ id: 'a', ur: 2 }, { id: 'b', ur: 0 }, { id: 'c', ur: 5 }] }));
    answers.set(INTERNAL, json([
      { id: 't1', ur: 4, s: 'u2', d: 900 }, // read up to its last message
      { id: 't2', ur: 1, s: 'u2', d: 950 },
      { id: 't3', ur: 6, s: 'u1', d: 990 }, // my own message last
      { id: 't4', s: 'u3', d: 999 }, // no count: one
    ]));
    const { c, badges } = setup();
    await c.fetchUnreadCounts();
    expect([c.unreadChatCount.value, c.unreadInternalCount.value, c.unreadCount.value, badges.at(-1)]).toEqual([7, 2, 9, 9]);
    expect(fetchMock.mock.calls.map((call) => call[0]).sort()).toEqual([CUSTOMER, INTERNAL]);
  });

  it.each<[string, () => void, number[]]>([
    ['the customer request fails', () => {
      answers.set(INTERNAL, json([{ id: 'x', ur: 2, s: 'u2' }]));
    }, [4, 2]],
    ['the internal answer is an error page', () => {
      answers.set(CUSTOMER, json([{ ur: 9 }]));
      answers.set(INTERNAL, () => new Response('<html>oops</html>', { status: 500 }));
    }, [9, 1]],
    ['both fail', () => undefined, [4, 1]],
  ])('when %s the other counter still updates and the failed one keeps its value', async (_n, arrange, expected) => {
    const { c } = setup();
    c.setChatUnreadCount(4);
    c.setInternalUnreadCount(1);
    arrange();
    await c.fetchUnreadCounts();
    expect([c.unreadChatCount.value, c.unreadInternalCount.value]).toEqual(expected);
  });
});
