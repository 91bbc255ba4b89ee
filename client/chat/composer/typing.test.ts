import { describe, expect, it } from 'vitest';
import { createTypingNotifier } from './typing';

/** A notifier on a hand-driven clock, recording what it sends. */
function setup() {
  let now = 0;
  const timers: Array<{ at: number; fn: () => void; id: number }> = [];
  let ids = 0;
  const sent: string[] = [];
  const notifier = createTypingNotifier({
    broadcastColleagueTyping: (c, on) => sent.push(`colleague ${c} ${on}`),
    broadcastTyping: (c, ch, on) => sent.push(`customer ${c} ${ch} ${on}`),
    isChannelTypingSupported: (ch) => ['w', 'wa', 'sig'].includes(ch),
    postTyping: (c, _ch, on) => sent.push(`post ${c} ${on ? '1' : '0'}`),
    now: () => now,
    setTimeout: (fn, ms) => (timers.push({ at: now + ms, fn, id: ++ids }), ids),
    clearTimeout: (id) => timers.splice(0, timers.length, ...timers.filter((t) => t.id !== id)),
  });
  const advance = (ms: number) => {
    now += ms;
    for (const t of timers.filter((x) => x.at <= now)) {
      timers.splice(timers.indexOf(t), 1);
      t.fn();
    }
  };
  return { notifier, sent, advance };
}

describe('typing notifications', () => {
  it('tells colleagues every 1.5 s and the customer every 2.5 s while the agent types, and stops 3 s after', () => {
    const { notifier, sent, advance } = setup();
    const conv = { id: 'c1', channel: 'wa' };
    notifier.input(conv, 'H');
    for (let i = 0; i < 5; i++) {
      advance(500);
      notifier.input(conv, 'Hello'.slice(0, i + 2));
    }
    // Keystrokes at 0, 0.5, … 2.5 s: colleagues hear at 0 and 1.5 s, the customer at 0 and 2.5 s.
    expect(sent).toEqual(['colleague c1 true', 'customer c1 wa true', 'post c1 1', 'colleague c1 true', 'customer c1 wa true', 'post c1 1']);
    sent.length = 0;
    advance(2999);
    expect(sent).toEqual([]);
    advance(1);
    expect(sent).toEqual(['colleague c1 false', 'customer c1 wa false', 'post c1 0']);
  });

  it('tells only colleagues on channels without typing indicators', () => {
    const { notifier, sent } = setup();
    notifier.input({ id: 'c2', channel: 'tw' }, 'hi');
    notifier.stop();
    expect(sent).toEqual(['colleague c2 true', 'colleague c2 false']);
  });

  it.each([
    ['the text becomes blank', (n: ReturnType<typeof setup>['notifier']) => n.input({ id: 'c1', channel: 'w' }, '   ')],
    ['the agent switches conversation', (n: ReturnType<typeof setup>['notifier']) => n.input({ id: 'c9', channel: 'tw' }, 'x')],
    ['no conversation is selected', (n: ReturnType<typeof setup>['notifier']) => n.input(null, 'x')],
    ['the box is left or the reply sent', (n: ReturnType<typeof setup>['notifier']) => n.stop()],
  ])('stops at once when %s', (_, act) => {
    const { notifier, sent } = setup();
    notifier.input({ id: 'c1', channel: 'w' }, 'typing');
    sent.length = 0;
    act(notifier);
    expect(sent.slice(0, 3)).toEqual(['colleague c1 false', 'customer c1 w false', 'post c1 0']);
    notifier.stop();
    expect(sent.filter((s) => s.startsWith('colleague c1'))).toHaveLength(1); // stopping twice sends nothing more
  });
});
