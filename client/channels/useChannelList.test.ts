import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, type FakeAnswer } from '../core/stores/fake-fetch';
import { useChannelList, type ChannelListEnv } from './useChannelList';
import type { ChannelRow } from './channelRecords';

const NOW = 1_760_000_000;

/** Lets the answers of fake calls arrive while the clock stands still. */
async function flush() {
  for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0);
}

function setup(routes: Record<string, FakeAnswer>, gvars: Record<string, unknown> = {}) {
  const net = fakeFetch(routes);
  const notices: [string, string][] = [];
  const alerts: [string, string | undefined][] = [];
  const navigated: string[] = [];
  const logs: string[] = [];
  const env: ChannelListEnv = {
    fetch: (...a) => globalThis.fetch(...a),
    now: () => Date.now(),
    notify: (type, text, raw) => notices.push([type, text.replace('{name}', raw) + (text.includes('{name}') ? '' : raw)]),
    alert: (m, t) => alerts.push([m, t]),
    navigate: (p) => navigated.push(p),
    gvars: () => gvars,
    log: (l) => logs.push(l),
  };
  return { net, notices, alerts, navigated, logs, list: useChannelList(env) };
}

const READ = {
  ok: true,
  g: [{ id: 'i1', n: 'Main' }],
  c: [
    { id: 'sms1', c: 'tw', oc: '4155550177', n: 'New', d: NOW - 100, s: 'sp' },
    { id: 'wa1', c: 'wa', oc: '14155550177', n: 'WA', t: '***abcd' },
    { id: 'rcs1', c: 'rcs', oc: '14155550177', n: 'Brand', st: 'Reviewing', rcs_config: { brand_status: 'REVIEWING' } },
  ],
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW * 1000);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('reading the list', () => {
  it.each([
    ['an answer without inboxes', { ok: true, c: [{ id: 'a' }] }, '/signin?getvars1'],
    ['an HTML error page', '<html><body>502 Bad Gateway</body></html>', '/signin?getvars2'],
    ['a failed call', new TypeError('Failed to fetch'), '/signin?getvars2'],
  ])('sends to sign-in on %s and shows no list', async (_, answer, to) => {
    const t = setup({ '/proc2/chan?a=r': answer });
    expect(await t.list.readChans()).toBe(false);
    expect(t.navigated).toEqual([to]);
    expect(t.list.list.value).toEqual([]);
  });

  it('derives the row fields and counts down every second', async () => {
    const t = setup({ '/proc2/chan?a=r': READ });
    await t.list.readChans();
    const sms = t.list.list.value[0];
    expect(sms).toMatchObject({ _hasWa: true, _waChanId: 'wa1', _hasRcs: true, _rcsStatus: 'Reviewing', _pendingTimeShort: '28m 20s' });
    vi.setSystemTime((NOW + 1) * 1000);
    t.list.onTick();
    expect(t.list.list.value[0]._pendingTimeShort).toBe('28m 19s');
  });
});

describe('single-field writes', () => {
  const cu = '/proc/chan?a=cu';

  it('sends nothing for a masked token and never logs a token', async () => {
    const t = setup({ '/proc2/chan?a=r': READ, [cu]: { ok: true, masked_t: '***9xYz', status: 'updated' } });
    await t.list.readChans();
    const wa = t.list.list.value[1];
    await t.list.chanUpdate(wa, 't', ' ***abcd');
    expect(t.net.callsTo(cu)).toHaveLength(0);
    await t.list.chanUpdate(wa, 't', 'EAAGsecret9xYz');
    expect(t.net.callsTo(cu)).toHaveLength(1);
    expect(wa.t).toBe('***9xYz');
    expect(t.logs.join('\n')).not.toContain('secret');
    expect(t.notices).toEqual([['positive', 'Meta Access Token updated']]);
  });

  it('says nothing when the platform reports the token unchanged', async () => {
    const t = setup({ '/proc2/chan?a=r': READ, [cu]: { ok: true, masked_t: '***abcd', status: 'unchanged' } });
    await t.list.readChans();
    await t.list.chanUpdate(t.list.list.value[1], 't', 'same-token-abcd');
    expect(t.notices).toEqual([]);
  });

  it('re-reads the list after a refused write and after an inbox move, even a failed one', async () => {
    let refuse = true;
    const t = setup({ '/proc2/chan?a=r': READ, [cu]: () => (refuse ? { ok: false, err: 'Bad value' } : new TypeError('offline')) });
    await t.list.readChans();
    await t.list.chanUpdate(t.list.list.value[0], 'n', 'x');
    await t.list.chanUpdate(t.list.list.value[1], 'username', 'bad name');
    await t.list.chanUpdate(t.list.list.value[1], 't', 'new-token');
    expect(t.notices).toEqual([
      ['negative', 'Update failed: Bad value'],
      ['negative', 'Meta rejected username: Bad value'],
      ['negative', 'Token update failed: Bad value'],
    ]);
    refuse = false;
    await t.list.chanUpdate(t.list.list.value[0], 'g', 'i1');
    expect(t.net.callsTo('/proc2/chan?a=r')).toHaveLength(5);
  });
});

describe('deleting', () => {
  it('removes only that row on success and keeps the list on a refusal', async () => {
    let ok = false;
    const t = setup({ '/proc2/chan?a=r': READ, '/proc/chan?a=delete': () => (ok ? { ok: true } : { ok: false, err: 'Has conversations' }) });
    await t.list.readChans();
    await t.list.delItem('sms1');
    expect(t.alerts).toEqual([['Has conversations', 'Delete Error']]);
    expect(t.list.list.value).toHaveLength(3);
    ok = true;
    await t.list.delItem('sms1');
    expect(t.list.list.value.map((r: ChannelRow) => r.id)).toEqual(['wa1', 'rcs1']);
    expect(t.net.callsTo('/proc/chan?a=delete')[1].url).toBe('/proc/chan?a=delete&i=sms1&s=sp');
    expect(t.net.callsTo('/proc2/chan?a=r')).toHaveLength(1);
  });
});

describe('RCS review checks', () => {
  it('checks channels in review on ticks whose second divides by 45, silently until the brand turns Active', async () => {
    let checks = 0;
    const t = setup({
      '/proc2/chan?a=r': READ,
      'sync_rcs_status': () => (++checks < 2 ? { ok: true, st: 'Reviewing', brand_status: 'REVIEWING' } : { ok: true, st: 'Active', brand_status: 'VERIFIED', agent_status: 'LAUNCHED' }),
    });
    await t.list.readChans();
    t.list.startTimers();
    const next45 = Math.ceil((NOW + 1) / 45) * 45;
    await vi.advanceTimersByTimeAsync((next45 - NOW - 1) * 1000);
    expect(checks).toBe(0);
    await vi.advanceTimersByTimeAsync(1000);
    await flush();
    expect(checks).toBe(1);
    expect(t.notices).toEqual([]);
    await vi.advanceTimersByTimeAsync(45_000);
    await flush();
    expect(checks).toBe(2);
    expect(t.notices).toEqual([['positive', 'RCS Brand "Brand" has been approved by carriers and is now Active!']]);
    expect(t.list.list.value[0]._rcsStatus).toBe('Active');
    // No longer in review: no more checks; and none at all once the page is left.
    t.list.stopTimers();
    await vi.advanceTimersByTimeAsync(90_000);
    expect(checks).toBe(2);
  });

  it('reads the web-builder sites at start and every 120 s only for a builder account', async () => {
    const sites = { ok: 1, data: { s1: 'one.example' } };
    const withUser = setup({ '/getvars?dusites': sites }, { DU_USER: 'builder' });
    withUser.list.startTimers();
    await flush();
    await vi.advanceTimersByTimeAsync(240_000);
    expect(withUser.net.callsTo('/getvars?dusites')).toHaveLength(3);
    expect(withUser.list.duSites.value).toEqual({ s1: 'one.example' });
    withUser.list.stopTimers();
    await vi.advanceTimersByTimeAsync(240_000);
    expect(withUser.net.callsTo('/getvars?dusites')).toHaveLength(3);

    const without = setup({ '/getvars?dusites': sites });
    without.list.startTimers();
    await vi.advanceTimersByTimeAsync(240_000);
    without.list.stopTimers();
    expect(without.net.callsTo('/getvars?dusites')).toHaveLength(0);
  });
});
