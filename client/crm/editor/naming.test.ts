import { describe, expect, it } from 'vitest';
import { contactInitials, findMatchingContacts, getContactDisplayName, mapSearchRow, phoneKey } from './naming';

const book = [
  { id: 'a', n: 'Ann Lee', p: '+1 415-555-0101', e: 'ann@example.com' },
  { id: 'b', n: 'No name', f: 'Bo', l: 'Ray', p2: '(212) 555 0199', email: 'BO@Ray.io' },
  { id: 'c', n: 'Cy', mobile: '555-0101' }, // 7 digits: a suffix of Ann's number
  { id: 'd', n: 'Di', cell: '123456' }, // too short to match anything
  { id: 'e', n: 'Ed', d2: 'Mobile  4155550101' },
  { id: 'f', n: 'Fay', d2: 'Email  fay@shop.example' },
];

describe('findMatchingContacts', () => {
  it.each([
    ['10 digits against a stored +1 number', '4155550101', '', ['a:phone', 'c:phone', 'e:phone']],
    ['11 digits with the leading 1', '14155550101', '', ['a:phone', 'c:phone', 'e:phone']],
    ['other phone field, formatted', '212.555.0199', '', ['b:phone']],
    ['a 6-digit phone matches nothing', '123456', '', []],
    ['a 6-digit phone even when a contact holds exactly it', '555010', '', []],
    ['e-mail, case and blanks ignored', '', '  Ann@Example.com ', ['a:email']],
    ['e-mail in the second field', '', 'bo@ray.io', ['b:email']],
    ['an @ word of d2', '', 'fay@shop.example', ['f:email']],
    ['a prefix once two characters follow the @', '', 'ann@ex', ['a:email']],
    ['a prefix with one character after the @ is not enough', '', 'ann@e', []],
    ['a prefix without @ must match whole', '', 'ann.', []],
    ['an e-mail under 4 characters takes no part', '', 'a@b', []],
  ])('%s', (_name, phone, email, want) => {
    const got = findMatchingContacts(phone, email, book).map((m) => `${m.contact.id}:${m.reason}`);
    expect(got).toEqual(want);
  });

  it('lists a contact once, with its display name, when phone and e-mail both match', () => {
    const twice = [...book, { ...book[0] }];
    const got = findMatchingContacts('4155550101', 'ann@example.com', twice).filter((m) => m.contact.id === 'a');
    expect(got).toEqual([{ contact: book[0], reason: 'phone', name: 'Ann Lee' }]);
  });

  it('skips malformed entries in the list', () => {
    expect(findMatchingContacts('4155550101', '', [null, 'x', 5] as never)).toEqual([]);
  });

  it('reduces phones to digits and drops the leading 1 of 11 digits only', () => {
    expect([phoneKey('+1 (415) 555-0101'), phoneKey('44 20 7946 0958'), phoneKey(14155550101)]).toEqual(['4155550101', '442079460958', '4155550101']);
  });
});

describe('getContactDisplayName and contactInitials', () => {
  it.each([
    [{ n: 'Olivia Hartley' }, 'Olivia Hartley', 'OH'],
    [{ n: 'No name', f: 'Liam', l: 'Nguyen' }, 'Liam Nguyen', 'LN'],
    [{ n: 'Untitled', l: 'Nguyen' }, 'Nguyen', 'NG'],
    [{ contact: 'Front desk' }, 'Front desk', 'FD'],
    [{ n: '', cp: 'Kestrel Labs' }, 'Kestrel Labs', 'KL'],
    [{ company: 'Acme' }, 'Acme', 'AC'],
    [{ e: 'x@y.z' }, 'x@y.z', 'X@'],
    [{ p: '14155551000' }, '14155551000', '14'],
    [{}, 'Contact', 'CO'],
    [{ n: 'Mary Ann de Vries' }, 'Mary Ann de Vries', 'MA'],
  ])('%j is "%s" (%s)', (contact, name, initials) => {
    expect(getContactDisplayName(contact)).toBe(name);
    expect(contactInitials(name)).toBe(initials);
  });

  it('gives "C" for an empty name', () => {
    expect([contactInitials(''), contactInitials('   '), contactInitials(undefined)]).toEqual(['C', 'C', 'C']);
  });
});

describe('mapSearchRow', () => {
  it.each([
    ['d2 with an e-mail after two spaces', { i: '1', l: 'Ann', d2: 'Email  ann@x.io' }, { n: 'Ann', e: 'ann@x.io', p: '' }],
    ['d2 with a phone after a run of spaces', { i: '1', l: 'Ann', d2: 'Phone     +1 415 555 0101' }, { p: '+1 415 555 0101', e: '' }],
    ['a single space does not split', { i: '1', l: 'Ann', d2: 'Phone 4155550101' }, { p: '', e: '' }],
    ['d without its label gives the e-mail', { i: '1', d: 'email: ann@x.io' }, { n: 'email: ann@x.io', e: 'ann@x.io', p: '' }],
    ['d without its label gives the phone', { i: '1', l: 'Ann', d: 'tel: 555 0101' }, { p: '555 0101', e: '' }],
    ['no label and no d', { i: '1' }, { n: 'No name', p: '', e: '' }],
  ])('%s', (_name, row, want) => {
    expect(mapSearchRow(row)).toMatchObject({ id: '1', ...want });
  });
});
