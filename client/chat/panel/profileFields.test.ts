import { describe, expect, it } from 'vitest';
import { profileFields, wireValue } from './profileFields';

describe('profile fields by type', () => {
  const defs = [
    { n: 'f', l: 'First Name', t: 't' },
    { n: 'ls', l: 'Stage', t: 's', o: [{ n: 'New', v: 1 }] },
    { n: 'dnc', l: 'Do Not Contact', t: 'to' },
    { n: 'vip', l: 'VIP', t: 'c' },
    { n: 'nt', l: 'Notes', t: 'tb' },
    { n: 'bio', l: 'Bio', t: 'tb', maxlength: 300 },
    { n: 't', l: 'Tags', t: 'ac' },
    { n: 'od', l: 'Opt-in', t: 't' },
    { n: 'c', l: 'City', t: 't' },
    { n: 's', l: 'State', t: 't' },
    { n: 'z', l: 'Zip', t: 't' },
    { n: 'sep', l: 'Line', t: 'l' },
    { n: 'acct', l: 'Account', t: 't', ro: 1, maxlength: 12 },
  ];
  it('draws each shown key by its type, hiding comments, address parts and lines', () => {
    const keys = defs.map((d) => d.n);
    expect(profileFields(defs, keys).map((f) => [f.key, f.kind, f.maxlength, f.readonly])).toEqual([
      ['f', 'text', 100, false],
      ['ls', 'select', 100, false],
      ['dnc', 'toggle', 100, false],
      ['vip', 'checkbox', 100, false],
      ['bio', 'textarea', 300, false],
      ['t', 'tags', 100, false],
      ['od', 'date', 100, false],
      ['c', 'address', 100, false],
      ['acct', 'text', 12, true],
    ]);
  });
  it.each([
    ['checkbox', true, '1'],
    ['checkbox', false, '0'],
    ['toggle', 1, '1'],
    ['toggle', 0, '0'],
    ['tags', ['tg1', 'tg2'], 'tg1||tg2'],
    ['text', 'Bolts & Nuts #2', 'Bolts & Nuts #2'],
    ['text', null, ''],
  ] as const)('%s %j is written as %s', (kind, value, wire) => {
    expect(wireValue(kind, value)).toBe(wire);
  });
});
