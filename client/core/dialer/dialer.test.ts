import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeFetch } from '../stores/fake-fetch';
import { createCarriers } from './carriers/loader';
import { fakeCarrier, fakeTelnyx, fakeTwilio } from './carriers/fake';
import { createDialer, TOKEN_REUSE_MS } from './dialer';
import { TEXT } from './failures';
import { isDialerOpen } from '../layouts/dialer';

const SECRET = 'voice-token-secret-123';

function setup(provider: 'telnyx' | 'twilio' = 'telnyx', answers: Record<string, unknown> = {}) {
  const platform = fakeFetch({
    '/proc2/voice/webrtc-token': { ok: true, token: SECRET, provider, caller_id: '+15550100100', caller_name: 'Sales', lines: [] },
    '/api/voiceagent': {},
    '/proc/notes': { ok: true, note: { id: 'n1' } },
    '/proc2/contacts?a=wc': { ok: true },
    ...answers,
  });
  const notices: [string, string][] = [];
  const clock = { now: 1_700_000_000_000 };
  const mic = { fail: false };
  const d = createDialer({
    fetch: (input, init) => fetch(input, init),
    carriers: async () => createCarriers({ telnyx: async () => fakeTelnyx, twilio: async () => fakeTwilio }),
    notify: (type, text) => notices.push([type, text]),
    translate: (s) => s,
    orgId: () => 'org1',
    channels: () => [],
    conversationRows: () => [],
    getUserMedia: async () => {
      if (mic.fail) throw new DOMException('denied', 'NotAllowedError');
      return { getTracks: () => [{ stop() {} }] } as unknown as MediaStream;
    },
    audioContext: () => null,
    now: () => clock.now,
    isMobile: () => false,
    openExternal: () => {},
  });
  const reports = () => platform.callsTo('/api/voiceagent').map((c) => Object.fromEntries(new URL(c.url, 'http://x').searchParams));
  return { d, platform, notices, clock, mic, reports };
}

/** Starts a call and lets the carrier set up (its ready and first events run on timers). */
async function dial(d: ReturnType<typeof setup>['d'], number = '5551234567') {
  d.state.phoneNumber = number;
  const started = d.startCall();
  await vi.advanceTimersByTimeAsync(10);
  await started;
  await vi.advanceTimersByTimeAsync(10);
}

beforeEach(() => {
  vi.useFakeTimers();
  fakeCarrier.actions.length = 0;
  fakeCarrier.telnyxReady = true;
  localStorage.setItem('s_token', 'session-abc');
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('call progress through the carriers', () => {
  type Step = (c: typeof fakeCarrier) => void;
  const answer: Step = (c) => c.answer();
  const wait65: Step = () => {};
  test.each<[string, 'telnyx' | 'twilio', Step[], string, string | null, boolean]>([
    ['Telnyx answered then far-end hang-up after 65 s', 'telnyx', [answer, wait65, (c) => c.farHangup()], 'disposition', null, true],
    ['Telnyx 486 before answer', 'telnyx', [(c) => c.farHangup({ sipCode: 486 })], 'idle', TEXT.busy, false],
    ['Telnyx USER_BUSY before answer', 'telnyx', [(c) => c.farHangup({ cause: 'USER_BUSY' })], 'idle', TEXT.busy, false],
    ['Telnyx 403 before answer', 'telnyx', [(c) => c.farHangup({ sipCode: 403 })], 'idle', TEXT.rejected, false],
    ['Telnyx CALL_REJECTED before answer', 'telnyx', [(c) => c.farHangup({ cause: 'CALL_REJECTED' })], 'idle', TEXT.rejected, false],
    ['Telnyx 404 before answer', 'telnyx', [(c) => c.farHangup({ sipCode: 404 })], 'idle', TEXT.notFound, false],
    ['Telnyx 503 before answer', 'telnyx', [(c) => c.farHangup({ sipCode: 503 })], 'idle', TEXT.notCompleted, false],
    ['Telnyx ringing keeps calling', 'telnyx', [(c) => c.ring()], 'calling', null, false],
    ['Telnyx media error', 'telnyx', [(c) => c.mediaError()], 'calling', TEXT.telnyxMic, false],
    ['Twilio answered then far-end hang-up after 65 s', 'twilio', [answer, wait65, (c) => c.farHangup()], 'disposition', null, true],
    ['Twilio disconnect before answer', 'twilio', [(c) => c.farHangup()], 'idle', TEXT.twilioDisconnect, false],
    ['Twilio 31005', 'twilio', [(c) => c.twilioError(31005, 'Connection error')], 'idle', TEXT.declined, false],
    ['Twilio 31002', 'twilio', [(c) => c.twilioError(31002, 'x')], 'idle', TEXT.declined, false],
    ['Twilio 31008', 'twilio', [(c) => c.twilioError(31008, 'x')], 'idle', TEXT.declined, false],
    ['Twilio message words', 'twilio', [(c) => c.twilioError(31000, 'Call was declined')], 'idle', TEXT.declined, false],
    ['Twilio 31003', 'twilio', [(c) => c.twilioError(31003, 'timeout')], 'idle', TEXT.timedOut, false],
    ['Twilio 31204', 'twilio', [(c) => c.twilioError(31204, 'JWT invalid')], 'idle', TEXT.authExpired, false],
    ['Twilio 31205', 'twilio', [(c) => c.twilioError(31205, 'JWT expired')], 'idle', TEXT.authExpired, false],
    ['Twilio 31208 microphone', 'twilio', [(c) => c.twilioError(31208, 'denied')], 'calling', TEXT.twilioMic, false],
    ['Twilio getUserMedia message', 'twilio', [(c) => c.twilioError(31400, 'getUserMedia failed')], 'calling', TEXT.twilioMic, false],
    ['Twilio other error while connected', 'twilio', [answer, wait65, (c) => c.twilioError(31000, 'boom')], 'disposition', 'Call disconnected: boom', true],
  ])('%s', async (_name, provider, steps, state, notice, reported) => {
    const { d, notices, reports } = setup(provider);
    await dial(d);
    expect(d.state.callState).toBe('calling');
    for (const step of steps) {
      if (step === wait65) await vi.advanceTimersByTimeAsync(65_000);
      else step(fakeCarrier);
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(d.state.callState).toBe(state);
    expect(notices).toEqual(notice ? [['negative', notice]] : []);
    if (reported) {
      expect(d.formattedDuration.value).toBe('01:05');
      expect(reports()).toEqual([{ a: 'client_call_end', caller_id: '+15550100100', destination: '+15551234567', duration: '65', carrier: provider }]);
    } else {
      expect(reports()).toEqual([]);
    }
  });

  test('the carriers are built with the token and the call options', async () => {
    const t = setup('telnyx');
    await dial(t.d, '555-1234');
    expect(fakeCarrier.actions.filter((a) => a.carrier === 'telnyx').slice(0, 3)).toEqual([
      { carrier: 'telnyx', op: 'create', arg: { hasToken: true } },
      { carrier: 'telnyx', op: 'connect' },
      {
        carrier: 'telnyx',
        op: 'newCall',
        arg: { destinationNumber: '+5551234', callerNumber: '+15550100100', callerName: 'Sales', audio: true, video: false, remoteElement: 'dialerRemoteAudio' },
      },
    ]);
    fakeCarrier.actions.length = 0;
    const w = setup('twilio');
    await dial(w.d);
    expect(fakeCarrier.actions.slice(0, 3)).toEqual([
      {
        carrier: 'twilio',
        op: 'create',
        arg: { hasToken: true, options: { codecPreferences: ['opus', 'pcmu'], fakeLocalDTMF: true, enableRings: true, enableImprovedSignalingErrorPrecision: true } },
      },
      { carrier: 'twilio', op: 'register' },
      { carrier: 'twilio', op: 'connect', arg: { To: '+15551234567', callerId: '+15550100100' } },
    ]);
  });

  test('a Telnyx client that never gets ready is waited for 8 s, then the call fails instead of hanging', async () => {
    fakeCarrier.telnyxReady = false;
    const { d, notices } = setup('telnyx');
    d.state.phoneNumber = '5551234567';
    const started = d.startCall();
    await vi.advanceTimersByTimeAsync(7_900);
    expect(d.state.callState).toBe('calling');
    await vi.advanceTimersByTimeAsync(200);
    await started;
    expect([d.state.callState, notices]).toEqual(['idle', [['negative', 'Call failed: Unable to connect through carrier bridge']]]);
    expect(fakeCarrier.actions.map((a) => a.op)).toEqual(['create', 'connect', 'disconnect']);
    // The next call builds a new client and goes through once the carrier answers.
    fakeCarrier.telnyxReady = true;
    await dial(d);
    expect(fakeCarrier.actions.map((a) => a.op).slice(3)).toEqual(['create', 'connect', 'newCall']);
  });

  test('hang-up, mute and keys while connected go to the carrier; the timer counts once', async () => {
    const { d, reports } = setup('telnyx');
    await dial(d);
    fakeCarrier.answer();
    fakeCarrier.answer(); // a repeated "active" update starts no second timer
    await vi.advanceTimersByTimeAsync(3_000);
    expect([d.state.callState, d.state.callDuration]).toEqual(['connected', 3]);
    d.toggleMute();
    d.playDtmf('7');
    d.toggleMute();
    await d.endCall();
    expect(fakeCarrier.actions.map((a) => a.op).slice(-4)).toEqual(['muteAudio', 'dtmf', 'unmuteAudio', 'hangup']);
    expect(d.state.callState).toBe('disposition');
    expect(reports()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(d.state.callDuration).toBe(3);
  });

  test('hanging up before the answer returns to idle without a report', async () => {
    const { d, reports } = setup('twilio');
    await dial(d);
    await d.endCall();
    expect(d.state.callState).toBe('idle');
    expect(fakeCarrier.actions.map((a) => a.op)).toContain('disconnect');
    expect(reports()).toEqual([]);
  });

  test('silent refusals and the failures before the carrier', async () => {
    const { d, notices, mic, platform } = setup('telnyx', {});
    for (const n of ['12', '/img/5551234567.png', '123456']) {
      d.state.phoneNumber = n;
      await d.startCall();
      expect(d.state.callState).toBe('idle');
    }
    expect(notices).toEqual([]);
    mic.fail = true;
    d.state.phoneNumber = '5551234567';
    await d.startCall();
    expect(notices.pop()).toEqual(['negative', TEXT.micPermission]);
    expect(platform.callsTo('/proc2/voice/webrtc-token')).toEqual([]);

    const refused = setup('telnyx', { '/proc2/voice/webrtc-token': { ok: false, err: 'Voice disabled' } });
    await dial(refused.d);
    expect([refused.d.state.callState, refused.notices]).toEqual(['idle', [['negative', TEXT.noToken]]]);
    expect(fakeCarrier.actions).toEqual([]);
  });
});

describe('voice token', () => {
  test('sent with its query and headers, reused for 50 minutes, refetched after a line change', async () => {
    const logs = vi.spyOn(console, 'log');
    const warns = vi.spyOn(console, 'warn');
    const { d, platform, clock } = setup('telnyx');
    await dial(d);
    await d.endCall();
    await dial(d);
    await d.endCall();
    const calls = platform.callsTo('/proc2/voice/webrtc-token');
    expect(calls).toHaveLength(1);
    expect(calls[0].url).toBe('/proc2/voice/webrtc-token?s=org1');
    expect(calls[0].init.credentials).toBe('include');
    expect(platform.headersOf(calls[0]).get('x-session-token')).toBe('session-abc');
    expect(platform.headersOf(calls[0]).get('Authorization')).toBe('Bearer session-abc');

    clock.now += TOKEN_REUSE_MS + 1;
    await d.fetchVoiceToken();
    expect(platform.callsTo('/proc2/voice/webrtc-token')).toHaveLength(2);

    await d.selectLine({ number: '+15550100200', name: 'Support', provider: 'twilio' });
    const last = platform.callsTo('/proc2/voice/webrtc-token').at(-1)!;
    expect(last.url).toBe('/proc2/voice/webrtc-token?number=%2B15550100200&provider=twilio&s=org1');
    expect(d.callerDisplay.value).toBe('+1 (555) 010-0200 • Support');

    const printed = [...logs.mock.calls, ...warns.mock.calls].flat().map(String).join(' ');
    expect(printed).not.toContain(SECRET);
  });
});

describe('saving the call log', () => {
  async function afterCall(answers: Record<string, unknown> = {}) {
    const t = setup('telnyx', answers);
    await dial(t.d);
    fakeCarrier.answer();
    await vi.advanceTimersByTimeAsync(65_000);
    await t.d.endCall();
    return t;
  }

  test('posts the note, raises the events, writes the comment and closes', async () => {
    const contact = { id: '64b7f0c2a1d3e4f5a6b7c8d9', n: 'Ada Lovelace', p: '+15551234567' };
    const t = await afterCall();
    t.d.state.activeContact = contact;
    isDialerOpen.value = true;
    const events: unknown[] = [];
    window.addEventListener('quillmere-note-added', (e) => events.push((e as CustomEvent).detail));
    const logged: Record<string, unknown>[] = [];
    expect(await t.d.saveCallLog('left_voicemail', 'Call back Friday', (p) => logged.push(p))).toBe(true);

    expect(logged[0]).toMatchObject({ type: 'phone_call', phone: '5551234567', duration: '01:05', durationSeconds: 65, disposition: 'Left Voicemail', notes: 'Call back Friday', contactId: contact.id, chatId: '' });
    const note = JSON.parse(String(t.platform.callsTo('/proc/notes')[0].init.body));
    expect(note).toEqual({ action: 'add', contact_id: contact.id, chat_id: '', content: expect.stringContaining('- **Outcome:** Left Voicemail') });
    expect(events).toEqual([
      { contactId: contact.id, chatId: '', note: { id: 'n1' } },
      { contactId: contact.id, chatId: '', notes: 'Call back Friday' },
    ]);
    const comment = new URL(t.platform.callsTo('/proc2/contacts?a=wc')[0].url, 'http://x').searchParams;
    expect([comment.get('i'), comment.get('k'), comment.get('v')]).toEqual([contact.id, 'cm', '📞 Call (01:05) - Outcome: Left Voicemail. Call back Friday']);
    expect(t.notices.at(-1)).toEqual(['positive', 'Call logged & note added to Journal! (Left Voicemail)']);
    expect([t.d.state.callState, isDialerOpen.value]).toEqual(['idle', false]);
  });

  test('a refused note keeps the dialog in disposition and says so', async () => {
    const t = await afterCall({ '/proc/notes': { ok: false, err: 'refused' } });
    t.d.state.activeContact = { id: '64b7f0c2a1d3e4f5a6b7c8d9' };
    isDialerOpen.value = true;
    expect(await t.d.saveCallLog('connected', 'keep me', () => {})).toBe(false);
    expect([t.d.state.callState, isDialerOpen.value]).toEqual(['disposition', true]);
    expect(t.notices.at(-1)?.[0]).toBe('negative');
    expect(t.platform.callsTo('/proc2/contacts?a=wc')).toEqual([]);
  });
});
