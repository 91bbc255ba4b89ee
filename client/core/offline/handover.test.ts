// The hand-over between the bundle and the live client: the registry of
// steps, the desktop program's link, and the pill's way out.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHandover } from './handover';
import { createHandoverGate, LEAVE_EVENT, leaveBundle, linkHostHandover, type HostBridge } from './hostHandover';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A desktop program that records calls and answers from a table. */
function fakeHost(answers: Record<string, (args: unknown) => unknown> = {}) {
  const calls: [string, unknown][] = [];
  const host: HostBridge = {
    invoke: vi.fn(async (command: string, args?: unknown) => {
      calls.push([command, args]);
      const answer = answers[command];
      return answer ? answer(args) : true;
    }),
  };
  return { host, calls };
}

const flush = () => new Promise<void>((r) => setTimeout(r, 0));

describe('the registry', () => {
  it('collects the parts of every step, leaving out nothing-to-carry, failures and removed steps', async () => {
    const h = createHandover();
    h.onLeaving('chat', async () => ({ drafts: 1 }));
    h.onLeaving('empty', () => undefined);
    h.onLeaving('broken', () => {
      throw new Error('boom');
    });
    const remove = h.onLeaving('gone', () => 'x');
    remove();
    expect(await h.prepare()).toEqual({ chat: { drafts: 1 } });
  });

  it('a step that does not finish in time is left behind, the others are not', async () => {
    vi.useFakeTimers();
    const h = createHandover({ stepLimitMs: 1000 });
    h.onLeaving('stuck', () => new Promise(() => undefined));
    h.onLeaving('quick', () => 'ok');
    const parts = h.prepare();
    await vi.advanceTimersByTimeAsync(1000);
    expect(await parts).toEqual({ quick: 'ok' });
  });

  it('a part that arrives before its feature waits for it; later parts go straight to it', () => {
    const h = createHandover();
    const got: unknown[] = [];
    h.deliver({ chat: 'first', other: 'not mine' });
    h.deliver({ chat: 'second' });
    h.onArrival('chat', (part) => got.push(part));
    expect(got).toEqual(['first', 'second']);
    h.deliver({ chat: 'third' });
    expect(got).toEqual(['first', 'second', 'third']);
  });

  it('removing a step registered again later keeps the newer one', async () => {
    const h = createHandover();
    const removeOld = h.onLeaving('chat', () => 'old');
    h.onLeaving('chat', () => 'new');
    removeOld();
    expect(await h.prepare()).toEqual({ chat: 'new' });
  });
});

describe('the desktop program link', () => {
  it('in the bundle: listens, and on the leave request gives the prepared parts', async () => {
    const h = createHandover();
    h.onLeaving('chat', () => ({ open: { id: 'c1', text: 'typed' } }));
    const { host, calls } = fakeHost();
    const events = new EventTarget();
    const stop = linkHostHandover({ host, embedded: true, handover: h, events });
    expect(calls).toEqual([['handover_listen', undefined]]);
    events.dispatchEvent(new Event(LEAVE_EVENT));
    await flush();
    expect(calls[1]).toEqual(['handover_give', { chat: { open: { id: 'c1', text: 'typed' } } }]);
    stop();
    events.dispatchEvent(new Event(LEAVE_EVENT));
    await flush();
    expect(calls).toHaveLength(2);
  });

  it('in the live client: takes once and delivers every hand-over kept, skipping what is not a set of parts', async () => {
    const h = createHandover();
    const got: unknown[] = [];
    h.onArrival('chat', (part) => got.push(part));
    const { host, calls } = fakeHost({ handover_take: () => [{ chat: 1 }, null, 'text', [2], { chat: 3 }] });
    linkHostHandover({ host, embedded: false, handover: h, events: new EventTarget() });
    await flush();
    expect(calls).toEqual([['handover_take', undefined]]);
    expect(got).toEqual([1, 3]);
  });

  it.each([
    ['nothing kept', () => null],
    ['the program refuses', () => Promise.reject(new Error('host command refused for this page'))],
  ])('in the live client, %s: nothing arrives and nothing throws', async (_name, answer) => {
    const h = createHandover();
    const arrive = vi.fn();
    h.onArrival('chat', arrive);
    const { host } = fakeHost({ handover_take: answer });
    linkHostHandover({ host, embedded: false, handover: h, events: new EventTarget() });
    await flush();
    expect(arrive).not.toHaveBeenCalled();
  });

  it('without the program nothing is asked', () => {
    const events = new EventTarget();
    const add = vi.spyOn(events, 'addEventListener');
    linkHostHandover({ host: null, embedded: true, handover: createHandover(), events });
    expect(add).not.toHaveBeenCalled();
  });
});

describe("the pill's way out", () => {
  function steps(order: string[]) {
    const h = createHandover();
    h.onLeaving('chat', async () => {
      order.push('outbox sent');
      return { open: { id: 'c1', text: 'x' } };
    });
    return h;
  }

  it('with the program: the steps run first, then the program keeps the parts and moves the window', async () => {
    const order: string[] = [];
    const { host, calls } = fakeHost({
      handover_leave: () => {
        order.push('program moves');
        return true;
      },
    });
    const navigate = vi.fn();
    await leaveBundle({ host, handover: steps(order), navigate });
    expect(order).toEqual(['outbox sent', 'program moves']);
    expect(calls).toEqual([['handover_leave', { chat: { open: { id: 'c1', text: 'x' } } }]]);
    expect(navigate).not.toHaveBeenCalled();
  });

  it.each([
    ['without the program', null],
    ['when the program refuses', fakeHost({ handover_leave: () => Promise.reject(new Error('refused')) }).host],
  ])('%s: the steps run, then the page moves by itself', async (_name, host) => {
    const order: string[] = [];
    const navigate = vi.fn(() => order.push('page moves'));
    await leaveBundle({ host, handover: steps(order), navigate });
    expect(order).toEqual(['outbox sent', 'page moves']);
  });
});

describe('the program and the pill leaving at about the same time', () => {
  it('the parts are given once; a page still here after the leaving time hands over anew', async () => {
    vi.useFakeTimers();
    const h = createHandover();
    let prepared = 0;
    h.onLeaving('chat', async () => ({ n: ++prepared }));
    const gate = createHandoverGate(h, 15_000);
    const { host, calls } = fakeHost();
    const events = new EventTarget();
    linkHostHandover({ host, embedded: true, handover: h, events, gate });
    events.dispatchEvent(new Event(LEAVE_EVENT)); // the program asks…
    const pill = leaveBundle({ host, handover: h, gate, navigate: vi.fn() }); // …and the pill leaves meanwhile
    await pill;
    await vi.advanceTimersByTimeAsync(0);
    const given = calls.filter(([c]) => c !== 'handover_listen');
    expect(given).toEqual([
      ['handover_give', { chat: { n: 1 } }],
      ['handover_leave', {}],
    ]);
    // The outbox was still sent by both: only the parts are not given twice.
    events.dispatchEvent(new Event(LEAVE_EVENT));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.at(-1)).toEqual(['handover_give', {}]);
    expect(prepared).toBe(2);

    await vi.advanceTimersByTimeAsync(15_000);
    events.dispatchEvent(new Event(LEAVE_EVENT));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.at(-1)).toEqual(['handover_give', { chat: { n: 3 } }]);
  });
});
