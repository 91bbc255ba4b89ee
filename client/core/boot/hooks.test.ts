import { describe, expect, it, vi } from 'vitest';
import { runBootHooks, type BootContext } from './hooks';

describe('start-up hooks', () => {
  const ctx = {} as BootContext;

  it('runs the hooks in order, each awaited', async () => {
    const order: string[] = [];
    const ok = await runBootHooks(ctx, [
      async () => {
        await new Promise((r) => setTimeout(r, 5));
        order.push('first');
      },
      () => {
        order.push('second');
      },
    ]);
    expect(ok).toBe(true);
    expect(order).toEqual(['first', 'second']);
  });

  it('a hook that throws stops the start and is logged', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    const later = vi.fn();
    const failure = new Error('no storage');
    const ok = await runBootHooks(ctx, [
      () => Promise.reject(failure),
      later,
    ]);
    expect(ok).toBe(false);
    expect(later).not.toHaveBeenCalled();
    expect(err).toHaveBeenCalledWith('[Quasar] boot error:', failure);
    err.mockRestore();
  });
});
