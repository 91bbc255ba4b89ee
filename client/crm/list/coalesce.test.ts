import { describe, expect, test } from 'vitest';
import { settle } from '../../core/stores/fake-fetch';
import { coalesced } from './coalesce';

/** A run whose every call waits until the test ends it. */
function controlledRun() {
  const pending: Array<() => void> = [];
  let started = 0;
  const run = () =>
    new Promise<void>((resolve) => {
      started++;
      pending.push(resolve);
    });
  return { run, started: () => started, finishNext: async () => {
      pending.shift()?.();
      await settle();
    },
  };
}

describe('coalesced re-reads', () => {
  test('a burst while one runs makes exactly one more run, after the first', async () => {
    const c = controlledRun();
    const reload = coalesced(c.run);
    const first = reload();
    const burst = [reload(), reload(), reload(), reload()];
    expect(c.started()).toBe(1);
    await c.finishNext();
    expect(c.started()).toBe(2);
    expect(burst[0]).toBe(burst[3]);
    // A request during the second run queues a third, not a fourth.
    reload();
    reload();
    await c.finishNext();
    expect(c.started()).toBe(3);
    await c.finishNext();
    await Promise.all([first, ...burst]);
    expect(c.started()).toBe(3);
  });

  test('after everything settled, the next request starts at once; a failed run does not stop the queue', async () => {
    let calls = 0;
    const reload = coalesced(async () => {
      calls++;
      if (calls === 1) throw new Error('offline');
    });
    const a = reload();
    const b = reload();
    await Promise.all([a, b]);
    expect(calls).toBe(2);
    await reload();
    expect(calls).toBe(3);
  });
});
