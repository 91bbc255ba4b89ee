import { describe, expect, it } from 'vitest';
import { mergeCandidates, mergePreview, PICKER_LIMIT } from './merge';
import { canSave, createRecord, emptyAddForm, followUpWrites, loadDetails } from './addContact';

describe('mergeCandidates', () => {
  const many = Array.from({ length: 40 }, (_, k) => ({ id: `id${k}`, n: `Person ${k}`, e: `p${k}@x.io`, p: `41555501${String(k).padStart(2, '0')}`, cp: k % 2 ? 'Acme' : 'Zed' }));

  it.each([
    ['nothing typed: the first 30', '', '', PICKER_LIMIT, 'id0'],
    ['by name', 'person 3', '', 11, 'id3'],
    ['by e-mail', 'p7@', '', 1, 'id7'],
    ['by phone', '0139', '', 1, 'id39'],
    ['by company, the excluded one left out', 'acme', 'id1', 19, 'id3'],
  ])('%s', (_n, typed, exclude, count, first) => {
    const got = mergeCandidates(many, typed, exclude);
    expect(got).toHaveLength(count);
    expect(got[0].id).toBe(first);
  });
});

describe('mergePreview', () => {
  it('keeps the primary\'s values, fills gaps from the secondary, the longer phone, joined notes and distinct tags', () => {
    const primary = { id: 'a', n: 'Ann Lee', e: '', p: '555 0101', t: ['tg1', 'tg2'], nt: 'met at fair', stg: 'lead' };
    const secondary = { id: 'b', n: 'A. Lee', e: 'ann@x.io', p: '+1 415 555 0101', cp: 'Acme', t: 'tg2||tg3', nt: 'called' };
    const { rows, notes, tagCount } = mergePreview(primary, secondary);
    expect(rows.map((r) => [r.label, r.value, r.from])).toEqual([
      ['Name', 'Ann Lee', 'primary'],
      ['Company', 'Acme', 'secondary'],
      ['Email', 'ann@x.io', 'secondary'],
      ['Phone', '+1 415 555 0101', 'secondary'],
      ['Stage', 'lead', 'primary'],
    ]);
    expect(notes).toBe('met at fair\ncalled');
    expect(tagCount).toBe(3);
  });

  it('keeps the primary\'s phone on equal digit counts', () => {
    expect(mergePreview({ p: '4155550101' }, { p: '4155550199' }).rows[3]).toEqual({ label: 'Phone', value: '4155550101', from: 'primary' });
  });
});

describe('add-contact rules', () => {
  it.each([
    [{}, false],
    [{ cm: 'note only', a: 'Main St' }, false],
    [{ f: ' ' }, false],
    [{ cp: 'Acme' }, true],
    [{ e: 'x@y.z' }, true],
  ])('a form with %j may be saved: %s', (fields, want) => {
    expect(canSave({ ...emptyAddForm('u1'), ...fields })).toBe(want);
  });

  it('creates with the filled fields only, tags joined, owners with the user first, company twice', () => {
    const form = { ...emptyAddForm('u1'), f: ' Jo ', cp: 'Acme', p: '4155550101', t: ['tg1', 'tg3'], ow: ['u7', 'u1'] };
    const rec = createRecord(form, 'u1');
    expect(rec).toEqual({ f: 'Jo', cp: 'Acme', o: 'Acme', p: '4155550101', t: 'tg1||tg3', ow: ['u1', 'u7'] });
    expect(followUpWrites(rec)).toEqual([['t', 'tg1||tg3'], ['ow', 'u1,u7'], ['cp', 'Acme'], ['o', 'Acme']]);
    expect(followUpWrites(createRecord({ ...emptyAddForm(''), l: 'Lee' }, ''))).toEqual([]);
  });

  it('loads a found contact\'s details into the empty fields only', () => {
    const form = { ...emptyAddForm('u1'), f: 'Typed', p: '4155550101' };
    expect(loadDetails(form, { f: 'Ann', l: 'Lee', email: 'ann@x.io', o: 'Acme', p: '999' })).toMatchObject({ f: 'Typed', l: 'Lee', e: 'ann@x.io', cp: 'Acme', p: '4155550101' });
  });
});
