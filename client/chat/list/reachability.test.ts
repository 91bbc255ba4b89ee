import { describe, expect, test } from 'vitest';
import { parseStatusEntry, reachabilityLabel, reachabilityOf, reachabilityTooltip, type StatusEntry } from './reachability';

const t = (s: string) => s;

describe('teammate reachability', () => {
  test.each<[string, unknown, unknown, string]>([
    ['status code available wins over offline presence', 'offline', { code: 'available' }, 'online'],
    ['away', 'online', { code: 'away' }, 'away'],
    ['out of office', 'online', '{"code":"oof"}', 'oof'],
    ['busy is do-not-disturb', 'online', { code: 'busy' }, 'dnd'],
    ['no code: presence active', 'active', { text: 'Lunch' }, 'online'],
    ['no code: push reachable', 'push_reachable', null, 'push_reachable'],
    ['unknown code falls to presence', 'online', { code: 'custom' }, 'online'],
    ['nothing known', undefined, 'not json', 'offline'],
  ])('%s', (_n, presence, status, expected) => {
    expect(reachabilityOf(presence, parseStatusEntry(status))).toBe(expected);
  });

  test.each<[StatusEntry | null, string, string]>([
    [{ emoji: '🌴', text: 'Holiday', remaining: '2d' }, '🌴 Holiday (2d)', 'Holiday'],
    [{ emoji: '🍔' }, '🍔', 'Away'],
    [null, 'Away', 'Away'],
  ])('tooltip and label of %j', (entry, tooltip, label) => {
    expect(reachabilityTooltip('away', entry, t)).toBe(tooltip);
    expect(reachabilityLabel('away', entry, t)).toBe(label);
  });
});
