import { describe, expect, it, vi } from 'vitest';
import {
  CONNECTIONS,
  connectMeta,
  connectionRequest,
  looksLikeTelegramToken,
  metaAuthAddress,
  metaSelection,
  sendConnection,
  type ConnectEnv,
  type FormValues,
} from './connections';

/** The request of a connection as plain data: method, address and the body's fields in order. */
function sent(action: string, values: FormValues, inbox = 'g1') {
  const { url, init } = connectionRequest(CONNECTIONS[action], values, inbox);
  const body = init.body instanceof FormData ? [...init.body.entries()].map(([k, v]) => [k, String(v)]) : null;
  return { method: init.method ?? 'GET', url, body };
}

describe('connection requests', () => {
  it.each([
    ['telegram token trimmed, name and reply only when set', 'tgadd', { token: '  123:abc  ', n: '', fr: '' }, [['a', 'tgadd'], ['token', '123:abc'], ['g', 'g1']]],
    ['telegram business with name and reply', 'tgbadd', { token: 't', n: ' Sales ', fr: 'Hi there ' }, [['a', 'tgbadd'], ['token', 't'], ['g', 'g1'], ['n', 'Sales'], ['fr', 'Hi there ']]],
    ['slack with only a channel id, shared off', 'slackadd', { token: '', channel_id: 'C0123', workspace: '', n: '', shared: false, fr: '' }, [['a', 'slackadd'], ['channel_id', 'C0123'], ['shared', 'false'], ['g', 'g1']]],
    ['teams with only a tenant', 'teamsadd', { token: ' ', tenant_id: 'ten-1', channel_id: '', n: '', shared: true, fr: 'x' }, [['a', 'teamsadd'], ['tenant_id', 'ten-1'], ['shared', 'true'], ['g', 'g1'], ['fr', 'x']]],
    ['line with its secret', 'lineadd', { token: 'tok', secret: 'sec', n: '' }, [['a', 'lineadd'], ['token', 'tok'], ['secret', 'sec'], ['g', 'g1']]],
    ['wechat without secret', 'wechatadd', { appid: 'wx1', appsecret: '', token: 'verify' }, [['a', 'wechatadd'], ['appid', 'wx1'], ['token', 'verify'], ['g', 'g1']]],
    ['tiktok without an inbox', 'tiktokadd', { username: '@shop', token: '', n: '' }, [['a', 'tiktokadd'], ['username', '@shop']]],
  ])('%s', (_name, action, values, body) => {
    const inbox = action === 'tiktokadd' ? '' : 'g1';
    expect(sent(action, values as FormValues, inbox)).toEqual({ method: 'POST', url: `/proc/chan?a=${action}`, body });
  });

  it('Google chat is a GET with every field, empty when unset', () => {
    expect(sent('gbpadd', { agent_id: 'agents/a b', token: '', n: '', fr: 'Hi & bye' })).toEqual({
      method: 'GET',
      url: '/proc/chan?a=gbpadd&agent_id=agents%2Fa%20b&token=&n=&g=g1&fr=Hi%20%26%20bye',
      body: null,
    });
  });
});

function fakeEnv(answer: () => Promise<Response>) {
  const said: string[] = [];
  const env: ConnectEnv = {
    fetch: vi.fn(answer) as unknown as typeof fetch,
    t: (s) => s,
    notify: (kind, m) => said.push(`${kind}: ${m}`),
    alert: (title, m) => said.push(`dialog ${title}: ${m}`),
  };
  return { env, said };
}
const json = (v: unknown) => async () => new Response(JSON.stringify(v));

describe('sending', () => {
  it.each([
    ['tgadd', { token: '' }, 'g1', 'warning: Please enter your Telegram Bot Token from @BotFather'],
    ['tgadd', { token: 'x' }, '', 'warning: Please select a Team Inbox'],
    ['slackadd', { token: '', channel_id: ' ' }, 'g1', 'warning: Please enter your Slack Bot Token or Channel ID'],
    ['teamsadd', { token: '', tenant_id: '' }, 'g1', 'warning: Please enter your Teams Bot Token or Microsoft 365 Tenant ID'],
    ['gbradd', { location_id: '' }, 'g1', 'warning: Please enter your Google Location ID / Place ID'],
    ['wechatadd', { appid: '' }, 'g1', 'warning: Please enter your WeChat AppID'],
    ['tiktokadd', { username: '', token: '' }, '', 'warning: Please enter your TikTok username or token'],
  ])('%s with %j refuses before any request', async (action, values, inbox, notice) => {
    const { env, said } = fakeEnv(json({ ok: true }));
    expect(await sendConnection(env, CONNECTIONS[action], values, inbox)).toBe(false);
    expect(env.fetch).not.toHaveBeenCalled();
    expect(said).toEqual([notice]);
  });

  it.each([
    ['ok', json({ ok: true }), true, 'positive: Slack Connect channel connected!'],
    ['refused with err', json({ ok: false, err: 'invalid_auth' }), false, 'dialog Slack Connection Error: Error connecting Slack: invalid_auth'],
    ['refused with error', json({ ok: false, error: 'nope' }), false, 'dialog Slack Connection Error: Error connecting Slack: nope'],
    ['HTML answer', async () => new Response('<h1>502 Bad Gateway</h1>'), false, 'dialog Slack Connection Error: Error connecting Slack: Please check credentials.'],
    ['no ok field', json({ id: 'x' }), false, 'dialog Slack Connection Error: Error connecting Slack: Please check credentials.'],
    ['network', () => Promise.reject(new TypeError('Failed to fetch')), false, 'dialog Slack Connection Error: Error connecting Slack. Please try again.'],
  ])('slack: %s', async (_name, answer, ok, said1) => {
    const { env, said } = fakeEnv(answer);
    expect(await sendConnection(env, CONNECTIONS.slackadd, { channel_id: 'C1', shared: true }, 'g1')).toBe(ok);
    expect(said).toEqual([said1]);
  });

  it('every connection tells the user when the platform cannot be reached', async () => {
    for (const c of Object.values(CONNECTIONS)) {
      const { env, said } = fakeEnv(() => Promise.reject(new TypeError('offline')));
      const values: FormValues = { token: 't', channel_id: 'c', tenant_id: 't', agent_id: 'a', location_id: 'l', appid: 'w', username: 'u' };
      await sendConnection(env, c, values, 'g1');
      expect(said, c.action).toEqual([expect.stringMatching(/^dialog .+: Error connecting .+\. Please try again\.$/)]);
    }
  });
});

describe('Meta', () => {
  const available = [{ oc: '1', c: 'fb' }, { oc: '2', c: 'ig' }, { oc: '3', c: 'fb' }];
  it.each([
    [{ 1: true, 2: true, 3: true }, ['1', '2', '3']],
    [{ 1: true, 2: false, 3: true }, ['1', '3']],
    [{ 9: true, 2: true }, ['2']],
    [{}, []],
  ])('checked %j connects %j', (checked, ids) => expect(metaSelection(checked, available)).toEqual(ids));

  it('connects the ids joined by commas, refuses none, and explains failures', async () => {
    const ok = fakeEnv(json({ ok: true }));
    expect(await connectMeta(ok.env, ['1', '3'])).toBe(true);
    expect((ok.env.fetch as unknown as ReturnType<typeof vi.fn>).mock.calls[0][0]).toBe('/proc/chan?a=fbcm&i=1,3');
    const none = fakeEnv(json({ ok: true }));
    expect(await connectMeta(none.env, [])).toBe(false);
    expect(none.said).toEqual(['warning: Please select at least one page or account to add']);
    const refused = fakeEnv(json({ ok: false, err: 'x' }));
    await connectMeta(refused.env, ['1']);
    expect(refused.said).toEqual(['dialog Meta Connection Failed: Error: Meta was unable to connect your account at this time.']);
    const down = fakeEnv(() => Promise.reject(new TypeError('x')));
    await connectMeta(down.env, ['1']);
    expect(down.said).toEqual(['dialog Meta Connection Error: Error connecting Meta channels. Please try again.']);
  });

  it('sends Meta back to this page with t=fbadd before the hash route', () => {
    expect(metaAuthAddress('https://live.example', { origin: 'quillmere://bundle.localhost', pathname: '/index.html' })).toBe(
      'https://live.example/api/fbauth?final=' + encodeURIComponent('quillmere://bundle.localhost/index.html?t=fbadd#/channels'),
    );
  });
});

it.each([
  ['123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1', true],
  ['  123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1 ', true],
  ['1234567:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1', false],
  ['123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw', false],
  ['123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDs w1', false],
])('Telegram token mark for %j is %s', (token, ok) => expect(looksLikeTelegramToken(token)).toBe(ok));
