import { describe, expect, it } from 'vitest';
import { appliedValues, buildReviewRows, chooseExtraction, reviewContactId, splitName } from './extractionReview';

const rowsFor = (extraction: Record<string, unknown>, contact: Record<string, unknown> = {}) =>
  buildReviewRows(extraction, contact).map((r) => [r.key, r.extractedValue, r.currentValue, r.isNew]);

describe('extraction review rows', () => {
  it.each([
    ['formatted phone equal by digits and "+"', { phone: '+1 (415) 555-0101' }, { p: '+14155550101' }, []],
    ['a missing "+" is a difference', { phone: '+14155550101' }, { p: '14155550101' }, [['phone', '+14155550101', '14155550101', false]]],
    ['e-mail compared trimmed and ignoring case', { email: ' Ana@Example.COM ' }, { e: 'ana@example.com' }, []],
    ['a new field is marked new', { city: 'Austin' }, {}, [['city', 'Austin', '', true]]],
    ['blank extracted values are skipped', { company: '   ', zip: '' }, {}, []],
    ['alternative extraction key and contact key', { companyName: 'Bolts & Nuts' }, { cp: 'Bolts and Nuts' }, [['company', 'Bolts & Nuts', 'Bolts and Nuts', false]]],
  ])('%s', (_name, extraction, contact, expected) => {
    expect(rowsFor(extraction, contact)).toEqual(expected);
  });

  it('reads the entity map first and the raw extraction after it', () => {
    expect(rowsFor({ entities: { city: 'Austin' }, email: 'x@y.io' })).toEqual([
      ['email', 'x@y.io', '', true],
      ['city', 'Austin', '', true],
    ]);
  });

  it('splits a three-word name into the first word and the rest', () => {
    expect(rowsFor({ name: 'Mary Ann Smith' })).toEqual([
      ['first_name', 'Mary', '', true],
      ['last_name', 'Ann Smith', '', true],
    ]);
    expect(splitName({ name: 'Mary Ann Smith', last_name: 'Jones' })).toMatchObject({ first_name: 'Mary', last_name: 'Jones' });
    expect(splitName({ name: 'Mary Smith', f: 'May' })).not.toHaveProperty('first_name');
  });

  it('offers tags when the lists differ', () => {
    expect(rowsFor({ suggested_tags: ['vip', 'lead'] }, { t: ['vip'] })).toEqual([['tags', 'vip, lead', 'vip', false]]);
    expect(rowsFor({ entities: { tags: ['vip'] } }, { t: ['VIP'] })).toEqual([]);
  });

  it('prefers discovered data unless it is empty', () => {
    expect(chooseExtraction({}, { a: 1 })).toEqual({ a: 1 });
    expect(chooseExtraction({ b: 2 }, { a: 1 })).toEqual({ b: 2 });
    expect(chooseExtraction(null, null)).toEqual({});
  });
});

describe('applying the review', () => {
  it('records selected values under the contact key, row key and alternative key', () => {
    const rows = buildReviewRows({ company: 'Acme', city: 'Austin', zip: '73301' }, {});
    rows.find((r) => r.key === 'zip')!.selected = false;
    rows.find((r) => r.key === 'city')!.extractedValue = '  ';
    expect(appliedValues(rows)).toEqual({ o: 'Acme', company: 'Acme', cp: 'Acme' });
  });

  it.each([
    ['given id', ['5f0000000000000000000001', {}], '5f0000000000000000000001'],
    ['object id of the record', ['', { _id: { $oid: '5f00000000000000000000aa' } }], '5f00000000000000000000aa'],
    ['record id', [undefined, { i: 'c9' }], 'c9'],
    ['none', [null, {}], ''],
  ])('contact id: %s', (_n, [given, record], expected) => {
    expect(reviewContactId(given, record as Record<string, unknown>)).toBe(expected);
  });
});
