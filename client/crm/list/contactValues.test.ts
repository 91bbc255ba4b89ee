import { describe, expect, test } from 'vitest';
import type { ContactRecord } from '../contactsStore';
import { addedSeconds, callNumberOf, isDnc, ownerIdsOf, tagIdsOf } from './contactValues';
import { chatQuery } from './actions';

describe('stored forms', () => {
  test.each<[string, ContactRecord, string[]]>([
    ['a list, numbers as text, no repeats', { t: ['tg1', 2, 'tg1'] }, ['tg1', '2']],
    ['objects give i, id or n', { t: [{ i: 'tg1' }, { id: 'tg2' }, { n: 'VIP' }, {}] }, ['tg1', 'tg2', 'VIP']],
    ['"||" text with a trailing separator', { t: 'tg1||tg2||' }, ['tg1', 'tg2']],
    ['"||" alone is no tag', { t: '||' }, []],
    ['an object\'s values', { t: { a: 'tg1', b: { i: 'tg3' } } }, ['tg1', 'tg3']],
    ['one value', { t: 7 }, ['7']],
    ['tags when t is missing', { tags: 'tg4' }, ['tg4']],
    ['nothing', {}, []],
  ])('tags: %s', (_n, c, want) => {
    expect(tagIdsOf(c)).toEqual(want);
  });

  test.each<[string, unknown, string[]]>([
    ['a list', ['u1', 'u2'], ['u1', 'u2']],
    ['JSON text', '["u1","u2"]', ['u1', 'u2']],
    ['broken JSON "[u1"', '[u1', ['u1']],
    ['bar text', 'u1|u2', ['u1', 'u2']],
    ['comma text with spaces', ' u1 , u2 ', ['u1', 'u2']],
    ['empty text', '', []],
    ['an object is no owner list', { a: 'u1' }, []],
  ])('owners: %s', (_n, v, want) => {
    expect(ownerIdsOf(v)).toEqual(want);
  });

  test.each<[ContactRecord, boolean]>([
    [{ dnc: 1 }, true],
    [{ dnc: '1' }, true],
    [{ dnc: true }, true],
    [{ dnc: 0, ds: 99 }, true],
    [{ dnc: 0, ds: '99' }, true],
    [{ dnc: '0', ds: 1 }, false],
    [{}, false],
  ])('do not contact: %j', (c, want) => {
    expect(isDnc(c)).toBe(want);
  });

  test.each<[ContactRecord, number | null]>([
    [{ da: 1_760_000_000 }, 1_760_000_000],
    [{ da: 1_760_000_000_000 }, 1_760_000_000],
    [{ da: 9_999_999_999 }, 9_999_999_999],
    [{ cd: '1760000000' }, 1_760_000_000],
    [{ created_at: 1_760_000_000_500 }, 1_760_000_000.5],
    [{ da: 'soon' }, null],
    [{}, null],
  ])('date added: %j', (c, want) => {
    expect(addedSeconds(c)).toBe(want);
  });
});

describe('row tools', () => {
  test.each<[string, ContactRecord, string]>([
    ['p as it is', { p: '+1 415-555-0101' }, '+1 415-555-0101'],
    ['p holding a path falls back to phone', { p: 'a/b', phone: '14155550102' }, '14155550102'],
    ['p holding an e-mail falls back to p2', { p: 'x@y.z', p2: '14155550103' }, '14155550103'],
    ['p holding an image file name falls back to mobile', { p: 'avatar.JPG', mobile: '14155550104' }, '14155550104'],
    ['a number p is no text: phone', { p: 4155550105, phone: '4155550106' }, '4155550106'],
    ['none', { n: 'Nobody' }, ''],
  ])('call number: %s', (_n, c, want) => {
    expect(callNumberOf(c)).toBe(want);
  });

  test.each<[string, ContactRecord, Record<string, string>]>([
    ['everything present', { id: 'c1', n: 'Ann Lee', p: '141', e: 'a@x.io' }, { contactId: 'c1', name: 'Ann Lee', phone: '141', email: 'a@x.io' }],
    ['first and last name, p2', { i: 'c2', n: 'No name', f: 'Bo', l: 'Lind', p2: '142' }, { contactId: 'c2', name: 'Bo Lind', phone: '142' }],
    ['only the id', { id: 'c3' }, { contactId: 'c3' }],
  ])('chat address: %s', (_n, c, want) => {
    expect(chatQuery(c)).toEqual(want);
  });
});
