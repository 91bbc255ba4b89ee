import { describe, expect, it, vi } from 'vitest';
import { frameBatched } from './frameBatch';

describe('frameBatched', () => {
  it('hands on only the newest value once a frame, and a waiting one at once when flushed', () => {
    const frames: Array<() => void> = [];
    const apply = vi.fn();
    const b = frameBatched<string>(apply, (cb) => frames.push(cb));
    b.show('a');
    b.show('ab');
    b.show('abc');
    expect(frames).toHaveLength(1);
    expect(apply).not.toHaveBeenCalled();
    frames.shift()!();
    expect(apply.mock.calls).toEqual([['abc']]);

    b.show('abcd');
    b.flush();
    expect(apply.mock.calls).toEqual([['abc'], ['abcd']]);
    frames.shift()!(); // the frame after a flush has nothing left to hand on
    b.flush();
    expect(apply).toHaveBeenCalledTimes(2);
  });
});
