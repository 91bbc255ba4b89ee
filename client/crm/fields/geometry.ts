// Where a field box lands when it is dragged or resized on the designer's
// canvas: the grid, the minimum sizes and the canvas edge.

import type { FieldDef } from './schema';

export const GRID = 10;
export const MIN_WIDTH = 60;
const MIN_HEIGHT = 36;
const MIN_HEIGHT_MULTILINE = 80;

export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

export type Corner = 'tl' | 'tr' | 'bl' | 'br';
export const CORNERS: readonly Corner[] = ['tl', 'tr', 'bl', 'br'];

const num = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

/** The default height of a field of a type: multi-line 150, else 40. */
export const defaultHeight = (t: unknown) => (t === 'tb' ? 150 : 40);

/** A field's box, with the default size where it has none. */
export function boxOf(f: FieldDef): Box {
  return { top: num(f.top, 0), left: num(f.left, 0), width: num(f.width, 200), height: num(f.height, defaultHeight(f.t)) };
}

/** The smallest box a field of a type may have. */
export function minSize(t: unknown): { width: number; height: number } {
  return { width: MIN_WIDTH, height: t === 'tb' ? MIN_HEIGHT_MULTILINE : MIN_HEIGHT };
}

const snapTo = (v: number, snap: boolean) => (snap ? Math.round(v / GRID) * GRID : Math.round(v));
// On the grid a minimum that is not a multiple of it rounds up, so the size stays on the grid.
const gridMin = (min: number, snap: boolean) => (snap ? Math.ceil(min / GRID) * GRID : min);

/** A box moved by (dx, dy): on the grid when snapping, never past the canvas's top or left edge. */
export function moveBox(start: Box, dx: number, dy: number, snap: boolean): Box {
  return {
    ...start,
    left: Math.max(0, snapTo(start.left + dx, snap)),
    top: Math.max(0, snapTo(start.top + dy, snap)),
  };
}

/**
 * A box resized by dragging one corner by (dx, dy). The dragged edges follow
 * the pointer and the opposite edges stay; when snapping every edge lands on
 * the grid. The size never goes below the type's minimum: the dragged edge
 * stops there.
 */
export function resizeBox(start: Box, corner: Corner, dx: number, dy: number, t: unknown, snap: boolean): Box {
  const min = minSize(t);
  const minW = gridMin(min.width, snap);
  const minH = gridMin(min.height, snap);
  const fromLeft = corner === 'tl' || corner === 'bl';
  const fromTop = corner === 'tl' || corner === 'tr';

  let left = snapTo(start.left + (fromLeft ? dx : 0), snap);
  let right = snapTo(start.left + start.width + (fromLeft ? 0 : dx), snap);
  let top = snapTo(start.top + (fromTop ? dy : 0), snap);
  let bottom = snapTo(start.top + start.height + (fromTop ? 0 : dy), snap);
  left = Math.max(0, left);
  top = Math.max(0, top);
  if (right - left < minW) {
    if (fromLeft) left = right - minW;
    else right = left + minW;
  }
  if (bottom - top < minH) {
    if (fromTop) top = bottom - minH;
    else bottom = top + minH;
  }
  // A field already at the canvas edge that cannot shrink further grows the other way.
  if (left < 0) {
    right -= left;
    left = 0;
  }
  if (top < 0) {
    bottom -= top;
    top = 0;
  }
  return { top, left, width: right - left, height: bottom - top };
}

/**
 * The keyboard alternative for a selected field: arrow keys move it by one
 * grid step; with Shift they resize it from its bottom-right corner.
 * Null for any other key.
 */
export function nudgeBox(start: Box, key: string, resize: boolean, t: unknown, snap: boolean): Box | null {
  const steps: Record<string, [number, number]> = {
    ArrowLeft: [-GRID, 0],
    ArrowRight: [GRID, 0],
    ArrowUp: [0, -GRID],
    ArrowDown: [0, GRID],
  };
  const step = steps[key];
  if (!step) return null;
  return resize ? resizeBox(start, 'br', step[0], step[1], t, snap) : moveBox(start, step[0], step[1], snap);
}

/** The canvas size that holds every box: the largest right edge plus 10, the largest bottom plus 25. */
export function canvasSize(boxes: readonly Box[]): { width: number; height: number } {
  let width = 0;
  let height = 0;
  for (const b of boxes) {
    width = Math.max(width, b.left + b.width);
    height = Math.max(height, b.top + b.height);
  }
  return { width: width + 10, height: height + 25 };
}
