import { describe, expect, it, vi } from 'vitest';
import { hashFormOf, rewritePathAddress } from './index';

const at = (pathname: string, search = '', hash = '') => ({ pathname, search, hash });

describe('path-form route addresses at start-up', () => {
  it.each<[string, ReturnType<typeof at>, string | null]>([
    ['a guest link', at('/meet/meet-abc123-x', '?name=Ann%20Lee'), '/#/meet/meet-abc123-x?name=Ann%20Lee'],
    ['a signed-in page', at('/crm', '?tab=fields'), '/#/crm?tab=fields'],
    ['a conversation', at('/chat/68e0e080302e76b1c543eda1'), '/#/chat/68e0e080302e76b1c543eda1'],
    ['a stray non-route hash is dropped', at('/meet/r1', '', '#top'), '/#/meet/r1'],
    ['already in hash form', at('/meet/r1', '?name=A', '#/chat'), null],
    ['the start page', at('/'), null],
    ['the bundle entry', at('/index.html', '', '#/chat'), null],
    ['an unknown path', at('/nowhere/at/all'), null],
    ['a platform path', at('/proc/chat', '?a=list'), null],
    ['the relay path', at('/api/meet/meet-abc123-x'), null],
  ])('%s', (_n, loc, expected) => {
    expect(hashFormOf(loc)).toBe(expected);
  });

  it('replaces the address in place, keeping the history entry', () => {
    const replaceState = vi.fn();
    rewritePathAddress({ location: at('/meet/r1', '?name=B') as Location, history: { state: { k: 1 }, replaceState } as unknown as History });
    expect(replaceState).toHaveBeenCalledWith({ k: 1 }, '', '/#/meet/r1?name=B');
  });
});
