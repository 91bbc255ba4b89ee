// Typing notifications while the agent writes: to colleagues at most every
// 1.5 s, to the customer (channels that show typing) at most every 2.5 s, and
// a stop 3 s after the last keystroke, when the text becomes blank, or when
// the agent leaves the box, sends, or switches conversation.

export const COLLEAGUE_EVERY_MS = 1500;
export const CUSTOMER_EVERY_MS = 2500;
export const STOP_AFTER_MS = 3000;

export interface TypingTarget {
  id: string;
  channel: string;
}

export interface TypingEnv {
  broadcastColleagueTyping(conv: string, on: boolean): void;
  broadcastTyping(conv: string, channel: string, on: boolean): void;
  isChannelTypingSupported(channel: string): boolean;
  /** POST "/proc/typing"; failures are the caller's to ignore. */
  postTyping(conv: string, channel: string, typing: boolean): void;
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export function createTypingNotifier(env: TypingEnv) {
  let target: TypingTarget | null = null;
  let lastColleague = -Infinity;
  let lastCustomer = -Infinity;
  let timer: unknown = null;

  function clearTimer() {
    if (timer !== null) env.clearTimeout(timer);
    timer = null;
  }

  /** Stops notifications for the conversation being typed in, if any. */
  function stop(): void {
    clearTimer();
    const was = target;
    target = null;
    lastColleague = -Infinity;
    lastCustomer = -Infinity;
    if (!was) return;
    env.broadcastColleagueTyping(was.id, false);
    if (env.isChannelTypingSupported(was.channel)) {
      env.broadcastTyping(was.id, was.channel, false);
      env.postTyping(was.id, was.channel, false);
    }
  }

  /** Every input: the conversation (null when none is selected) and the text now in the box. */
  function input(conv: TypingTarget | null, text: string): void {
    if (target && (!conv || conv.id !== target.id)) stop();
    if (!conv || !text.trim()) {
      stop();
      return;
    }
    target = conv;
    const t = env.now();
    if (t - lastColleague >= COLLEAGUE_EVERY_MS) {
      lastColleague = t;
      env.broadcastColleagueTyping(conv.id, true);
    }
    if (env.isChannelTypingSupported(conv.channel) && t - lastCustomer >= CUSTOMER_EVERY_MS) {
      lastCustomer = t;
      env.broadcastTyping(conv.id, conv.channel, true);
      env.postTyping(conv.id, conv.channel, true);
    }
    clearTimer();
    timer = env.setTimeout(stop, STOP_AFTER_MS);
  }

  return { input, stop, isTyping: () => target !== null };
}

export type TypingNotifier = ReturnType<typeof createTypingNotifier>;
