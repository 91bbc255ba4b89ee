import { describe, expect, it } from 'vitest';
import { columnsOf, parseDelimited, sampleCsv } from './csvPreview';
import { autoMatch, duplicateFields, fieldForHeader, identifierState, ignoreAll, targetFields, useFieldsOf } from './mapping';

const cols = (headers: string[]) => headers.map((header, index) => ({ index, header, samples: [] }));

describe('auto-matching', () => {
  it('the sample header: "Phone Work Other" begins with "phone" and stays on ignore after "Phone Mobile"', () => {
    const rows = parseDelimited(sampleCsv(), ',');
    expect(Object.values(autoMatch(columnsOf(rows, true)))).toEqual(['f', 'l', 'p', 'ignore', 'e', 'a', 'c', 's', 'z', 'cm', 't']);
  });

  it('an unquoted tag cell makes a column without a header, left on ignore', () => {
    const rows = parseDelimited('Name,Email,Tags\nAnn,ann@x.test,TestImport,Batch1', ',');
    expect(autoMatch(columnsOf(rows, true))).toEqual({ 0: 'Full Name', 1: 'e', 2: 't', 3: 'ignore' });
  });

  it.each([
    ['Work Phone', 'p2'],
    ['Phone 2', 'p'], // begins with "phone": the first rule takes it
    ['E-Mail', 'e'],
    ['e_mail', 'e'],
    ['Given Name', 'f'],
    ['SURNAME', 'l'],
    ['Client Name', 'Full Name'],
    ['ST', 's'],
    ['Post Code', 'z'],
    ['Remarks', 'cm'],
    ['Categories', 't'],
    ['Tel', 'p'],
    ['Favourite colour', 'ignore'],
    ['', 'ignore'],
  ])('%s → %s', (header, want) => {
    expect(fieldForHeader(header)).toBe(want);
  });

  it('takes a field once, for the earliest column; "Ignore All" clears every column', () => {
    const c = cols(['Email', 'Mail', 'Mobile', 'Cell']);
    expect(autoMatch(c)).toEqual({ 0: 'e', 1: 'ignore', 2: 'p', 3: 'ignore' });
    expect(ignoreAll(c)).toEqual({ 0: 'ignore', 1: 'ignore', 2: 'ignore', 3: 'ignore' });
  });
});

it('target fields: the base list then custom fields, without archived, internal or listed keys', () => {
  const defs = [
    { n: 'f', l: 'First' },
    { n: 'i', l: 'Id' },
    { n: 'dnc', l: 'DNC' },
    { n: 'ds', l: 'State' },
    { n: 'cf_size', l: 'Company size' },
    { n: 'cf_old', l: 'Old', del: true },
    { n: 'cf_nolabel' },
  ];
  const t = targetFields(defs);
  expect(t[0]).toEqual({ key: 'ignore', label: '-- Ignore Column --' });
  expect(t.slice(13)).toEqual([
    { key: 'cf_size', label: 'Company size' },
    { key: 'cf_nolabel', label: 'cf_nolabel' },
  ]);
  expect(t.filter((x) => x.key === 'f')).toHaveLength(1);
});

describe('marks and identifier', () => {
  it.each([
    [{ 0: 'p', 1: 'e' }, 'Phone & Email mapped'],
    [{ 0: 'p2' }, 'Phone mapped'],
    [{ 0: 'e', 1: 'ignore' }, 'Email mapped'],
    [{ 0: 'f', 1: 'cf_size' }, 'Neither Phone nor Email mapped'],
  ])('%j reads %s', (mapping, label) => {
    expect(identifierState(mapping).label).toBe(label);
  });

  it('a field mapped twice is a duplicate, and only its first column is uploaded', () => {
    const m = { 0: 'e', 1: 'p', 2: 'e', 3: 'ignore', 10: 'cf_size' };
    expect([...duplicateFields(m)]).toEqual(['e']);
    expect(useFieldsOf(m)).toEqual({ e: '0', p: '1', cf_size: '10' });
  });
});
