// Telnyx adapter: one RTC client per page, logged in with the voice token,
// and a call per dial. Its "callUpdate" notifications become carrier events.

import type { Carrier, CallRequest, CarrierCall, TelnyxCallLike, TelnyxClientLike, TelnyxModule, TelnyxNotification } from './types';

export const READY_WAIT_MS = 8000;
export const BRIDGE_DOWN = 'Unable to connect through carrier bridge';
const RINGING = new Set(['trying', 'requesting', 'recovering', 'ringing', 'early']);
const ANSWERED = new Set(['active', 'answering']);
const ENDED = new Set(['hangup', 'destroy']);

export function createTelnyxCarrier(load: () => Promise<TelnyxModule>): Carrier {
  let client: TelnyxClientLike | null = null;
  let ready: Promise<void> | null = null;
  // The call whose events the dialer is following, and its listener.
  let current: { call: TelnyxCallLike; onEvent: CallRequest['onEvent']; ended: boolean } | null = null;

  function onNotification(n: unknown): void {
    const note = n as TelnyxNotification;
    if (!note || note.type !== 'callUpdate' || !note.call || !current) return;
    const call = note.call;
    if (call !== current.call && call.id !== current.call.id) return;
    const state = String(call.state || '');
    if (RINGING.has(state)) current.onEvent({ type: 'ringing' });
    else if (ANSWERED.has(state)) current.onEvent({ type: 'answered' });
    else if (ENDED.has(state) && !current.ended) {
      current.ended = true;
      current.onEvent({
        type: 'ended',
        sipCode: Number(call.sipCode) || Number(call.causeCode) || undefined,
        cause: String(call.cause || call.hangupCause || '') || undefined,
        error: !!call.telnyxError,
      });
    }
  }

  async function connect(req: CallRequest): Promise<void> {
    if (ready) return ready;
    const { TelnyxRTC } = await load();
    const c = new TelnyxRTC({ login_token: req.token });
    client = c;
    req.onStatus?.('connecting');
    ready = new Promise<void>((resolve) => {
      const timer = setTimeout(resolve, READY_WAIT_MS);
      const done = (status: 'connected' | 'error') => () => {
        clearTimeout(timer);
        req.onStatus?.(status);
        resolve();
      };
      c.on('telnyx.ready', done('connected'));
      c.on('telnyx.error', done('error'));
      c.on('telnyx.notification', onNotification);
      c.on('telnyx.mediaError', () => current?.onEvent({ type: 'media-error' }));
      c.connect();
    });
    return ready;
  }

  return {
    provider: 'telnyx',
    async call(req) {
      await connect(req);
      if (!client) return null;
      if (client.connected === false) {
        // The carrier could not be reached in time: a call placed now would
        // wait for an answer that never comes. The next call tries afresh.
        const stale = client;
        client = null;
        ready = null;
        try {
          stale.disconnect?.();
        } catch {
          // already closed
        }
        throw new Error(BRIDGE_DOWN);
      }
      const call = client.newCall({
        destinationNumber: req.to,
        callerNumber: req.callerId,
        callerName: req.callerName || 'Business',
        audio: true,
        video: false,
        remoteElement: req.remote,
      });
      if (!call) return null;
      const followed = { call, onEvent: req.onEvent, ended: false };
      current = followed;
      const handle: CarrierCall = {
        hangup: () => call.hangup(),
        dtmf: (d) => call.dtmf(d),
        mute: (on) => (on ? call.muteAudio() : call.unmuteAudio()),
      };
      return handle;
    },
    hangupAll() {
      if (!client) return;
      const live = typeof client.getActiveCalls === 'function' ? client.getActiveCalls() : Object.values(client.calls || {});
      for (const call of live) {
        if (call.state === 'destroy' || call.state === 'hangup') continue;
        try {
          call.hangup();
        } catch (e) {
          console.warn('[Dialer] hang-up failed:', e);
        }
      }
    },
  };
}
