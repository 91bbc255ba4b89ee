// Where the carriers' libraries are loaded: each only when the first call
// needs it, by dynamic import so that no page carries carrier code until then.
// Test builds (QUILLMERE_FAKE_CARRIER=1) can load the stand-in of ./fake.ts
// instead, when the page sets `window.__QUILLMERE_FAKE_CARRIER_ON__` before
// the first call (so the same build also runs the real libraries); in
// production builds that branch is a constant false and the stand-in is not
// part of the build.

import { createTelnyxCarrier } from './telnyx';
import { createTwilioCarrier } from './twilio';
import type { Carrier, Provider, TelnyxModule, TwilioModule } from './types';

export interface LibraryLoaders {
  telnyx: () => Promise<TelnyxModule>;
  twilio: () => Promise<TwilioModule>;
}

const fakeWanted = () => __QUILLMERE_FAKE_CARRIER__ && (globalThis as { __QUILLMERE_FAKE_CARRIER_ON__?: unknown }).__QUILLMERE_FAKE_CARRIER_ON__ === true;

export const libraryLoaders: LibraryLoaders = {
  telnyx: () =>
    __QUILLMERE_FAKE_CARRIER__ && fakeWanted()
      ? import('./fake').then((m) => m.fakeTelnyx)
      : (import('@telnyx/webrtc') as unknown as Promise<TelnyxModule>),
  twilio: () =>
    __QUILLMERE_FAKE_CARRIER__ && fakeWanted()
      ? import('./fake').then((m) => m.fakeTwilio)
      : (import('@twilio/voice-sdk') as unknown as Promise<TwilioModule>),
};

/** The two carriers over the given loaders (unit tests pass their own). */
export function createCarriers(loaders: LibraryLoaders = libraryLoaders): Record<Provider, Carrier> {
  return { telnyx: createTelnyxCarrier(loaders.telnyx), twilio: createTwilioCarrier(loaders.twilio) };
}
