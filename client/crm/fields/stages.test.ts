import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACTIVE_ORG_KEY } from '../../core/stores/global';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { activeOrgKey, normaliseStages, saveCrmStages, STAGES_KEY_PREFIX } from './stages';

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the organisation the stage list is kept for', () => {
  it.each<[string, Record<string, unknown>, string | null, string]>([
    ['the record\'s UOS first', { UOS: 'u1', OS: 'o1' }, 'kept', 'u1'],
    ['else its OS', { OS: 'o1' }, 'kept', 'o1'],
    ['else the last known one', {}, 'kept', 'kept'],
    ['else "default"', {}, null, 'default'],
  ])('%s', (_name, record, remembered, key) => {
    if (remembered) localStorage.setItem(ACTIVE_ORG_KEY, remembered);
    expect(activeOrgKey(record)).toBe(key);
  });
});

it('orders become positions and empty titles "Stage n"', () => {
  expect(
    normaliseStages([
      { id: 's3', value: 3, title: 'Won', order: 7 },
      { id: 's1', value: 1, title: '  ', order: 0 },
    ]),
  ).toEqual([
    { id: 's3', value: 3, title: 'Won', order: 0 },
    { id: 's1', value: 1, title: 'Stage 2', order: 1 },
  ]);
});

describe('saving the stage list', () => {
  const stages = [{ id: 's1', value: 1, title: 'New', order: 0 }];

  it.each<[string, unknown, boolean]>([
    ['taken', { ok: true }, true],
    ['refused', { ok: false, err: 'no' }, false],
    ['an HTTP error', new Response('{}', { status: 500 }), false],
    ['unreachable', new TypeError('Failed to fetch'), false],
  ])('%s: the local copy and the page list change either way; the result says whether the platform took it', async (_name, answer, taken) => {
    fakeFetch({ 'a=crm_stages': answer });
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const publish = vi.fn();
    expect(await saveCrmStages(stages, { org: 'o9', publish })).toBe(taken);
    expect(publish).toHaveBeenCalledWith(stages);
    expect(JSON.parse(localStorage.getItem(STAGES_KEY_PREFIX + 'o9') ?? 'null')).toEqual(stages);
  });
});
