import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import {
  asE164,
  canContinueNumber,
  cleanChallenge,
  codeDigits,
  createCapturePoller,
  defaultSignalName,
  drawPin,
  registerAddress,
  registerOutcome,
  signalPreselection,
  SIGNAL_DEFAULT_REPLY,
  verifyBody,
} from './signalSetup';
import { useSignalSetup, type SignalEnv } from './useSignalSetup';

const SMS_A = { id: 'a', c: 'tw', n: 'Main', oc: '14155550101', g: 'i-support', fr: 'Main line hello' };
const SMS_B = { id: 'b', c: 'tx', n: 'Other', oc: '2125550100', g: 'i-sales', fr: '' };
const CONTROLLED = [SMS_A, SMS_B];
const INBOXES = ['i-main', 'i-support', 'i-sales'];

describe('opening preselection', () => {
  const pre = (o: Partial<Parameters<typeof signalPreselection>[0]>) =>
    signalPreselection({ controlled: CONTROLLED, inboxIds: INBOXES, defaultInbox: 'i-main', replyEdited: false, ...o });

  it.each([
    ['channel "4155550101" against controlled "14155550101"', { initialChannel: { id: 'x', c: 'wa', oc: '4155550101' } }, { mode: 'controlled', selectedId: 'a', external: '', inbox: 'i-support', reply: 'Main line hello' }],
    ['phone with a leading 1 against a 10-digit controlled number', { initialPhone: '+1 (212) 555-0100' }, { mode: 'controlled', selectedId: 'b', inbox: 'i-sales', reply: SIGNAL_DEFAULT_REPLY }],
    ['the phone wins over the channel', { initialPhone: '2125550100', initialChannel: SMS_A }, { mode: 'controlled', selectedId: 'b' }],
    ['external ten digits get +1', { initialChannel: { id: 's', c: 'sig', oc: '6505550123', g: 'i-sales', fr: 'Sig hi' } }, { mode: 'external', selectedId: '', external: '+16505550123', inbox: 'i-sales', reply: 'Sig hi' }],
    ['external international number kept', { initialPhone: '+44 20 7946 0958' }, { mode: 'external', external: '+442079460958', inbox: 'i-main' }],
    ['nothing preselected: pick a controlled number', {}, { mode: 'controlled', selectedId: '', external: '', inbox: 'i-main' }],
    ['nothing preselected, no controlled numbers', { controlled: [] }, { mode: 'external', external: '' }],
    ['an inbox that is not offered falls back', { initialChannel: { oc: '9995550000', g: 'gone' } }, { inbox: 'i-main' }],
    ['an edited auto-reply is kept', { initialChannel: SMS_A, replyEdited: true }, { reply: null }],
  ] as const)('%s', (_name, opts, expected) => {
    expect(pre(opts as never)).toMatchObject(expected);
  });
});

describe('step 1 rule', () => {
  const state = (mode: 'controlled' | 'external', selected: typeof SMS_A | null, external = '') => ({ mode, selected, external });
  it.each([
    ['a controlled number with an inbox', state('controlled', SMS_A), 'i', false, true],
    ['a controlled number without an inbox', state('controlled', SMS_A), '', false, false],
    ['controlled mode with nothing chosen', state('controlled', null), 'i', true, false],
    ['an external number without consent', state('external', null, '+1 650 555 0123'), 'i', false, false],
    ['an external number with consent', state('external', null, '+1 650 555 0123'), 'i', true, true],
    ['a typed number that is the organisation\'s own needs no consent', state('external', null, '(415) 555-0101'), 'i', false, true],
    ['nine digits', state('external', null, '650555012'), 'i', true, false],
  ] as const)('%s', (_n, s, inbox, consent, ok) => {
    expect(canContinueNumber(s, CONTROLLED, inbox, consent)).toBe(ok);
  });
});

describe('cleaning input', () => {
  it.each([
    ['"signalcaptcha://abc"', 'signalcaptcha://abc'],
    ["  'signalcaptcha://abc.def'\n", 'signalcaptcha://abc.def'],
    ['""signalcaptcha://x""', '"signalcaptcha://x"'],
    ['signalcaptcha://plain', 'signalcaptcha://plain'],
    ['', ''],
  ])('challenge %j → %j', (input, out) => expect(cleanChallenge(input)).toBe(out));

  it.each([
    ['12 34 56', '123456'],
    ['123-456-789', '123456'],
    ['code: 98a7', '987'],
    [null, ''],
  ])('code %j → %j', (input, out) => expect(codeDigits(input)).toBe(out));

  it.each([
    ['+1 (415) 555-0101', 'Signal (0101)'],
    ['', 'Signal'],
    ['12', 'Signal'],
  ])('default name of %j is %j', (n, name) => expect(defaultSignalName(n)).toBe(name));

  it('writes E.164 with a 1 before ten digits only', () => {
    expect([asE164('4155550101'), asE164('14155550101'), asE164('442079460958'), asE164('')]).toEqual(['+14155550101', '+14155550101', '+442079460958', '']);
  });
});

describe('platform calls', () => {
  it('addresses the register call with the number encoded and the challenge only when given', () => {
    expect(registerAddress('+14155550101', 'g 1', false)).toBe('/proc/chan?a=sigregister&phone=%2B14155550101&g=g%201&voice=0');
    expect(registerAddress('+1', 'g', true, 'signalcaptcha://a&b')).toBe('/proc/chan?a=sigregister&phone=%2B1&g=g&voice=1&captcha=signalcaptcha%3A%2F%2Fa%26b');
  });

  it.each([
    [{ ok: true, already_registered: true }, { kind: 'registered' }],
    [{ ok: true, auto_intercept: true, msg: 'On its way' }, { kind: 'sent', autoIntercept: true, message: 'On its way' }],
    [{ ok: true }, { kind: 'sent', autoIntercept: false, message: '' }],
    [{ ok: false, need_captcha: true }, { kind: 'captcha' }],
    [{ ok: false, err: 'Nope' }, { kind: 'refused', message: 'Nope' }],
    [null, { kind: 'refused', message: '' }],
    [{ ok: 'yes', already_registered: true }, { kind: 'refused', message: '' }],
  ])('register answer %j', (a, out) => expect(registerOutcome(a as never)).toEqual(out));

  it('sends the default name when the name is blank', () => {
    expect(verifyBody({ phone: '+14155550101', code: '123456', pin: '654321', name: '  ', reply: 'Hi', inbox: 'g', avatar: '' })).toEqual({
      a: 'sigverify', phone: '+14155550101', code: '123456', pin: '654321', n: 'Signal (0101)', fr: 'Hi', g: 'g', avatar: '',
    });
  });
});

describe('registration-lock PIN', () => {
  it('maps the random word into 100000–999999 and redraws words that would bias it', () => {
    const words = [0xffffffff, 0, 899_999, 5];
    const crypto = { getRandomValues: <T extends ArrayBufferView | null>(b: T) => ((b as unknown as Uint32Array)[0] = words.shift()!, b) };
    expect(drawPin(crypto)).toBe('100000'); // the top word is out of the unbiased range and is drawn again
    expect(drawPin(crypto)).toBe('999999');
    expect(drawPin(crypto)).toBe('100005');
    for (let i = 0; i < 200; i++) expect(drawPin()).toMatch(/^[1-9]\d{5}$/);
  });
});

describe('capture polling', () => {
  beforeEach(() => vi.useFakeTimers({ now: new Date('2026-03-01T12:00:00Z') }));
  afterEach(() => vi.useRealTimers());

  function poller(answers: Array<() => Promise<unknown>>) {
    const calls: [string, number][] = [];
    const codes: string[] = [];
    const p = createCapturePoller({
      check: (phone, since) => {
        calls.push([phone, since]);
        return (answers.shift() ?? (() => Promise.resolve({ ok: true, found: false })))() as never;
      },
      onCode: (c) => codes.push(c),
      now: () => Date.now(),
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (h) => clearInterval(h as never),
    });
    return { p, calls, codes };
  }

  it('asks at once, then every 2500 ms from 180 s back, and stops at the code', async () => {
    const { p, calls, codes } = poller([]);
    p.start('+14155550101');
    expect(calls).toEqual([['+14155550101', Date.parse('2026-03-01T12:00:00Z') / 1000 - 180]]);
    await vi.advanceTimersByTimeAsync(2499);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect(calls).toHaveLength(4);
    expect(new Set(calls.map((c) => c[1])).size).toBe(1);
    expect(codes).toEqual([]);
  });

  it('never overlaps a slow answer, ignores failures, and fills the found code once', async () => {
    let release!: (v: unknown) => void;
    const { p, calls, codes } = poller([
      () => new Promise((r) => (release = r)),
      () => Promise.reject(new Error('down')),
      () => Promise.resolve({ ok: true, found: true, code: '12 34 56' }),
    ]);
    p.start('1');
    await vi.advanceTimersByTimeAsync(7500);
    expect(calls).toHaveLength(1);
    release({ ok: true, found: false });
    await vi.advanceTimersByTimeAsync(2500);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(2500);
    expect(codes).toEqual(['123456']);
    expect(p.active()).toBe(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(3);
  });

  it('a stop ends the polling and drops an answer still on its way', async () => {
    let release!: (v: unknown) => void;
    const { p, calls, codes } = poller([() => new Promise((r) => (release = r))]);
    p.start('1');
    p.stop();
    release({ ok: true, found: true, code: '123456' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(1);
    expect(codes).toEqual([]);
  });
});

describe('the dialog state', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  type Route = (url: string, init?: RequestInit) => unknown;
  function setup(route: Route) {
    const requests: { url: string; body?: unknown }[] = [];
    const notices: [string, string, string][] = [];
    const env: SignalEnv = {
      fetch: (async (url: string, init?: RequestInit) => {
        requests.push({ url, body: init?.body ? JSON.parse(String(init.body)) : undefined });
        const a = route(url, init);
        if (a instanceof Error) throw a;
        return new Response(typeof a === 'string' ? a : JSON.stringify(a));
      }) as typeof fetch,
      notify: (type, text, raw = '') => notices.push([type, text, raw]),
      now: () => Date.now(),
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as never),
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (h) => clearInterval(h as never),
      orgLogo: () => 'https://cdn.example/logo.png',
    };
    const s = useSignalSetup(env);
    return { s, requests, notices };
  }
  const openOn = (s: ReturnType<typeof useSignalSetup>, o: Record<string, unknown> = {}) =>
    s.open({ controlled: CONTROLLED, inboxIds: INBOXES, defaultInbox: 'i-main', ...o });

  it('moves to step 4 350 ms after the sixth digit, and not when a digit is taken back', async () => {
    const { s } = setup(() => ({ ok: true }));
    openOn(s, { initialChannel: SMS_A });
    s.goTo(3);
    s.code.value = '12 34 5';
    await nextTick();
    expect(s.code.value).toBe('12345');
    s.code.value = '123456';
    await nextTick();
    await vi.advanceTimersByTimeAsync(349);
    s.code.value = '12345';
    await nextTick();
    await vi.advanceTimersByTimeAsync(1000);
    expect(s.step.value).toBe(3);
    s.code.value = '123456';
    await nextTick();
    await vi.advanceTimersByTimeAsync(349);
    expect(s.step.value).toBe(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.step.value).toBe(4);
    expect(s.name.value).toBe('Signal (0101)');
  });

  it('captures the code on a controlled number, and stops polling when the step changes or the dialog closes', async () => {
    const polls = () => requests.filter((r) => r.url.includes('sigcheckotp')).length;
    let found = false;
    const { s, requests, notices } = setup((url) =>
      url.includes('sigregister') ? { ok: true, auto_intercept: true } : { ok: true, found, code: found ? '654321' : undefined },
    );
    openOn(s, { initialChannel: SMS_A });
    await s.registerNumber();
    await nextTick();
    expect(s.step.value).toBe(3);
    expect(s.capturing.value).toBe(true);
    expect(polls()).toBe(1);
    s.goTo(1);
    await nextTick();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls()).toBe(1);

    await s.registerNumber();
    await nextTick();
    s.close();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls()).toBe(2);

    await s.registerNumber();
    await nextTick();
    found = true;
    await vi.advanceTimersByTimeAsync(2500);
    expect(s.code.value).toBe('654321');
    expect(s.step.value).toBe(4);
    expect(notices).toContainEqual(['positive', '1-Click Auto-Intercepted OTP: ', '654321']);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls()).toBe(4);
  });

  it('registers an external number by voice, passes the challenge with the quotes stripped, and keeps its place on refusals', async () => {
    const answers: unknown[] = [{ ok: false, need_captcha: true }, { ok: false, err: 'Token rejected' }, { ok: true }, new Error('offline'), '<html>502</html>'];
    const { s, requests, notices } = setup(() => answers.shift());
    openOn(s, { initialPhone: '6505550123' });
    expect(s.canContinue.value).toBe(false);
    s.consent.value = true;
    s.voice.value = true;
    await s.registerNumber();
    expect(s.step.value).toBe(2);
    s.challenge.value = ' "signalcaptcha://tok" ';
    await s.submitChallenge();
    expect(s.step.value).toBe(2);
    expect(notices.at(-1)).toEqual(['negative', '', 'Token rejected']);
    await s.submitChallenge();
    expect(s.step.value).toBe(3);
    expect(requests.map((r) => r.url)).toEqual([
      '/proc/chan?a=sigregister&phone=%2B16505550123&g=i-main&voice=1',
      '/proc/chan?a=sigregister&phone=%2B16505550123&g=i-main&voice=1&captcha=signalcaptcha%3A%2F%2Ftok',
      '/proc/chan?a=sigregister&phone=%2B16505550123&g=i-main&voice=1&captcha=signalcaptcha%3A%2F%2Ftok',
    ]);
    expect(notices.at(-1)).toEqual(['positive', 'Verification code sent via Signal!', '']);
    await s.registerNumber({ voice: false });
    expect(notices.at(-1)).toEqual(['negative', 'Unable to connect to Signal daemon. Please verify socket status.', '']);
    await s.registerNumber({ voice: false });
    expect(notices.at(-1)).toEqual(['negative', 'Failed to register number with Signal.', '']);
    expect(s.step.value).toBe(3);
    expect(requests.at(-1)!.url).toContain('voice=0');
  });

  it('an already registered number goes to step 4; finishing sends the PIN and profile, and a refusal offers "Change Code"', async () => {
    const answers: unknown[] = [{ ok: true, already_registered: true }, { ok: false }, { ok: true }];
    const { s, requests, notices } = setup(() => answers.shift());
    openOn(s, { initialChannel: SMS_A });
    s.editName('Front desk');
    await s.registerNumber();
    expect(s.step.value).toBe(4);
    expect(s.name.value).toBe('Front desk');
    expect(notices.at(-1)![1]).toBe('This number is already registered with Signal. Configure settings and PIN to activate.');
    expect(await s.finish()).toBe(false);
    expect(notices.at(-1)).toEqual(['negative', 'Failed to verify Signal account.', '']);
    expect(s.step.value).toBe(4);
    expect(await s.finish()).toBe(true);
    expect(requests.at(-1)!.body).toEqual({
      a: 'sigverify', phone: '14155550101', code: '', pin: s.pin.value, n: 'Front desk', fr: 'Main line hello', g: 'i-support', avatar: 'https://cdn.example/logo.png',
    });
    expect(notices.at(-1)).toEqual(['positive', "Signal Channel '{raw}' activated with Anti-Takeover Lock!", 'Front desk']);
  });

  it('draws a new PIN at each opening and restores the default auto-reply unless edited', () => {
    const { s } = setup(() => ({}));
    const pins = new Set<string>();
    for (let i = 0; i < 5; i++) {
      openOn(s);
      pins.add(s.pin.value);
    }
    expect(pins.size).toBeGreaterThan(1);
    s.choose('a');
    expect(s.reply.value).toBe('Main line hello');
    s.editReply('Our own words');
    s.choose('b');
    openOn(s, { initialChannel: SMS_A });
    expect(s.reply.value).toBe('Our own words');
  });
});
