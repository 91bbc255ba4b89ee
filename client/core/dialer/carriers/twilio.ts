// Twilio adapter: one voice Device per page, kept on the latest token, and a
// call per dial whose events become carrier events.

import type { Carrier, TwilioCallLike, TwilioDeviceLike, TwilioErrorLike, TwilioModule } from './types';

export const DEVICE_OPTIONS = {
  codecPreferences: ['opus', 'pcmu'],
  fakeLocalDTMF: true,
  enableRings: true,
  enableImprovedSignalingErrorPrecision: true,
};

export function createTwilioCarrier(load: () => Promise<TwilioModule>): Carrier {
  let device: TwilioDeviceLike | null = null;
  let deviceToken = '';
  let current: TwilioCallLike | null = null;
  let listener: ((e: TwilioErrorLike) => void) | null = null;

  async function deviceFor(token: string): Promise<TwilioDeviceLike> {
    if (device) {
      if (token !== deviceToken) {
        device.updateToken(token);
        deviceToken = token;
      }
      return device;
    }
    const { Device } = await load();
    const d = new Device(token, { ...DEVICE_OPTIONS });
    d.on('registered', () => {});
    d.on('error', (e: unknown) => listener?.((e || {}) as TwilioErrorLike));
    device = d;
    deviceToken = token;
    // Registration is for incoming calls; an outgoing call does not wait for it.
    // Its failures arrive as device errors.
    void Promise.resolve()
      .then(() => d.register())
      .catch((e: unknown) => console.warn('[Dialer] carrier registration failed:', e instanceof Error ? e.message : e));
    return d;
  }

  return {
    provider: 'twilio',
    async call(req) {
      const d = await deviceFor(req.token);
      listener = (e) => req.onEvent({ type: 'error', code: e.code, message: e.message });
      const call = await d.connect({ params: { To: req.to, callerId: req.callerId } });
      if (!call) return null;
      current = call;
      call.on('ringing', () => req.onEvent({ type: 'ringing' }));
      call.on('accept', () => req.onEvent({ type: 'answered' }));
      call.on('disconnect', () => req.onEvent({ type: 'ended' }));
      call.on('error', (e: unknown) => {
        const err = (e || {}) as TwilioErrorLike;
        req.onEvent({ type: 'error', code: err.code, message: err.message });
      });
      return {
        hangup: () => call.disconnect(),
        dtmf: (digit) => call.sendDigits(digit),
        mute: (on) => call.mute(on),
      };
    },
    hangupAll() {
      try {
        current?.disconnect();
        device?.disconnectAll();
      } catch (e) {
        console.warn('[Dialer] disconnect failed:', e);
      }
      current = null;
    },
  };
}
