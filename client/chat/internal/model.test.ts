import { createHash } from 'node:crypto';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Gvars } from '../../core/stores/gvars';
import {
  REMOVED_MAX_AGE_MS,
  canUserViewChannel,
  formatUnreadBadge,
  getChatDisplayName,
  getDeterministicDmId,
  getDmConvoId,
  getUnreadCount,
  getUnreadCounts,
  isAdministrator,
  loadRemovedTopics,
  mergeTeamUsers,
  removedTopicsKey,
  saveRemovedTopics,
  teamUserName,
  type ChatContext,
  type InternalRow,
} from './model';

const ME = '675bf6004388e4d5fbe1f518';
const PEER = '675d4780bb1a5677bce8740d';
const OTHER = '675e9900586145e3aead0fb7';
const TOPIC = 'topic00000000000000000001';

const GROUPS = {
  [ME]: { id: ME, t: 'u', n: 'Ada', e: 'ada@acme.test', iga: [] },
  [PEER]: { id: PEER, t: 'u', n: 'Milo', iga: [TOPIC] },
  [OTHER]: { id: OTHER, t: 'u', n: 'Aggie', iga: [] },
};

function ctx(over: Partial<ChatContext> = {}): ChatContext {
  const groups = over.groups ?? GROUPS;
  return {
    teamUsers: mergeTeamUsers(groups, []),
    userId: ME,
    email: 'ada@acme.test',
    gvars: { UID: ME, IGA: [] },
    groups,
    removed: {},
    rows: [],
    now: 1_800_000_000_000,
    ...over,
  };
}

describe('direct-message id', () => {
  it.each([
    [ME, PEER],
    [PEER, ME],
    ['b', 'a'],
    ['10', '9'],
  ])('%s with %s is the first 24 hex digits of MD5 of the ids sorted as text', (a, b) => {
    const expected = createHash('md5').update([a, b].sort().join(':')).digest('hex').slice(0, 24);
    expect(getDeterministicDmId(a, b)).toBe(expected);
    expect(getDeterministicDmId(b, a)).toBe(expected);
    expect(expected).toMatch(/^[0-9a-f]{24}$/);
  });

  it('prefers an existing row: exact members, then tc the peer, then tc the user with the peer sending; local rows last', () => {
    const dm = getDeterministicDmId(ME, PEER);
    const cases: Array<[InternalRow[], string]> = [
      [[], dm],
      [[{ id: 'pair', gr: [PEER, ME] }], 'pair'],
      [[{ id: 'by-tc', tc: PEER }], 'by-tc'],
      [[{ id: 'reverse', tc: ME, s: PEER }], 'reverse'],
      [[{ id: 'local', tc: PEER, isTemp: true }, { id: 'real', gr: [ME, PEER] }], 'real'],
      [[{ id: 'three', gr: [ME, PEER, OTHER] }], dm],
      [[{ id: TOPIC, t: 'i', tc: PEER }], dm],
    ];
    for (const [rows, want] of cases) expect(getDmConvoId(PEER, rows, ME)).toBe(want);
  });
});

describe('administrator test', () => {
  it.each([
    [{ su: true }, true],
    [{ is_super: true }, true],
    [{ isSuper: true }, true],
    [{ role: 'admin' }, true],
    [{ role: 'owner' }, true],
    [{ UROLE: 'admin' }, true],
    [{ R: ['c', 'a'] }, true],
    [{ r: { su: 1 } }, true],
    [{ roles: 'c, a' }, true],
    [{ R: 'admin' }, false],
    [{ R: ['c', 'ct'], role: 'agent' }, false],
    [{ su: 'yes' }, false],
    [{}, false],
  ])('%j → %s', (g, want) => expect(isAdministrator(g as Gvars)).toBe(want));
});

describe('who may see a row', () => {
  const topic = (over: Partial<InternalRow> = {}): InternalRow => ({ id: TOPIC, t: 'i', c: 'it', g: TOPIC, ...over });
  const cases: Array<[string, InternalRow, Partial<ChatContext>, boolean]> = [
    ['no user id', topic({ gr: [PEER], private: true }), { userId: '' }, true],
    ['direct row without members', { id: 'd', tc: PEER }, {}, true],
    ['direct row with the user', { id: 'd', gr: [ME, PEER] }, {}, true],
    ['direct row of two others', { id: 'd', gr: [PEER, OTHER] }, {}, false],
    ['topic removed from the user this week', topic({ gr: [ME] }), { removed: { [TOPIC]: { id: TOPIC, n: 'x', removedAt: 1_800_000_000_000 - 1000, gr: [] } } }, false],
    ['topic removed more than 7 days ago, still a member', topic({ gr: [ME] }), { removed: { [TOPIC]: { id: TOPIC, n: 'x', removedAt: 1_800_000_000_000 - REMOVED_MAX_AGE_MS - 1, gr: [] } } }, true],
    ['member list with the user', topic({ gr: [PEER, ME] }), {}, true],
    ['member list without the user', topic({ gr: [PEER], private: true }), {}, false],
    ['member list holding a team user with the user\'s e-mail', topic({ gr: ['alias'] }), { teamUsers: [{ id: 'alias', n: 'Ada (old)', e: 'ADA@acme.test', iga: [] }, ...mergeTeamUsers(GROUPS, [])] }, true],
    ['members from the groups entry', topic(), { groups: { ...GROUPS, [TOPIC]: { t: 'i', gr: [ME] } } }, true],
    ['members from the team users\' accessible ids, user not among them', topic({ private: true }), {}, false],
    ['no members known, in the user\'s IGA', topic({ g: 'elsewhere' }), { groups: {}, gvars: { IGA: [TOPIC] } }, true],
    ['no members known, open, user without accessible ids', topic({ g: 'elsewhere' }), { groups: {} }, true],
    ['no members known, private', topic({ g: 'elsewhere', private: 1 }), { groups: {} }, false],
    ['no members known, open, user with other accessible ids', topic({ g: 'elsewhere' }), { groups: {}, gvars: { IGA: ['other'] } }, false],
    ['no members known, open, administrator with other accessible ids', topic({ g: 'elsewhere' }), { groups: {}, gvars: { IGA: ['other'], R: ['a'] } }, true],
  ];
  it.each(cases)('%s', (_name, row, over, want) => {
    expect(canUserViewChannel({ ...row }, ctx(over))).toBe(want);
  });

  it('stores the visibility list it found back into the row', () => {
    const row: InternalRow = { id: TOPIC, t: 'i', g: TOPIC };
    canUserViewChannel(row, ctx());
    expect(row.gr).toEqual([PEER]);
  });
});

describe('unread counts', () => {
  const base = { userId: ME, email: 'ada@acme.test', readTs: {} as Record<string, number>, messages: {} };
  const dm = getDeterministicDmId(ME, PEER);

  it.each([
    ['the platform count', [{ id: TOPIC, g: TOPIC, t: 'i', ur: 3, s: PEER, d: 100 }], {}, {}, 3],
    ['own last message', [{ id: TOPIC, g: TOPIC, t: 'i', ur: 3, s: ME, d: 100 }], {}, {}, 0],
    ['own last message by e-mail', [{ id: TOPIC, g: TOPIC, t: 'i', ur: 3, s: 'ada@acme.test', d: 100 }], {}, {}, 0],
    ['system last message', [{ id: TOPIC, g: TOPIC, t: 'i', ur: 3, s: 's', d: 100 }], {}, {}, 0],
    ['read at the last message', [{ id: TOPIC, g: TOPIC, t: 'i', ur: 3, s: PEER, d: 100 }], { [TOPIC]: 100 }, {}, 0],
    ['read before the last message', [{ id: TOPIC, g: TOPIC, t: 'i', ur: 3, s: PEER, d: 100 }], { [TOPIC]: 99 }, {}, 3],
    ['a true flag counts one', [{ id: TOPIC, g: TOPIC, t: 'i', ur: true, s: PEER, d: 100 }], {}, {}, 1],
    [
      'loaded messages: others\', newer than the mark, not read',
      [{ id: TOPIC, g: TOPIC, t: 'i', ur: 9, s: PEER, d: 100 }],
      { [TOPIC]: 50 },
      { [TOPIC]: { a: { s: PEER, d: 40 }, b: { s: PEER, d: 60 }, c: { s: ME, d: 70 }, e: { s: PEER, d: 80, st: 'read' }, f: { s: OTHER, d: 90 } } },
      2,
    ],
  ] as const)('topic: %s', (_n, rows, readTs, messages, want) => {
    expect(getUnreadCount({ topic: TOPIC }, rows as unknown as InternalRow[], { ...base, readTs: { ...readTs }, messages: messages as never })).toBe(want);
  });

  it('teammate: sums the direct rows with the peer, by id or by member rules, against the peer\'s mark', () => {
    const rows: InternalRow[] = [
      { id: dm, ur: 2, s: PEER, d: 100 },
      { id: 'old', tc: PEER, ur: 1, s: PEER, d: 50 },
      { id: 'group', t: 'i', g: 'group', gr: [ME, PEER], ur: 5, s: PEER, d: 100 },
    ];
    expect(getUnreadCount({ peer: PEER }, rows, base)).toBe(3);
    expect(getUnreadCount({ peer: PEER }, rows, { ...base, readTs: { [PEER]: 60 } })).toBe(2);
  });

  it('counts every topic and teammate in one pass exactly as one at a time', () => {
    const TOPIC2 = 'topic00000000000000000002';
    const rows: InternalRow[] = [
      { id: TOPIC, g: TOPIC, t: 'i', ur: 4, s: PEER, d: 100 },
      { id: 'thread', g: TOPIC, ur: 2, s: OTHER, d: 90 },
      { id: 'by-tc', tc: TOPIC2, ur: 1, s: PEER, d: 80 },
      { id: 'by-members', gr: [ME, TOPIC2, PEER], ur: 3, s: PEER, d: 70 },
      { id: dm, ur: 2, s: PEER, d: 100 },
      { id: 'dm-by-members', gr: [ME, OTHER], ur: 1, s: OTHER, d: 60 },
      { id: 'dm-to-me', tc: ME, s: PEER, ur: 5, d: 50 },
      { id: 'dm-both-rules', tc: PEER, gr: [PEER, ME], ur: 1, s: PEER, d: 40 },
      { id: 'mine', tc: OTHER, ur: 7, s: ME, d: 30 },
      { id: 'read', tc: OTHER, ur: 7, s: OTHER, d: 20 },
      { id: 'channel-with-peer', t: 'i', g: 'channel-with-peer', gr: [ME, PEER], ur: 9, s: PEER, d: 10 },
      { id: 'loaded', tc: OTHER, ur: 9, s: OTHER, d: 95 },
    ];
    const input = { ...base, readTs: { read: 25, [TOPIC2]: 75 }, messages: { loaded: { a: { s: OTHER, d: 95 }, b: { s: OTHER, d: 94, st: 'read' } } } as never };
    const topics = [TOPIC, TOPIC2, 'channel-with-peer'];
    const peers = [PEER, OTHER];
    const all = getUnreadCounts(topics, peers, rows, input);
    for (const t of topics) expect([t, all.topics.get(t)]).toEqual([t, getUnreadCount({ topic: t }, rows, input)]);
    for (const p of peers) expect([p, all.peers.get(p)]).toEqual([p, getUnreadCount({ peer: p }, rows, input)]);
    // Not all zero: the fixture exercises every rule with something to count.
    expect([...all.topics.values(), ...all.peers.values()].every((n) => n > 0)).toBe(true);
  });

  it.each([
    [0, ''],
    [-1, ''],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
  ])('badge of %i is "%s"', (n, want) => expect(formatUnreadBadge(n)).toBe(want));
});

describe('names', () => {
  it.each([
    [{ nf: 'Ada', nl: 'Lindqvist', u: 'ada' }, 'Ada Lindqvist'],
    [{ nf: 'Ada', u: 'ada' }, 'ada'],
    [{ u: 'ada' }, 'ada'],
    [{}, 'User 42'],
  ])('team record %j is named %s', (rec, want) => expect(teamUserName(rec, '42')).toBe(want));

  it('merges the groups map users with the team list and sorts them by name', () => {
    const users = mergeTeamUsers(
      { a: { t: 'u', id: 'a', n: 'Zed', iga: ['t1'] }, i: { t: 'i', n: 'Topic' } },
      [{ _id: 'b', nf: 'Bea', nl: 'Berg' }, { id: 'a', nf: 'Al', nl: 'Ant', e: 'al@x' }, 'junk', null],
    );
    expect(users).toEqual([
      { id: 'a', n: 'Al Ant', e: 'al@x', iga: ['t1'] },
      { id: 'b', n: 'Bea Berg', e: '', iga: [] },
    ]);
  });

  it.each([
    ['topic with a name', { id: TOPIC, t: 'i', n: 'Ops' }, 'Ops'],
    ['topic without a name', { id: TOPIC, t: 'i' }, 'Group Topic'],
    ['direct: the peer\'s name', { id: 'd', gr: [ME, PEER], n: 'Ada Lindqvist' }, 'Milo'],
    ['direct, unknown peer: the row name', { id: 'd', tc: 'stranger', n: 'Guest' }, 'Guest'],
    ['direct, unknown peer, row named after the user', { id: 'd', tc: 'stranger', n: 'Ada Lindqvist' }, 'Direct Message'],
  ] as const)('%s', (_n, row, want) => {
    expect(getChatDisplayName(row as InternalRow, { ...ctx(), gvars: { UNAME: 'Ada Lindqvist' } })).toBe(want);
  });
});

describe('removed-topic memory', () => {
  beforeEach(() => localStorage.clear());

  it('drops entries older than 7 days when read, and writes the rest back', () => {
    const now = 1_800_000_000_000;
    saveRemovedTopics(ME, {
      fresh: { id: 'fresh', n: 'Fresh', removedAt: now - REMOVED_MAX_AGE_MS, gr: [PEER] },
      stale: { id: 'stale', n: 'Stale', removedAt: now - REMOVED_MAX_AGE_MS - 1, gr: [] },
    });
    const read = loadRemovedTopics(ME, now);
    expect(Object.keys(read)).toEqual(['fresh']);
    expect(Object.keys(JSON.parse(localStorage.getItem(removedTopicsKey(ME)) ?? '{}'))).toEqual(['fresh']);
  });

  it('reads a damaged store as empty', () => {
    localStorage.setItem(removedTopicsKey(ME), '{not json');
    expect(loadRemovedTopics(ME, Date.now())).toEqual({});
    localStorage.setItem(removedTopicsKey(''), JSON.stringify({ x: 'no object' }));
    expect(loadRemovedTopics('', Date.now())).toEqual({});
  });
});
