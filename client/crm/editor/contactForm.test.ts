import { describe, expect, it } from 'vitest';
import { canvasSize, editorFields, matchOption, tagIdsOf, toEditorForm, wireValue } from './contactForm';

const tags = [{ i: 'tg1', id: 'r1', n: 'VIP' }, { i: 'tg2', id: 'r2', n: 'Lead' }];
const stage = { n: 'ls', t: 's', o: [{ n: 'New lead', v: 1 }, { n: 'Qualified', v: 'q' }, { n: 'Mr. Big', v: 'big' }] };

describe('tagIdsOf', () => {
  it.each([
    ['list with objects', ['tg1', { i: 'tg2' }, { id: 'r3' }], ['tg1', 'tg2', 'r3']],
    ['"||" text', 'tg1||tg2||', ['tg1', 'tg2']],
    ['only separators', '||', []],
    ['number', 7, ['7']],
    ['object values', { a: 'tg1', b: 'tg2' }, ['tg1', 'tg2']],
    ['nothing', null, []],
  ])('tags as %s', (_n, value, want) => expect(tagIdsOf(value)).toEqual(want));
});

describe('toEditorForm', () => {
  it('converts a read record for the editor', () => {
    const sec = Math.floor(new Date(2025, 2, 4, 15, 30).getTime() / 1000);
    const { form, tagList } = toEditorForm(
      { id: 'c'.repeat(24), od: sec, ode: sec * 1000, dnc: '1', t: 'tg1||tg9', ow: 'u1,u2', ls: 'QUALIFIED' },
      [stage],
      tags,
    );
    expect(form).toMatchObject({ i: 'c'.repeat(24), od: '2025/03/04', ode: '2025/03/04', dnc: 1, t: ['tg1', 'tg9'], ow: ['u1', 'u2'] });
    expect(form.ls).toEqual({ label: 'Qualified', value: 'q' });
    expect(tagList).toEqual([{ id: 'tg1', name: 'VIP' }, { id: 'tg9', name: 'ID-tg9' }]);
  });

  it.each([
    [true, 1],
    [0, 0],
    ['0', 0],
    [undefined, 0],
  ])('dnc %j becomes %d', (dnc, want) => expect(toEditorForm({ id: 'x', dnc }, [], []).form.dnc).toBe(want));
});

describe('matchOption', () => {
  it.each([
    ['by value', 1, 'New lead'],
    ['by value as text', '1', 'New lead'],
    ['by label, lower case, dots ignored', 'mr big', 'Mr. Big'],
    ['an option object', { label: 'x', value: 'q' }, 'Qualified'],
  ])('%s', (_n, value, label) => expect(matchOption(stage, value)?.label).toBe(label));

  it('finds nothing for an unknown or empty value', () => {
    expect([matchOption(stage, 'zzz'), matchOption(stage, ''), matchOption({ n: 'x', t: 's' }, 'a')]).toEqual([null, null, null]);
  });
});

describe('editorFields and canvasSize', () => {
  const defs = [
    { n: 'f', t: 't', left: 0, top: 0 },
    { n: 'cm', t: 'tb', left: 0, top: 500, width: 900 },
    { n: 'nt', t: 'tb' },
    { n: 'old', t: 't', del: true, left: 2000 },
    { n: 'e', t: 't', left: 210, top: 50, width: 300, height: 80 },
    { n: 'p', t: 't', left: '520', top: '0' },
  ];

  it('shows live fields but the comment and note, in definition order', () => {
    expect(editorFields(defs).map((d) => d.n)).toEqual(['f', 'e', 'p']);
  });

  it('sizes the canvas by the farthest field plus 10 px and the lowest plus 25 px, with default sizes', () => {
    expect(canvasSize(editorFields(defs))).toEqual({ width: 520 + 200 + 10, height: 50 + 80 + 25 });
    expect(canvasSize([{ n: 'a' }])).toEqual({ width: 210, height: 65 });
  });
});

describe('wireValue', () => {
  it.each([
    [' x ', 'x'],
    [{ label: 'L', value: 3 }, '3'],
    [['u1', 'u2'], 'u1,u2'],
    [1, '1'],
    [null, ''],
  ])('%j is sent as %j', (value, want) => expect(wireValue(value)).toBe(want));
});
