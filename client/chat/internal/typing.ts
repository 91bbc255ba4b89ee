// The user's own typing indicator in the internal chat: "typing" at most every
// 2.5 s while text is entered, "stopped" 3.5 s after the last keystroke, on a
// blank box, on leaving the box, on sending and on switching conversations.

export const TYPING_THROTTLE_MS = 2500;
export const TYPING_IDLE_MS = 3500;

export interface TypingTarget {
  conv: string;
  /** the row's channel code, "it" by default */
  channel: string;
  /** the peer of a direct conversation ('' for topics) */
  peer: string;
}

export interface TypingSink {
  /** Sends every frame of one change (on or off) for the target. */
  send(target: TypingTarget, on: boolean): void;
  now(): number;
}

export function createTypingIndicator(sink: TypingSink) {
  let active: TypingTarget | null = null;
  let lastSent = -Infinity;
  let idle: ReturnType<typeof setTimeout> | undefined;

  function stop(): void {
    clearTimeout(idle);
    idle = undefined;
    if (!active) return;
    const was = active;
    active = null;
    lastSent = -Infinity;
    sink.send(was, false);
  }

  /** The text of the box changed. */
  function input(target: TypingTarget, value: string): void {
    if (active && active.conv !== target.conv) stop();
    if (!value.trim()) {
      stop();
      return;
    }
    const now = sink.now();
    if (!active || now - lastSent >= TYPING_THROTTLE_MS) {
      active = target;
      lastSent = now;
      sink.send(target, true);
    }
    clearTimeout(idle);
    idle = setTimeout(stop, TYPING_IDLE_MS);
  }

  return { input, stop, isTyping: () => active !== null };
}
