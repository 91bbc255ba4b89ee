import { describe, expect, test } from 'vitest';
import type { ContactRecord } from '../contactsStore';
import { activeFilterCount, clearedFilters, defaultFilters, filterContacts, ownerStartFor, prepareContact, type ContactFilters } from './filters';

// Local time so "Added Today" is measured from this machine's midnight.
const NOW = new Date(2026, 5, 15, 10, 30, 0);
const SEC = NOW.getTime() / 1000;
const DAY = 86400;
const U1 = 'u1';
const U2 = 'u2';
const midnight = new Date(2026, 5, 15, 0, 0, 0).getTime() / 1000;

// Each contact differs from the others in what one filter looks at; tags and owners come in every stored form.
function fixture(): ContactRecord[] {
  return [
    { id: 'vip-ref', n: 'Both tags', t: ['VIP', 'Referral'], p: '14155550101', e: 'both@example.com', ow: [U1], dnc: 0, ds: 1, da: SEC - 2 * DAY },
    { id: 'vip-text', n: 'VIP as text', t: 'VIP||Lead', p: '14155550102', ow: 'u1|u2', dnc: 0, ds: 1, da: (SEC - 6 * DAY) * 1000 },
    { id: 'ref-obj', n: 'Referral object', t: [{ i: 'Referral' }], e: 'ref@example.com', ow: '["u2"]', dnc: '1', da: SEC - 20 * DAY },
    { id: 'ref-values', n: 'Referral values', t: { a: 'Referral', b: 'VIP' }, p2: '14155550104', ow: 'u2, u3', dnc: 0, ds: 99, da: SEC - 60 * DAY },
    { id: 'single', n: 'Single tag', t: 'VIP', phone: '14155550105', email: 'single@example.com', ow: [], dnc: true, da: midnight + 60 },
    { id: 'untagged', n: 'No tags', t: [], p: '  ', e: '', dnc: 0, ds: 1, da: midnight - 60 },
    { id: 'undated', n: 'No date', t: '||', p: '14155550107', ow: '[u1', dnc: 0 },
  ];
}

const ids = (f: Partial<ContactFilters>, ctx: { ownOnly?: boolean; userId?: string } = {}) =>
  filterContacts(fixture().map(prepareContact), { ...defaultFilters(), ...f }, { userId: U1, ownOnly: false, now: NOW, ...ctx }).map((c) => c.id);

describe('contact filters, each alone', () => {
  test.each<[string, Partial<ContactFilters>, string[]]>([
    ['nothing set keeps every contact', {}, ['vip-ref', 'vip-text', 'ref-obj', 'ref-values', 'single', 'untagged', 'undated']],
    ['VIP and Referral in "Any": every stored form', { tags: ['VIP', 'Referral'] }, ['vip-ref', 'vip-text', 'ref-obj', 'ref-values', 'single']],
    ['VIP and Referral in "All": only contacts with both', { tags: ['VIP', 'Referral'], tagMode: 'all' }, ['vip-ref', 'ref-values']],
    ['"Untagged only" ignores the selected tags; "||" text holds no tag', { tags: ['VIP'], untagged: true }, ['untagged', 'undated']],
    ['has phone: p, else p2, else phone; blank p is none', { reach: 'has_phone' }, ['vip-ref', 'vip-text', 'ref-values', 'single', 'undated']],
    ['has e-mail: e, else email', { reach: 'has_email' }, ['vip-ref', 'ref-obj', 'single']],
    ['has both', { reach: 'has_both' }, ['vip-ref', 'single']],
    ['missing phone', { reach: 'missing_phone' }, ['ref-obj', 'untagged']],
    ['missing e-mail', { reach: 'missing_email' }, ['vip-text', 'ref-values', 'untagged', 'undated']],
    ['"Hide DNC (Marketable)" hides dnc "1", true and ds 99 with dnc 0', { compliance: 'exclude_dnc' }, ['vip-ref', 'vip-text', 'untagged', 'undated']],
    ['"DNC Only (Opted Out)"', { compliance: 'only_dnc' }, ['ref-obj', 'ref-values', 'single']],
    ['"Added Today" from local midnight', { added: 'today' }, ['single']],
    ['"Past 7 Days" with seconds and milliseconds; no date is dropped', { added: '7d' }, ['vip-ref', 'vip-text', 'single', 'untagged']],
    ['"Past 30 Days"', { added: '30d' }, ['vip-ref', 'vip-text', 'ref-obj', 'single', 'untagged']],
    ['"Past 90 Days"', { added: '90d' }, ['vip-ref', 'vip-text', 'ref-obj', 'ref-values', 'single', 'untagged']],
    ['mine: list, bar text and broken JSON "[u1"', { owner: 'mine' }, ['vip-ref', 'vip-text', 'undated']],
    ['unassigned', { owner: 'unassigned' }, ['single', 'untagged']],
    ['a teammate: "u1|u2", JSON text and comma text hold u2', { owner: U2 }, ['vip-text', 'ref-obj', 'ref-values']],
  ])('%s', (_name, f, want) => {
    expect(ids(f)).toEqual(want);
  });
});

describe('filters together and the restricted user', () => {
  test('the five filters apply together', () => {
    expect(ids({ tags: ['VIP', 'Referral'], tagMode: 'all', compliance: 'exclude_dnc', added: '7d', owner: 'mine', reach: 'has_email' })).toEqual(['vip-ref']);
  });

  test('a restricted user sees only their own contacts whatever the owner filter says', () => {
    expect(ids({ owner: 'all' }, { ownOnly: true, userId: U2 })).toEqual(['vip-text', 'ref-obj', 'ref-values']);
    expect(ids({ owner: 'unassigned' }, { ownOnly: true, userId: U2 })).toEqual(['vip-text', 'ref-obj', 'ref-values']);
  });

  test('"Clear All" resets every filter; the owner to "all", or to own contacts for a restricted user', () => {
    expect(clearedFilters(false)).toEqual(defaultFilters('all'));
    expect(clearedFilters(true).owner).toBe('mine');
    expect(ids(clearedFilters(true), { ownOnly: true, userId: U2 })).toEqual(['vip-text', 'ref-obj', 'ref-values']);
  });

  test.each<[string, boolean, boolean, 'mine' | 'all']>([
    ['plain user', false, false, 'all'],
    ['sales mode', true, false, 'mine'],
    ['restricted', false, true, 'mine'],
  ])('the owner filter starts for a %s', (_n, sales, own, want) => {
    expect(ownerStartFor(sales, own)).toBe(want);
  });

  test.each<[string, Partial<ContactFilters>, boolean, number]>([
    ['nothing', {}, false, 0],
    ['tags', { tags: ['VIP'] }, false, 1],
    ['untagged', { untagged: true }, false, 1],
    ['every filter', { tags: ['VIP'], reach: 'has_phone', compliance: 'only_dnc', added: '7d', owner: 'mine' }, false, 5],
    ['the owner filter of a restricted user is not counted', { owner: 'mine' }, true, 0],
  ])('active filter count: %s', (_n, f, own, want) => {
    expect(activeFilterCount({ ...defaultFilters(), ...f }, own)).toBe(want);
  });
});

describe('a contact is read once', () => {
  test('the same record object gives the same prepared form; a changed copy is read again', () => {
    const rec: ContactRecord = { id: 'x', n: 'X', t: 'VIP||Lead', ow: 'u1|u2' };
    const first = prepareContact(rec);
    expect(prepareContact(rec)).toBe(first);
    expect([...first.tags]).toEqual(['VIP', 'Lead']);
    expect(first.owners).toEqual(['u1', 'u2']);
    const changed = prepareContact({ ...rec, ow: ['u3'] });
    expect(changed.owners).toEqual(['u3']);
  });

  test('the grid row has an id and a readable name; a record that has both is given as it is', () => {
    const whole = { id: 'a', n: 'Ann' };
    expect(prepareContact(whole).row).toBe(whole);
    expect(prepareContact({ i: 'b', n: 'No name', f: 'Bo', l: 'Lind' }).row).toMatchObject({ id: 'b', n: 'Bo Lind' });
    expect(prepareContact({ _id: 'c', n: '', cp: 'Granite Ridge' }).row).toMatchObject({ id: 'c', n: 'Granite Ridge' });
  });
});
