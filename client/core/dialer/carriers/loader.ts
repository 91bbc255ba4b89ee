// Where the carriers' libraries are loaded: each only when the first call
// needs it, by dynamic import so that no page carries carrier code until then.
// Test builds (QUILLMERE_FAKE_CARRIER=1) load the stand-in of ./fake.ts
// instead; in production builds that branch is a constant false and the
// stand-in is not part of the build.

import { createTelnyxCarrier } from './telnyx';
import { createTwilioCarrier } from './twilio';
import type { Carrier, Provider, TelnyxModule, TwilioModule } from './types';

export interface LibraryLoaders {
  telnyx: () => Promise<TelnyxModule>;
  twilio: () => Promise<TwilioModule>;
}

export const libraryLoaders: LibraryLoaders = __QUILLMERE_FAKE_CARRIER__
  ? {
      telnyx: () => import('./fake').then((m) => m.fakeTelnyx),
      twilio: () => import('./fake').then((m) => m.fakeTwilio),
    }
  : {
      telnyx: () => import('@telnyx/webrtc') as unknown as Promise<TelnyxModule>,
      twilio: () => import('@twilio/voice-sdk') as unknown as Promise<TwilioModule>,
    };

/** The two carriers over the given loaders (unit tests pass their own). */
export function createCarriers(loaders: LibraryLoaders = libraryLoaders): Record<Provider, Carrier> {
  return { telnyx: createTelnyxCarrier(loaders.telnyx), twilio: createTwilioCarrier(loaders.twilio) };
}
