import { describe, expect, it } from 'vitest';
import { anchorAt, restoreAnchor, rowAt, rowOffsets, visibleRange } from './virtualLayout';

const keys = (n: number, prefix = 'k') => Array.from({ length: n }, (_, i) => `${prefix}${i}`);

describe('virtual list geometry', () => {
  it('offsets use measured heights and the estimate for the rest', () => {
    const offsets = rowOffsets(['a', 'b', 'c'], new Map([['b', 100]]), 40);
    expect(Array.from(offsets)).toEqual([0, 40, 140, 180]);
  });

  it.each([
    [0, 0], [39.9, 0], [40, 1], [139, 1], [140, 2], [5000, 2], [-5, 0],
  ])('height %d lies in row %d', (y, row) => {
    expect(rowAt(rowOffsets(['a', 'b', 'c'], new Map([['b', 100]]), 40), y)).toBe(row);
  });

  it('renders the rows in view plus the overscan, never past the ends', () => {
    const offsets = rowOffsets(keys(1000), new Map(), 50);
    expect(visibleRange(offsets, 10_000, 500, 100)).toEqual([198, 213]);
    expect(visibleRange(offsets, 0, 500, 100)).toEqual([0, 13]);
    expect(visibleRange(offsets, 49_500, 500, 100)).toEqual([988, 1000]);
    expect(visibleRange(rowOffsets([], new Map(), 50), 0, 500, 100)).toEqual([0, 0]);
  });

  it('older rows arriving above keep the row the reader looks at in place', () => {
    const before = keys(100);
    const heights = new Map<string, number>();
    const anchor = anchorAt(before, rowOffsets(before, heights, 60), 3030)!;
    expect(anchor).toEqual({ key: 'k50', delta: 30 });
    const after = [...keys(20, 'old'), ...before];
    heights.set('old3', 200); // measured taller than estimated
    const top = restoreAnchor(anchor, after, rowOffsets(after, heights, 60));
    expect(top).toBe(20 * 60 + 140 + 50 * 60 + 30);
  });

  it('a vanished anchor row gives no position', () => {
    expect(restoreAnchor({ key: 'gone', delta: 0 }, ['a'], rowOffsets(['a'], new Map(), 10))).toBeNull();
  });
});
