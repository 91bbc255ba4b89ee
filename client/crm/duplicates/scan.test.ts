import { describe, expect, it } from 'vitest';
import { completeness, findDuplicates, findDuplicatesSliced, mergePairs, phoneKey, summaryOf, withMaster } from './scan';
import type { ContactRecord } from '../contactsStore';

const ids = (groups: ReturnType<typeof findDuplicates>) => groups.map((g) => [g.key, g.contacts.map((c) => c.id)]);

describe('scan', () => {
  it('e-mails are trimmed and case-folded across e, email, e2 and email2', () => {
    const book = [
      { id: 'a', e: ' Ann@X.test ' },
      { id: 'b', email: 'ann@x.TEST' },
      { id: 'c', e2: 'ANN@x.test' },
      { id: 'd', email2: 'no-at-sign' },
      { id: 'e', e: 'no-at-sign' },
    ];
    const g = findDuplicates(book);
    expect(ids(g)).toEqual([['email_ann@x.test', ['a', 'b', 'c']]]);
    expect(g[0].matchReason).toBe('Email: ann@x.test');
  });

  it('a contact grouped by e-mail is not grouped again by phone', () => {
    const book = [
      { id: 'a', e: 'a@x.test', p: '4155550101' },
      { id: 'b', e: 'A@x.test' },
      { id: 'c', p: '+1 415 555 0101' },
    ];
    // Only "c" is left for the phone 4155550101: no phone group.
    expect(ids(findDuplicates(book))).toEqual([['email_a@x.test', ['a', 'b']]]);
  });

  it('phone forms meet; 6-digit phones are ignored', () => {
    const book = [
      { id: 'a', p: '+1 415 555 0101' },
      { id: 'b', phone: '4155550101' },
      { id: 'c', p2: '(415) 555-0101' },
      { id: 'd', p: '555-010' },
      { id: 'e', phone2: '555010' },
      { id: 'f', p: '21 415 555 0101' }, // 11 digits not starting with 1: kept whole
    ];
    const g = findDuplicates(book);
    expect(ids(g)).toEqual([['phone_4155550101', ['a', 'b', 'c']]]);
    expect(g[0].matchReason).toBe('Phone: +1 415 555 0101');
    expect([phoneKey('555010'), phoneKey('1 555 0101'), phoneKey('14155550101')]).toEqual(['', '15550101', '4155550101']);
  });

  it('name and company: first + last, both required, name of 3 characters or more', () => {
    const book = [
      { id: 'a', n: 'Jo Park', cp: 'Acme' },
      { id: 'b', f: 'jo', l: 'PARK', company: ' acme ' },
      { id: 'c', n: 'Jo Park' },
      { id: 'd', n: 'Al', cp: 'Acme' },
      { id: 'e', n: 'al', cp: 'acme' },
    ];
    const g = findDuplicates(book);
    expect(ids(g)).toEqual([['nc_a', ['a', 'b']]]);
    expect(g[0].matchReason).toBe('Name & Company: Jo Park (Acme)');
  });

  it('one contact with the same address or phone in several fields is not its own duplicate', () => {
    const book = [
      { id: 'a', e: 'a@x.test', email: 'A@x.test ', e2: 'b@x.test', email2: 'a@x.test' },
      { id: 'b', p: '4155550101', phone: '+1 415 555 0101', p2: '(415) 555-0101', phone2: '4155550101' },
    ];
    expect(findDuplicates(book)).toEqual([]);
  });

  it('the criteria switches leave passes out', () => {
    const book = [
      { id: 'a', e: 'a@x.test', p: '4155550101' },
      { id: 'b', e: 'a@x.test', p: '4155550101' },
    ];
    expect(ids(findDuplicates(book, { email: false, phone: true, nameCompany: true }))).toEqual([['phone_4155550101', ['a', 'b']]]);
    expect(findDuplicates(book, { email: false, phone: false, nameCompany: true })).toEqual([]);
  });

  it('contacts with odd or missing fields do not break the scan', () => {
    const book = [null, 'x', { e: 'a@x.test' }, { id: 'b', e: 42, p: { n: 1 }, n: ['x'] }, { id: 'c', e: 'a@x.test' }] as unknown as ContactRecord[];
    expect(findDuplicates(book)).toEqual([]);
  });

  it('the sliced scan finds the same groups', async () => {
    const book = Array.from({ length: 200 }, (_, k) => ({ id: 'c' + k, e: `p${k % 150}@x.test`, p: String(4155550000 + (k % 170)) }));
    expect(await findDuplicatesSliced(book, undefined, async () => {})).toEqual(findDuplicates(book));
  });

  it('the sliced scan pauses when its slice has used its time on the clock, not after a count of contacts', async () => {
    const book = Array.from({ length: 3000 }, (_, k) => ({ id: 'c' + k, e: `p${k % 2000}@x.test`, p: String(4155550000 + (k % 2500)) }));
    const pausesWith = async (clock: () => number) => {
      let pauses = 0;
      const groups = await findDuplicatesSliced(book, undefined, async () => void pauses++, clock);
      expect(groups).toEqual(findDuplicates(book));
      return pauses;
    };
    let t = 0;
    expect(await pausesWith(() => (t += 1))).toBeGreaterThan(1);
    expect(await pausesWith(() => 0)).toBe(0);
  });
});

describe('master and merge', () => {
  it.each([
    ['stage', { stg: 's2' }, 10],
    ['deal value', { lv: '250' }, 5],
    ['zero deal value', { lv: 0 }, 0],
    ['everything', { stageId: 1, lv: 1, note: 'n', fup: 1, email: 'e', phone: 'p', company: 'c', t: 'tg1', cd: 5 }, 34],
  ] as Array<[string, ContactRecord, number]>)('score: %s', (_n, c, want) => {
    expect(completeness(c)).toBe(want);
  });

  it('the contact with a stage and a deal value is master over one with only e-mail and phone', () => {
    const book = [
      { id: 'plain', e: 'x@y.test', p: '4155550101' },
      { id: 'deal', e: 'X@y.test', stg: 's3', lv: 900 },
    ];
    const [g] = findDuplicates(book);
    expect(g.masterId).toBe('deal');
    expect(g.contacts.map((c) => c.id)).toEqual(['deal', 'plain']);
    expect(mergePairs(g)).toEqual([{ p: 'deal', s: 'plain' }]);
    const swapped = withMaster(g, 'plain');
    expect(swapped.contacts.map((c) => c.id)).toEqual(['plain', 'deal']);
    expect(mergePairs(swapped)).toEqual([{ p: 'plain', s: 'deal' }]);
  });

  it('summary: scanned, groups, redundant records', () => {
    const groups = findDuplicates([
      { id: 'a', e: 'a@x.test' },
      { id: 'b', e: 'a@x.test' },
      { id: 'c', e: 'a@x.test' },
      { id: 'd', p: '4155550101' },
      { id: 'e', p: '4155550101' },
    ]);
    expect(summaryOf(7, groups)).toEqual({ scanned: 7, groups: 2, redundant: 3 });
  });
});
