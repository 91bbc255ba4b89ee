// A stand-in for both carriers' browser libraries, for test builds only (the
// build setting QUILLMERE_FAKE_CARRIER=1, then `__QUILLMERE_FAKE_CARRIER_ON__`
// set on the page; production builds leave this module out). It has the shape of the real libraries and raises the same events,
// but reaches no carrier: the test drives the far end through the controller
// at `window.__QUILLMERE_FAKE_CARRIER__`.

import type { TelnyxCallLike, TelnyxClientLike, TelnyxModule, TwilioCallLike, TwilioDeviceLike, TwilioModule } from './types';

type Handler = (...args: unknown[]) => void;

class Emitter {
  private handlers = new Map<string, Handler[]>();
  on(event: string, fn: Handler): this {
    this.handlers.set(event, [...(this.handlers.get(event) || []), fn]);
    return this;
  }
  emit(event: string, ...args: unknown[]): void {
    for (const fn of this.handlers.get(event) || []) fn(...args);
  }
}

export interface FakeAction {
  carrier: 'telnyx' | 'twilio';
  op: string;
  arg?: unknown;
}

/** What the test sees and drives. */
export interface FakeCarrierController {
  /** Every operation the dialer asked of a library, in order. */
  actions: FakeAction[];
  /** When false, the Telnyx client never reports ready (the dialer's wait runs out). */
  telnyxReady: boolean;
  ring(): void;
  answer(): void;
  /** The far end hangs up; Telnyx takes a SIP code and cause. */
  farHangup(end?: { sipCode?: number; cause?: string }): void;
  /** A numbered Twilio call error. */
  twilioError(code: number, message: string): void;
  mediaError(): void;
}

const actions: FakeAction[] = [];
let telnyxClient: FakeTelnyxClient | null = null;
let telnyxCall: FakeTelnyxCall | null = null;
let twilioCall: FakeTwilioCall | null = null;
let lastCarrier: 'telnyx' | 'twilio' = 'telnyx';

class FakeTelnyxCall implements TelnyxCallLike {
  state = 'new';
  sipCode?: number;
  cause?: string;
  constructor(
    readonly id: string,
    private client: FakeTelnyxClient,
  ) {}
  update(state: string): void {
    this.state = state;
    this.client.emit('telnyx.notification', { type: 'callUpdate', call: this });
  }
  hangup(): void {
    actions.push({ carrier: 'telnyx', op: 'hangup' });
    if (this.state === 'hangup' || this.state === 'destroy') return;
    this.update('hangup');
    this.update('destroy');
  }
  dtmf(digit: string): void {
    actions.push({ carrier: 'telnyx', op: 'dtmf', arg: digit });
  }
  muteAudio(): void {
    actions.push({ carrier: 'telnyx', op: 'muteAudio' });
  }
  unmuteAudio(): void {
    actions.push({ carrier: 'telnyx', op: 'unmuteAudio' });
  }
}

class FakeTelnyxClient extends Emitter implements TelnyxClientLike {
  calls: Record<string, FakeTelnyxCall> = {};
  connected = false;
  constructor(options: { login_token: string }) {
    super();
    actions.push({ carrier: 'telnyx', op: 'create', arg: { hasToken: !!options.login_token } });
    telnyxClient = this;
  }
  connect(): void {
    actions.push({ carrier: 'telnyx', op: 'connect' });
    if (!controller.telnyxReady) return;
    setTimeout(() => {
      this.connected = true;
      this.emit('telnyx.ready');
    }, 0);
  }
  newCall(options: Record<string, unknown>): FakeTelnyxCall {
    const { remoteElement, ...rest } = options;
    actions.push({ carrier: 'telnyx', op: 'newCall', arg: { ...rest, remoteElement: (remoteElement as HTMLElement | undefined)?.id } });
    const call = new FakeTelnyxCall('call-' + (Object.keys(this.calls).length + 1), this);
    this.calls[call.id] = call;
    telnyxCall = call;
    lastCarrier = 'telnyx';
    setTimeout(() => call.update('trying'), 0);
    return call;
  }
  disconnect(): void {
    actions.push({ carrier: 'telnyx', op: 'disconnect' });
    this.connected = false;
  }
  getActiveCalls(): FakeTelnyxCall[] {
    return Object.values(this.calls).filter((c) => c.state !== 'destroy');
  }
}

class FakeTwilioCall extends Emitter implements TwilioCallLike {
  done = false;
  sendDigits(digits: string): void {
    actions.push({ carrier: 'twilio', op: 'sendDigits', arg: digits });
  }
  mute(on?: boolean): void {
    actions.push({ carrier: 'twilio', op: 'mute', arg: on });
  }
  disconnect(): void {
    actions.push({ carrier: 'twilio', op: 'disconnect' });
    this.end();
  }
  end(): void {
    if (this.done) return;
    this.done = true;
    this.emit('disconnect', this);
  }
}

class FakeTwilioDevice extends Emitter implements TwilioDeviceLike {
  constructor(token: string, options: Record<string, unknown>) {
    super();
    actions.push({ carrier: 'twilio', op: 'create', arg: { hasToken: !!token, options } });
  }
  register(): void {
    actions.push({ carrier: 'twilio', op: 'register' });
    setTimeout(() => this.emit('registered'), 0);
  }
  updateToken(): void {
    actions.push({ carrier: 'twilio', op: 'updateToken' });
  }
  async connect(options: { params: Record<string, string> }): Promise<FakeTwilioCall> {
    actions.push({ carrier: 'twilio', op: 'connect', arg: options.params });
    const call = new FakeTwilioCall();
    twilioCall = call;
    lastCarrier = 'twilio';
    return call;
  }
  disconnectAll(): void {
    actions.push({ carrier: 'twilio', op: 'disconnectAll' });
    twilioCall?.end();
  }
}

const controller: FakeCarrierController = {
  actions,
  telnyxReady: true,
  ring() {
    if (lastCarrier === 'twilio') twilioCall?.emit('ringing');
    else telnyxCall?.update('ringing');
  },
  answer() {
    if (lastCarrier === 'twilio') twilioCall?.emit('accept', twilioCall);
    else telnyxCall?.update('active');
  },
  farHangup(end = {}) {
    if (lastCarrier === 'twilio') return twilioCall?.end();
    if (!telnyxCall) return;
    telnyxCall.sipCode = end.sipCode;
    telnyxCall.cause = end.cause;
    telnyxCall.update('hangup');
    telnyxCall.update('destroy');
  },
  twilioError(code, message) {
    twilioCall?.emit('error', { code, message });
  },
  mediaError() {
    telnyxClient?.emit('telnyx.mediaError', new Error('NotReadableError'));
  },
};

(window as unknown as { __QUILLMERE_FAKE_CARRIER__: FakeCarrierController }).__QUILLMERE_FAKE_CARRIER__ = controller;

export const fakeTelnyx: TelnyxModule = { TelnyxRTC: FakeTelnyxClient };
export const fakeTwilio: TwilioModule = { Device: FakeTwilioDevice };
export { controller as fakeCarrier };
