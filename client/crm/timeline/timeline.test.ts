import { beforeEach, describe, expect, test } from 'vitest';
import { stagesKey } from '../pipeline/cadence';
import { ageParts, buildColumns, cardInitial, cardName, cardValue, filterTimeline, ownerName, ownerNames, stageLook, timelineFigures, timelineStages, withDays } from './timeline';

const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h).getTime();
const NOW = at(2026, 10, 20, 10);
const onDay = (id: string, day: number, extra: Record<string, unknown> = {}) => ({ id, pipelineAddedAt: at(2026, 10, 20 - (day - 1), 9), ...extra });

beforeEach(() => localStorage.clear());

describe('columns and figures', () => {
  const leads = [onDay('a', 1, { contact: 'Ann', stageId: 's1' }), onDay('b', 6, { company: 'Acme', stageId: 's2' }), onDay('c', 30, { stg: 's2' }), onDay('d', 31), onDay('e', 35, { phone: '555' })];

  test.each([
    { isOrg: false, columns: 31, overflow: ['d', 'e'], total: 5 },
    { isOrg: true, columns: 30, overflow: null, total: 3 },
  ])('org view $isOrg', ({ isOrg, columns, overflow, total }) => {
    const withAge = withDays(leads, isOrg, NOW);
    const cols = buildColumns(withAge, isOrg);
    expect(cols).toHaveLength(columns);
    expect(cols.filter((c) => c.isMilestone).map((c) => c.day)).toEqual([1, 2, 5, 9, 15, 21, 30]);
    expect(cols[0]!.leads.map((l) => l.lead.id)).toEqual(['a']);
    expect(cols[29]!.leads.map((l) => l.lead.id)).toEqual(['c']);
    const last = cols[cols.length - 1]!;
    if (overflow) expect([last.day, last.isOverflow, last.leads.map((l) => l.lead.id)]).toEqual([31, true, overflow]);
    else expect(cols.some((c) => c.isOverflow)).toBe(false);
    expect(timelineFigures(withAge, withAge.length).total).toBe(total);
  });

  test('a filter hides leads but the age figures count them all', () => {
    const all = withDays(leads, false, NOW);
    const fresh = filterTimeline(all, { search: '', stageId: null, age: 'fresh' });
    expect(fresh.map((l) => l.lead.id)).toEqual(['a']);
    expect(timelineFigures(all, fresh.length)).toEqual({ total: 1, fresh: 1, mid: 1, late: 1, stale: 2, averageAge: '20.6' });
  });

  test.each([
    { f: { search: 'acme', stageId: null, age: 'all' }, want: ['b'] },
    { f: { search: '', stageId: 's2', age: 'all' }, want: ['b', 'c'] },
    { f: { search: '', stageId: null, age: 'late' }, want: ['c'] },
    { f: { search: '', stageId: null, age: 'stale' }, want: ['d', 'e'] },
    { f: { search: '55', stageId: null, age: 'all' }, want: ['e'] },
  ] as const)('filter $f', ({ f, want }) => {
    expect(filterTimeline(withDays(leads, false, NOW), f).map((l) => l.lead.id)).toEqual(want);
  });

  test('no leads: figures without NaN', () => {
    expect(timelineFigures([], 0)).toEqual({ total: 0, fresh: 0, mid: 0, late: 0, stale: 0, averageAge: '0.0' });
  });
});

describe('stages and cards', () => {
  test('stored stages (two or more) coloured by position, else the defaults; unknown stages read "Lead"', () => {
    localStorage.setItem(stagesKey('o'), JSON.stringify(Array.from({ length: 10 }, (_, i) => ({ id: 's' + (i + 1), value: i + 1, title: 'S' + (i + 1) }))));
    const ten = timelineStages('o');
    expect([ten[0]!.color, ten[8]!.color, ten[9]!.color, ten[9]!.bg]).toEqual(['#1976D2', '#607D8B', '#1976D2', '#1976D218']);
    localStorage.setItem(stagesKey('p'), JSON.stringify([{ id: 's1', title: 'Only' }]));
    expect(timelineStages('p').map((s) => s.title)).toEqual(['New', 'Contacted', 'Qualified', 'Closed']);
    expect(stageLook({ stageId: 's9' }, timelineStages('p'))).toEqual({ color: '#1976D2', bg: '#1976D218', title: 'Lead' });
    expect(stageLook({ stg: 's2' }, timelineStages('p')).title).toBe('Contacted');
  });

  test.each([
    { lead: { contact: 'Ann', company: 'Acme' }, name: 'Ann', initial: 'A' },
    { lead: { company: ' acme ' }, name: 'acme', initial: 'A' },
    { lead: { phone: '555' }, name: '555', initial: '5' },
    { lead: { contact: '<b>x</b>' }, name: '<b>x</b>', initial: '<' },
    { lead: {}, name: 'Unnamed Lead', initial: 'L' },
  ])('card name $name', ({ lead, name, initial }) => {
    expect([cardName(lead), cardInitial(lead)]).toEqual([name, initial]);
  });

  test.each([
    { lead: { value: 12500.6 }, want: '$12,501' },
    { lead: { lv: '3000' }, want: '$3,000' },
    { lead: { lv: 'lots' }, want: '$0' },
    { lead: {}, want: '$0' },
  ])('value $want', ({ lead, want }) => expect(cardValue(lead)).toBe(want));

  test("a lead without a value shows its contact's", () => {
    expect(cardValue({}, { lv: 4000 })).toBe('$4,000');
    expect(cardValue({ value: 10 }, { lv: 4000 })).toBe('$10');
  });

  test('age text', () => {
    expect(ageParts(1)).toEqual(['Day 1 (Added today)']);
    expect(ageParts(12)).toEqual(['12 ', 'days in pipeline']);
  });
});

describe('owner names', () => {
  const KNOWN = 'a'.repeat(24);
  const ME = 'b'.repeat(24);
  const BY_EMAIL = 'c'.repeat(24);
  const UNKNOWN = 'd'.repeat(24);
  const ctx = {
    groups: { [KNOWN]: { id: KNOWN, t: 'u', n: 'Kim Known' }, x1: { id: 'x1', uid: BY_EMAIL, n: 'Eli Entry' } },
    me: { UID: ME, NF: 'Mo', NL: 'Self', UNAME: 'mo' },
  };

  test.each([
    { id: KNOWN, want: 'Kim Known' },
    { id: ME, want: 'Mo Self' },
    { id: BY_EMAIL, want: 'Eli Entry' },
    { id: UNKNOWN, want: 'Team Member' },
    { id: 'Jane Doe', want: 'Jane Doe' },
    { id: 'jdoe', want: 'jdoe' },
    { id: 'a'.repeat(23), want: 'a'.repeat(23) },
  ])('$id → $want', ({ id, want }) => expect(ownerName(id, ctx)).toBe(want));

  test('the current user without a full name', () => {
    expect(ownerName(ME, { groups: {}, me: { UID: ME, UNAME: 'mo' } })).toBe('mo');
    expect(ownerName(ME, { groups: {}, me: { UID: ME, UEMAIL: 'mo@x' } })).toBe('mo@x');
  });

  test.each([
    { lead: { ow: [KNOWN, ME] }, contact: null, want: 'Kim Known, Mo Self' },
    { lead: { ow: JSON.stringify([KNOWN, UNKNOWN]) }, contact: null, want: 'Kim Known, Team Member' },
    { lead: { owner: `${KNOWN}, ${ME}|${KNOWN}` }, contact: null, want: 'Kim Known, Mo Self' },
    { lead: { assigned_to: UNKNOWN }, contact: null, want: 'Team Member' },
    { lead: {}, contact: { ow: [ME] }, want: 'Mo Self' },
    { lead: { ow: '[not json' }, contact: null, want: '[not json' },
    { lead: {}, contact: null, want: '' },
  ])('owners from $lead', ({ lead, contact, want }) => {
    expect(ownerNames(lead, contact, ctx)).toBe(want);
  });
});
