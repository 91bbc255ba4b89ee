// The socket store pages talk to: `msg` is the last frame received (pages
// watch it and filter by kind themselves), `sendWS` sends one frame.

import { defineStore } from 'pinia';
import { shallowRef } from 'vue';
import type { Frame } from './frames';

type FrameSender = (frame: Frame) => boolean;
let frameSender: FrameSender | null = null;

/** The session store registers how frames are sent (its socket); until then frames are dropped. */
export function setFrameSender(fn: FrameSender | null): void {
  frameSender = fn;
}

export const useWsStore = defineStore('wsstore', () => {
  // Frames are never changed after arrival: replacing the whole value is the
  // only change, so a shallow reference is enough for watchers and cheaper
  // under bursts.
  const msg = shallowRef<Frame>({ default: true });

  /** Adds this window's instance (`in`) and the sender (`s`) when missing; dropped (false) while the socket is closed. */
  function sendWS(frame: Frame): boolean {
    return frameSender ? frameSender(frame) : false;
  }

  return { msg, sendWS };
});
