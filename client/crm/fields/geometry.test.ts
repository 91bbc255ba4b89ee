import { describe, expect, it } from 'vitest';
import { boxOf, canvasSize, moveBox, nudgeBox, resizeBox, type Box, type Corner } from './geometry';

const box = (left: number, top: number, width: number, height: number): Box => ({ left, top, width, height });

describe('moving', () => {
  it.each<[string, Box, number, number, boolean, Box]>([
    ['snaps to the nearest 10', box(0, 0, 200, 40), 23, 47, true, box(20, 50, 200, 40)],
    ['an off-grid field lands on the grid', box(3, 7, 200, 40), 10, 10, true, box(10, 20, 200, 40)],
    ['without snapping it follows the pointer', box(0, 0, 200, 40), 23, 47, false, box(23, 47, 200, 40)],
    ['never past the top or left edge', box(10, 10, 200, 40), -80, -80, true, box(0, 0, 200, 40)],
  ])('%s', (_name, start, dx, dy, snap, end) => {
    expect(moveBox(start, dx, dy, snap)).toEqual(end);
  });
});

describe('resizing from each corner', () => {
  it.each<[string, Corner, number, number, Box]>([
    ['bottom-right grows right and down', 'br', 57, 33, box(100, 100, 260, 70)],
    ['bottom-left moves the left edge', 'bl', -41, 12, box(60, 100, 240, 50)],
    ['top-right moves the top edge', 'tr', 18, -26, box(100, 70, 220, 70)],
    ['top-left moves both leading edges', 'tl', 22, 4, box(120, 100, 180, 40)],
  ])('%s', (_name, corner, dx, dy, end) => {
    expect(resizeBox(box(100, 100, 200, 40), corner, dx, dy, 't', true)).toEqual(end);
  });

  it.each<[string, Corner, string, Box]>([
    ['a single-line field stops at 60 x 40 on the grid (36 rounded up)', 'br', 't', box(100, 100, 60, 40)],
    ['a multi-line field stops at 80 high', 'br', 'tb', box(100, 100, 60, 80)],
    ['dragging the top-left corner past the other edges keeps the far edges', 'tl', 't', box(240, 100, 60, 40)],
  ])('minimum size: %s', (_name, corner, type, end) => {
    const start = corner === 'tl' ? box(100, 60, 200, 80) : box(100, 100, 200, 150);
    expect(resizeBox(start, corner, corner === 'tl' ? 500 : -500, corner === 'tl' ? 500 : -500, type, true)).toEqual(end);
  });

  it('without snapping the minimum height of a single-line field is 36', () => {
    expect(resizeBox(box(5, 5, 200, 40), 'br', -3, -30, 't', false)).toEqual(box(5, 5, 197, 36));
  });

  it('a field at the canvas edge that cannot shrink grows the other way', () => {
    expect(resizeBox(box(0, 0, 60, 40), 'tl', -50, -50, 't', true)).toEqual(box(0, 0, 60, 40));
    expect(resizeBox(box(20, 0, 100, 40), 'tl', -50, 0, 't', true)).toEqual(box(0, 0, 120, 40));
  });
});

describe('keyboard', () => {
  it.each<[string, string, boolean, Box | null]>([
    ['ArrowRight moves 10 right', 'ArrowRight', false, box(110, 100, 200, 40)],
    ['ArrowUp moves 10 up', 'ArrowUp', false, box(100, 90, 200, 40)],
    ['Shift+ArrowDown makes it 10 taller', 'ArrowDown', true, box(100, 100, 200, 50)],
    ['Shift+ArrowLeft makes it 10 narrower', 'ArrowLeft', true, box(100, 100, 190, 40)],
    ['other keys do nothing', 'Enter', false, null],
  ])('%s', (_name, key, resize, end) => {
    expect(nudgeBox(box(100, 100, 200, 40), key, resize, 't', true)).toEqual(end);
  });
});

it('a field without a size gets the default: 200 wide, 150 high for multi-line, else 40', () => {
  expect(boxOf({ n: 'a', t: 'tb', top: 5, left: 6 })).toEqual(box(6, 5, 200, 150));
  expect(boxOf({ n: 'a', t: 't' })).toEqual(box(0, 0, 200, 40));
});

it('the canvas holds every box with 10 px to the right and 25 px below', () => {
  expect(canvasSize([box(0, 0, 200, 40), box(210, 300, 410, 40)])).toEqual({ width: 630, height: 365 });
  expect(canvasSize([])).toEqual({ width: 10, height: 25 });
});
