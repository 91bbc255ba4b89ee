import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createUsernameSearch, removeUsername, resetWaMeta, startEmbeddedSignup, waMeta, type WaEnv } from './waSetup';
import type { MetaSdk } from './metaSdk';

type Answer = (url: string) => Promise<Response>;
function fakeEnv(answer: Answer, over: Partial<WaEnv> = {}) {
  const said: string[] = [];
  const urls: string[] = [];
  const env: WaEnv = {
    fetch: (async (url: string) => {
      urls.push(url);
      return answer(url);
    }) as unknown as typeof fetch,
    t: (s) => s,
    notify: (kind, m) => said.push(`${kind}: ${m}`),
    alert: (title, m) => said.push(`dialog ${title}: ${m}`),
    confirm: async () => true,
    prompt: async () => null,
    gvars: () => ({ UOS: 'org1' }),
    readChans: vi.fn(),
    sdk: async () => ({ init: vi.fn(), login: vi.fn() }) as unknown as MetaSdk,
    listen: vi.fn(),
    log: vi.fn(),
    ...over,
  };
  return { env, said, urls };
}
const json = (v: unknown) => new Response(JSON.stringify(v));

beforeEach(() => resetWaMeta());

describe('username search', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const row = { id: 'w1', oc: '14155550111', c: 'wa', s: 'org1', username: '@old', un: 'old' };

  it('checks only the last text typed, 400 ms after it, and drops an answer for an older text', async () => {
    const resolvers: Record<string, (r: Response) => void> = {};
    const { env, urls } = fakeEnv((url) => new Promise((resolve) => (resolvers[new URL(url, 'http://x').searchParams.get('username')!] = resolve)));
    const search = createUsernameSearch(env, () => row);
    search.onInput('sho');
    vi.advanceTimersByTime(300);
    search.onInput('@Shop');
    expect(search.state.status).toBe('checking');
    vi.advanceTimersByTime(399);
    expect(urls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(urls).toEqual(['/proc/chan?a=wacheckun&oc=14155550111&id=w1&s=org1&username=shop']);
    // Typed on while the check runs: its answer no longer counts.
    search.onInput('shop.name');
    vi.advanceTimersByTime(400);
    resolvers.shop(json({ available: true }));
    await vi.waitFor(() => expect(urls).toHaveLength(2));
    await Promise.resolve();
    expect(search.state.status).toBe('checking');
    resolvers['shop.name'](json({ available: false, reason: 'fb_page_linked' }));
    await vi.waitFor(() => expect(search.state.status).toBe('fb_page_linked'));
    expect(search.state.message).toBe('Associated with an unlinked Facebook Page.');
  });

  it('refuses badly formed names without asking Meta', () => {
    const { env, urls } = fakeEnv(async () => json({}));
    const search = createUsernameSearch(env, () => row);
    for (const text of ['.shop', 'ab', 'x'.repeat(36)]) {
      search.onInput(text);
      vi.advanceTimersByTime(1000);
      expect(search.state.status).toBe('format');
    }
    search.onInput('');
    expect(search.state.status).toBe('idle');
    expect(urls).toEqual([]);
  });

  it('a check that cannot reach the platform says so', async () => {
    const { env } = fakeEnv(() => Promise.reject(new TypeError('offline')));
    const search = createUsernameSearch(env, () => row);
    search.onInput('shop');
    vi.advanceTimersByTime(400);
    await vi.waitFor(() => expect(search.state.status).toBe('taken'));
    expect(search.state.message).toBe('Could not check availability. Please check your connection.');
  });
});

describe('assigning and removing', () => {
  it.each([
    [{ ok: true, status: 'PENDING_REVIEW' }, true, ['positive: WhatsApp username assigned: @shop'], '@shop', null],
    [{ ok: false, err: 'Reserved for the matching Facebook Page' }, false, ['negative: Meta rejected username: Reserved for the matching Facebook Page'], '@old', 'fb_page_linked'],
    [{ ok: false, err: 'Rate Limit: wait' }, false, ['negative: Meta rejected username: Rate Limit: wait'], '@old', 'rate_limited'],
    ['<html>', false, ['negative: Meta rejected username: Could not assign'], '@old', 'taken'],
  ])('assign with answer %j', async (answer, ok, said1, username, status) => {
    vi.useFakeTimers();
    const row = { id: 'w1', oc: '14155550111', c: 'wa', username: '@old', un: 'old' };
    const { env, said, urls } = fakeEnv(async () => new Response(typeof answer === 'string' ? answer : JSON.stringify(answer)));
    const search = createUsernameSearch(env, () => row);
    search.reset('shop');
    vi.useRealTimers();
    expect(await search.assign()).toBe(ok);
    expect(urls).toEqual(['/proc/chan?a=cu&oc=14155550111&k=username&v=%40shop&id=w1&c=wa']);
    expect(said).toEqual(said1);
    expect(row.username).toBe(username);
    if (status) expect(search.state.status).toBe(status);
    expect(env.readChans).toHaveBeenCalledTimes(ok ? 1 : 0);
  });

  it.each([
    ['removed', { ok: true }, true, 'positive: WhatsApp username removed.', ''],
    ['refused: kept, with the reason', { ok: false, err: 'Username locked for 14 days' }, false, 'negative: Meta rejected username: Username locked for 14 days', '@old'],
  ])('remove %s', async (_name, answer, ok, said1, username) => {
    const row = { id: 'w1', oc: '1', username: '@old', un: 'old' };
    const confirm = vi.fn(async () => true);
    const { env, said, urls } = fakeEnv(async () => json(answer), { confirm });
    expect(await removeUsername(env, row)).toBe(ok);
    expect(confirm).toHaveBeenCalledWith('Remove WhatsApp Username', 'Are you sure you want to remove @old from this WhatsApp channel?');
    expect(urls).toEqual(['/proc/chan?a=cu&oc=1&k=username&v=&id=w1&c=wa']);
    expect(said).toEqual([said1]);
    expect(row.username).toBe(username);
  });
});

describe('Embedded Signup', () => {
  it('logs in with the configuration and finishes with the captured ids', async () => {
    let handler: ((e: MessageEvent) => void) | null = null;
    let loginCb: ((r: unknown) => void) | null = null;
    const login = vi.fn((cb: (r: unknown) => void, _opts?: unknown) => (loginCb = cb));
    const bodies: unknown[] = [];
    const { env, said } = fakeEnv(async () => json({ ok: true, app_id: 'app-9', config_id: 'cfg-1', oc: '14155550100', verified_name: 'Harbour & Pine' }), {
      sdk: async (appId) => {
        expect(appId).toBe('app-9');
        return { init: vi.fn(), login } as unknown as MetaSdk;
      },
      listen: (h) => (handler = h),
    });
    const fetch = env.fetch;
    env.fetch = (async (url: string, init?: RequestInit) => {
      if (init?.body) bodies.push(JSON.parse(String(init.body)));
      return fetch(url, init);
    }) as unknown as typeof globalThis.fetch;
    const onDone = vi.fn();
    await startEmbeddedSignup(env, { inbox: 'g1', fr: 'Hi', onDone });
    expect(login.mock.calls[0][1]).toEqual({ config_id: 'cfg-1', response_type: 'code', override_default_response_type: true, extras: { setup: {}, featureType: 'whatsapp_embedded_signup', sessionInfoVersion: '3' } });
    expect(waMeta.loading).toBe(true);
    handler!(new MessageEvent('message', { origin: 'https://evil.example', data: { type: 'WA_EMBEDDED_SIGNUP', data: { waba_id: 'bad' } } }));
    handler!(new MessageEvent('message', { origin: 'https://www.facebook.com', data: JSON.stringify({ type: 'WA_EMBEDDED_SIGNUP', event: 'FINISH', data: { phone_number_id: 'p1', waba_id: 'w1' } }) }));
    loginCb!({ authResponse: { code: 'code-1' } });
    await vi.waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(waMeta.loading).toBe(false);
    expect(bodies).toEqual([{ a: 'wa_embedded_finish', code: 'code-1', waba_id: 'w1', phone_number_id: 'p1', g: 'g1', fr: 'Hi', s: 'org1' }]);
    expect(said).toEqual(['positive: WhatsApp connected successfully for +1 (415) 555-0100! Verified Name: Harbour & Pine']);
  });

  it('an SDK that cannot load ends the loading state with a notice', async () => {
    waMeta.configId = 'cfg';
    const { env, said } = fakeEnv(async () => json({}), { sdk: () => Promise.reject(new Error('Meta SDK did not load in time')) });
    await startEmbeddedSignup(env, { inbox: 'g1', fr: '', onDone: vi.fn() });
    expect(waMeta.loading).toBe(false);
    expect(said).toEqual(['negative: Could not open Meta Login. Please check your popup blocker.']);
  });

  it('without a configuration id an operator is asked for one; others are told it is not set up', async () => {
    const prompt = vi.fn(async () => null);
    const op = fakeEnv(async () => json({ ok: true }), { prompt, gvars: () => ({ SU: 1 }) });
    await startEmbeddedSignup(op.env, { inbox: 'g', fr: '', onDone: vi.fn() });
    expect(prompt).toHaveBeenCalledTimes(1);
    const agent = fakeEnv(async () => json({ ok: true }), { prompt });
    await startEmbeddedSignup(agent.env, { inbox: 'g', fr: '', onDone: vi.fn() });
    expect(prompt).toHaveBeenCalledTimes(1);
    expect(agent.said).toEqual(['warning: WhatsApp Embedded Signup is not configured yet. Please contact support.']);
  });
});
