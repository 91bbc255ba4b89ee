// Geometry of a virtual list whose rows have different heights: offsets from
// measured (or estimated) heights, the rows a viewport needs, and the scroll
// position that keeps a row where the reader saw it.

/** `offsets[k]` is the top of row k; `offsets[n]` the total height. */
export function rowOffsets(keys: readonly string[], heights: ReadonlyMap<string, number>, estimate: number): Float64Array {
  const out = new Float64Array(keys.length + 1);
  for (let k = 0; k < keys.length; k++) out[k + 1] = out[k] + (heights.get(keys[k]) ?? estimate);
  return out;
}

/** The row that contains height `y` (the last row for y beyond the end; 0 for an empty list). */
export function rowAt(offsets: Float64Array, y: number): number {
  const n = offsets.length - 1;
  if (n <= 0) return 0;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The rows to render for a viewport, with `overscan` pixels above and below: [start, end). */
export function visibleRange(offsets: Float64Array, scrollTop: number, viewport: number, overscan: number): [number, number] {
  const n = offsets.length - 1;
  if (n <= 0) return [0, 0];
  const start = rowAt(offsets, Math.max(0, scrollTop - overscan));
  const end = Math.min(n, rowAt(offsets, scrollTop + viewport + overscan) + 1);
  return [start, end];
}

/** Where the reader is: the first row showing at the top, and how far it sits above the top edge. */
export interface Anchor {
  key: string;
  /** scrollTop minus the row's top. */
  delta: number;
}

export function anchorAt(keys: readonly string[], offsets: Float64Array, scrollTop: number): Anchor | null {
  if (!keys.length) return null;
  const k = rowAt(offsets, scrollTop);
  return { key: keys[k], delta: scrollTop - offsets[k] };
}

/**
 * The scroll position that shows the anchor row where it was, after rows were
 * added, removed or measured; null when the anchor row is gone.
 */
export function restoreAnchor(anchor: Anchor, keys: readonly string[], offsets: Float64Array, index?: Map<string, number>): number | null {
  const k = index ? index.get(anchor.key) : keys.indexOf(anchor.key);
  if (k === undefined || k < 0) return null;
  return offsets[k] + anchor.delta;
}
