import { describe, expect, it } from 'vitest';
import {
  addOption,
  archiveField,
  canAddOption,
  changeType,
  createField,
  lowestFreeSpot,
  miniInputs,
  moveOption,
  mostInputs,
  removeOption,
  renameField,
  renameOption,
  resetStageOptions,
  restoreField,
  schemaFromAnswer,
  schemaToSave,
  type FieldDef,
  type FieldType,
} from './schema';

const at = (n: string, top: number | undefined, left: number | undefined, more: Partial<FieldDef> = {}): FieldDef => ({
  n,
  top,
  left,
  width: 200,
  height: 40,
  disp: true,
  ...more,
});

describe('miniInputs: shown fields in reading order', () => {
  it.each([
    ['lefts 210 and 0 on one top: the left one first', [at('a', 0, 210), at('b', 0, 0)], [1, 0]],
    ['rows by increasing top, whatever the list order', [at('a', 100, 0), at('b', 0, 0), at('c', 50, 300)], [1, 2, 0]],
    ['a fractional top joins its integer row', [at('a', 10.7, 300), at('b', 10, 0)], [1, 0]],
    [
      'hidden, archived and unplaced fields are left out',
      [at('a', 0, 0, { disp: false }), at('b', 0, 10, { del: true }), at('c', undefined, 0), at('d', 0, undefined), at('e', 5, 5)],
      [4],
    ],
    ['an empty form', [], []],
  ])('%s', (_name, input, order) => {
    expect(miniInputs(input)).toEqual(order);
  });
});

it('mostInputs keeps every field that is not archived, in list order', () => {
  const input = [at('a', 0, 0), at('b', 0, 0, { del: true }), at('c', 0, 0)];
  expect(mostInputs(input).map((f) => f.n)).toEqual(['a', 'c']);
});

describe('lowestFreeSpot: 20 px under the lowest edge, at the smallest left', () => {
  it.each([
    ['an empty form starts at the top left', [], { top: 0, left: 0 }],
    ['under the only field', [at('a', 30, 50)], { top: 90, left: 50 }],
    ['the smallest left of all fields', [at('a', 0, 210), at('b', 100, 420), at('c', 40, 10)], { top: 160, left: 10 }],
    ['the tallest of the fields on the lowest top', [at('a', 100, 0), at('b', 100, 210, { height: 150 })], { top: 270, left: 0 }],
    ['a tall field higher up is not overlapped', [at('a', 0, 0, { height: 300 }), at('b', 100, 210)], { top: 320, left: 0 }],
    ['archived fields do not count', [at('a', 0, 30), at('b', 500, 0, { del: true })], { top: 60, left: 30 }],
    ['a field without a height counts by its top', [{ n: 'a', top: 40, left: 0 }], { top: 60, left: 0 }],
  ])('%s', (_name, input, spot) => {
    expect(lowestFreeSpot(input)).toEqual(spot);
  });
});

describe('createField: the six types and their defaults', () => {
  const form = [at('f', 0, 0), at('l', 0, 210)];
  it.each<[FieldType, Partial<FieldDef>]>([
    ['t', { width: 200, height: 40 }],
    ['tb', { width: 200, height: 150 }],
    ['s', { width: 410, height: 40, o: [{ n: 'Option 1', v: 1 }, { n: 'Option 2', v: 2 }], oc: 2 }],
    ['r', { width: 410, height: 40, o: [{ n: 'Option 1', v: 1 }, { n: 'Option 2', v: 2 }], oc: 2 }],
    ['c', { width: 410, height: 40 }],
    ['l', { width: 200, height: 20, color: '00C5CD', size: 20 }],
  ])('type %s', (type, defaults) => {
    const { field, counter } = createField(type, form, 6);
    expect(counter).toBe(7);
    expect(field).toEqual({ n: 'y7', l: 'untitled 7', t: type, top: 60, left: 0, disp: true, ...defaults });
    if (type !== 's' && type !== 'r') expect(field.o).toBeUndefined();
  });

  it('a missing counter starts at y1', () => {
    expect(createField('t', [], Number.NaN).field.n).toBe('y1');
  });
});

describe('changeType', () => {
  it.each<[string, FieldDef, FieldType, unknown]>([
    ['a text field becoming a drop-down gets the default options', at('y1', 0, 0, { t: 't' }), 's', [{ n: 'Option 1', v: 1 }, { n: 'Option 2', v: 2 }]],
    ['a radio field becoming a drop-down keeps its options', at('y1', 0, 0, { t: 'r', o: [{ n: 'A', v: 7 }], oc: 7 }), 's', [{ n: 'A', v: 7 }]],
    ['a field with an empty option list gets the defaults', at('y1', 0, 0, { t: 't', o: [] }), 'r', [{ n: 'Option 1', v: 1 }, { n: 'Option 2', v: 2 }]],
    ['a text field becoming a checkbox gets none', at('y1', 0, 0, { t: 't' }), 'c', undefined],
  ])('%s', (_name, field, type, options) => {
    const next = changeType(field, type);
    expect(next.t).toBe(type);
    expect(next.o).toEqual(options);
  });
});

describe('options', () => {
  const dropDown = (o: FieldDef['o'], more: Partial<FieldDef> = {}): FieldDef => at('y1', 0, 0, { t: 's', o, oc: o?.length ?? 0, ...more });
  const names = (f: FieldDef) => (f.o ?? []).map((o) => o.n);

  it('Add Option appends "untitled" with the next value, counting past the highest value', () => {
    const f = addOption(dropDown([{ n: 'A', v: 1 }, { n: 'B', v: 9 }], { oc: 2 }));
    expect(f.o?.at(-1)).toEqual({ n: 'untitled', v: 10 });
    expect(f.oc).toBe(10);
  });

  it.each<[string, FieldDef, boolean]>([
    ['a drop-down', dropDown([]), true],
    ['a radio field', at('y1', 0, 0, { t: 'r', o: [] }), true],
    ['a text field', at('y1', 0, 0, { t: 't' }), false],
    ['a locked drop-down', dropDown([], { lo: true }), false],
    ['150 options', dropDown(Array.from({ length: 150 }, (_, i) => ({ n: 'o' + i, v: i + 1 }))), true],
    ['151 options', dropDown(Array.from({ length: 151 }, (_, i) => ({ n: 'o' + i, v: i + 1 }))), false],
  ])('adding an option to %s: %s', (_name, field, allowed) => {
    expect(canAddOption(field)).toBe(allowed);
    expect(addOption(field) === field).toBe(!allowed);
  });

  it.each<[string, number, -1 | 1, string[]]>([
    ['down from the top', 0, 1, ['B', 'A', 'C']],
    ['up from the bottom', 2, -1, ['A', 'C', 'B']],
    ['up at the top stays', 0, -1, ['A', 'B', 'C']],
    ['down at the bottom stays', 2, 1, ['A', 'B', 'C']],
  ])('moving %s', (_name, index, step, order) => {
    expect(names(moveOption(dropDown([{ n: 'A', v: 1 }, { n: 'B', v: 2 }, { n: 'C', v: 3 }]), index, step))).toEqual(order);
  });

  it('read-only options and locked fields keep their options', () => {
    const f = dropDown([{ n: 'A', v: 1, ro: true }, { n: 'B', v: 2 }]);
    expect(names(removeOption(f, 0))).toEqual(['A', 'B']);
    expect(names(renameOption(f, 0, 'X'))).toEqual(['A', 'B']);
    expect(names(removeOption(f, 1))).toEqual(['A']);
    const locked = { ...f, lo: true };
    for (const next of [removeOption(locked, 1), renameOption(locked, 1, 'X'), moveOption(locked, 0, 1), addOption(locked)]) {
      expect(names(next)).toEqual(['A', 'B']);
    }
  });

  it('names are cut to 60 (options) and 100 (labels) characters; locked labels stay', () => {
    expect(renameOption(dropDown([{ n: 'A', v: 1 }]), 0, 'x'.repeat(80)).o?.[0].n).toHaveLength(60);
    expect(renameField(at('y1', 0, 0, { l: 'a' }), 'x'.repeat(120)).l).toHaveLength(100);
    expect(renameField(at('f', 0, 0, { l: 'First Name', lo: true }), 'Given').l).toBe('First Name');
  });

  it('the stage field resets to New, Contacted, Qualified, Closed with counter 4', () => {
    const f = resetStageOptions(at('ls', 0, 0, { t: 's', lo: true, o: [{ n: 'Subscriber', v: 1 }], oc: 9 }));
    expect(f.o).toEqual([
      { n: 'New', v: 1 },
      { n: 'Contacted', v: 2 },
      { n: 'Qualified', v: 3 },
      { n: 'Closed', v: 4 },
    ]);
    expect(f.oc).toBe(4);
  });
});

describe('archive and restore', () => {
  const form = [at('f', 0, 0, { lo: true }), at('y1', 0, 210), at('y2', 60, 0, { height: 150 })];

  it('archiving marks the field; locked or already archived fields cannot be archived', () => {
    expect(archiveField(form, 1)?.[1].del).toBe(true);
    expect(archiveField(form, 0)).toBeNull();
    expect(archiveField(archiveField(form, 1)!, 1)).toBeNull();
    expect(archiveField(form, 9)).toBeNull();
  });

  it('restoring puts the field below all others, not at its old place', () => {
    const archived = archiveField(form, 1)!;
    const back = restoreField(archived, 1)!;
    expect(back[1]).toEqual({ ...form[1], top: 230, left: 0 });
    expect('del' in back[1]).toBe(false);
    expect(restoreField(form, 1)).toBeNull();
  });
});

describe('reading and saving the schema', () => {
  it.each<[string, unknown, unknown]>([
    ['a full answer', { ok: true, input: [{ n: 'f' }], y: 3, mini: [0] }, { input: [{ n: 'f' }], y: 3, mini: [0] }],
    ['entries without a key are dropped', { input: [{ n: 'f' }, null, 'x', { l: 'no key' }, [1]], y: '2' }, { input: [{ n: 'f' }], y: 2, mini: [] }],
    ['an HTML page', '<html>', { input: [], y: 0, mini: [] }],
    ['a list', [{ n: 'f' }], { input: [], y: 0, mini: [] }],
    ['a refusal', { ok: false, err: 'no' }, { input: [], y: 0, mini: [] }],
  ])('%s', (_name, answer, schema) => {
    expect(schemaFromAnswer(answer)).toEqual(schema);
  });

  it('a save carries the whole list, the counter and the mini order computed from the list', () => {
    const input = [at('a', 0, 210), at('b', 0, 0), at('c', 60, 0, { disp: false })];
    expect(schemaToSave(input, 5)).toEqual({ input, y: 5, mini: [1, 0] });
  });
});
