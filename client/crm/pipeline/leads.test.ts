import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  boardList,
  buildBoardLeads,
  contractFollowUp,
  daysInStage,
  followUpChoices,
  followUpLabel,
  followUpState,
  groupByStage,
  headerFigures,
  readFollowUp,
  type Lead,
  type Rec,
} from './leads';
import { defaultStages } from '../fields/stages';

const ORG = 'org1';
const stages = defaultStages();
const cid = (n: number) => n.toString(16).padStart(24, 'a');
const build = (contacts: Rec[], stored: unknown = [], removed: string[] = []) =>
  buildBoardLeads({ contacts, stored, removed: new Set(removed), stages, org: ORG, entryTime: () => 1_000 });

describe('lead building', () => {
  it.each<[string, Rec, Partial<Lead> | null]>([
    ['a deal value without a stage goes to the first column', { lv: 500, n: 'Val' }, { stageId: 's1', value: 500, status: 'active', contact: 'Val' }],
    ['a stage value given as text', { ls: '3' }, { stageId: 's3', ls: 3 }],
    ['a stage title in another case', { ls: 0, stg: 'QUALIFIED' }, { stageId: 's3' }],
    ['an unknown stage id falls back to the first stage', { stg: 's99' }, { stageId: 's1' }],
    ['stage s4 without a status is won, with its outcome', { stg: 's4', lv: '1200' }, { status: 'won', value: 1200, outcome: { status: 'won', closedAt: 1_000 } }],
    ['lost without a reason gives "other"', { ls: 4, dst: 'lost' }, { status: 'lost', outcome: { status: 'lost', reason: 'other', closedAt: 1_000 } }],
    ['a follow-up in the other shape', { fup: '{"date":"2026-05-04","time":"10:30","note":"Ring","completed":false}' }, { followUp: { due: new Date(2026, 4, 4, 10, 30).getTime(), d: new Date(2026, 4, 4, 10, 30).getTime() / 1000, task: 'Ring', done: false } }],
    ['a follow-up given as plain text counts, unread', { fup: 'call him' }, { followUp: null }],
    ['names: first and last, company from cm', { f: 'Ann', l: 'Lee', cm: 'Lee Ltd', lv: 1 }, { contact: 'Ann Lee', company: 'Lee Ltd' }],
    ['archived by la 1', { ls: 2, la: 1 }, { archived: true }],
    ['no pipeline field: no lead', { n: 'Plain', ls: 0, lv: 0, fup: '' }, null],
    ['an empty follow-up object is none', { fup: '{}' }, null],
  ])('%s', (_name, fields, expected) => {
    const leads = build([{ id: cid(1), ...fields }]);
    if (!expected) expect(leads).toEqual([]);
    else expect(leads[0]).toMatchObject({ id: cid(1), org: ORG, ...expected });
  });

  it('keeps stored leads by the rules: removed ids, other organisations, contacts gone, odd ids, odd shapes', () => {
    const stored = [
      { id: 'l_1', org: ORG, company: 'Kept local', stageId: 's2' },
      { id: 'lead_2', org: ORG, company: 'Kept lead_' },
      { id: 'l_3', org: 'other', company: 'Other org' },
      { id: 'l_4', org: ORG, company: 'Removed' },
      { id: cid(2), org: ORG, company: 'Contact still listed', stageId: 's3' },
      { id: cid(3), org: ORG, company: 'Contact gone' },
      { id: 'abc', org: ORG, company: 'Odd id' },
      { id: cid(1), org: ORG, company: 'Old copy', stageId: 's3', status: 'lost', value: 7 },
      null,
      'text',
      { company: 'No id' },
    ];
    const leads = build([{ id: cid(1), n: 'Fresh', stg: 'nowhere' }, { id: cid(2), n: 'No fields' }], stored, ['l_4']);
    expect(leads.map((l) => [l.id, l.company])).toEqual([
      [cid(1), 'Fresh'],
      ['l_1', 'Kept local'],
      ['lead_2', 'Kept lead_'],
      [cid(2), 'Contact still listed'],
    ]);
    // The contact's fields win; the stored copy fills what the contact lacks.
    expect(leads[0]).toMatchObject({ stageId: 's3', status: 'lost', value: 7 });
    for (const junk of ['not a list', { a: 1 }, 42, null]) expect(build([], junk)).toEqual([]);
  });

  it('a removed contact stays off the board though its fields still say lead', () => {
    expect(build([{ id: cid(5), ls: 2, lv: 100 }], [{ id: cid(5), org: ORG }], [cid(5)])).toEqual([]);
  });
});

describe('board list, columns and figures', () => {
  const now = new Date(2026, 5, 10, 12).getTime();
  const lead = (id: string, over: Partial<Lead>): Lead => ({
    id, org: ORG, stageId: 's1', company: id, contact: '', tags: [], ow: [], value: 0, archived: false, status: 'active', note: '', followUp: null, ...over,
  });
  const leads = [
    lead('Alpha', { value: 100, ow: ['me'], followUp: { due: now - 2 * 86_400_000, d: 0, task: 'Quote', done: false } }),
    lead('Beta', { value: 200, stageId: 's3', followUp: { due: now + 3_600_000, d: 0, task: 'Demo', done: false } }),
    lead('Gamma', { value: 300, stageId: 'junk', ls: 2, status: 'won', ow: ['me'] }),
    lead('Delta', { value: 400, status: 'lost', note: 'Too pricey' }),
    lead('Eps', { value: 500, archived: true, ow: ['me'] }),
  ];
  it.each<[string, Parameters<typeof boardList>[1], string[]]>([
    ['all but archived', { quick: 'all', search: '' }, ['Alpha', 'Beta', 'Gamma', 'Delta']],
    ['overdue', { quick: 'overdue', search: '' }, ['Alpha']],
    ['today', { quick: 'today', search: '' }, ['Beta']],
    ['won', { quick: 'won', search: '' }, ['Gamma']],
    ['lost', { quick: 'lost', search: '' }, ['Delta']],
    ['search in notes and tasks, any case', { quick: 'all', search: ' PRICEY' }, ['Delta']],
    ['search in the follow-up task', { quick: 'all', search: 'demo' }, ['Beta']],
    ['own leads only', { quick: 'all', search: '', ownOnlyUser: 'me' }, ['Alpha', 'Gamma']],
  ])('%s', (_n, f, ids) => {
    expect(boardList(leads, f, now).map((l) => l.id)).toEqual(ids);
  });

  it('groups by stage id, else by stage value; sums the header figures', () => {
    const g = groupByStage(leads, stages);
    expect([...g].map(([s, ls]) => [s, ls.map((l) => l.id)])).toEqual([
      ['s1', ['Alpha', 'Delta', 'Eps']],
      ['s2', ['Gamma']],
      ['s3', ['Beta']],
      ['s4', []],
    ]);
    expect(headerFigures(leads, now)).toEqual({ active: 3, activeValue: 600, archived: 1, won: 1, wonValue: 300, lost: 1, overdue: 1, today: 1 });
  });
});

// Dates count local calendar days: run under two zones, one with daylight saving.
describe.each(['UTC', 'America/New_York'])('dates in %s', (zone) => {
  const saved = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  });
  const at = (m: number, d: number, h: number, min = 0) => new Date(2026, m - 1, d, h, min).getTime();
  const fu = (due: number, done = false) => ({ due, d: Math.floor(due / 1000), task: 't', done });

  it.each<[string, () => [number, number, boolean], string, string]>([
    ['a minute before midnight, due just after', () => [at(6, 1, 23, 59), at(6, 2, 0, 1), false], 'upcoming', '📅 Tomorrow'],
    ['due at midnight today', () => [at(6, 2, 23, 0), at(6, 2, 0, 0), false], 'today', '🔔 Today'],
    ['due a minute before midnight yesterday', () => [at(6, 2, 0, 0), at(6, 1, 23, 59), false], 'overdue', '⚠️ Overdue (1d)'],
    ['overdue across the spring change', () => [at(3, 9, 0, 30), at(3, 7, 23, 30), false], 'overdue', '⚠️ Overdue (2d)'],
    ['due in five days across the autumn change', () => [at(10, 30, 23, 0), at(11, 4, 8, 0), false], 'upcoming', '📅 In 5d'],
    ['done', () => [at(6, 2, 12), at(6, 1, 12), true], 'done', ''],
  ])('follow-up: %s', (_n, make, state, label) => {
    const [now, due, done] = make();
    expect(followUpState(fu(due, done), now)).toBe(state);
    expect(followUpLabel(fu(due, done), now)).toBe(label);
  });

  it.each<[string, () => [Rec, number], number]>([
    ['seconds, a week across the spring change', () => [{ stg_cd: at(3, 7, 23) / 1000 }, at(3, 14, 22, 30)], 7],
    ['milliseconds in text', () => [{ stg_cd: String(at(6, 1, 12)) }, at(6, 4, 1)], 3],
    ['stageChangedAt when stg_cd is missing', () => [{ stageChangedAt: at(6, 1, 12) / 1000 }, at(6, 3, 9)], 2],
    ['the entry time when no stage date', () => [{ createdAt: at(6, 1, 12) }, at(6, 11, 9)], 10],
    ['the same day counts 1', () => [{ stg_cd: at(6, 1, 1) / 1000 }, at(6, 1, 23)], 1],
    ['nothing usable counts 1', () => [{ stg_cd: 'soon' }, at(6, 1, 23)], 1],
  ])('days in stage: %s', (_n, make, days) => {
    const [lead, now] = make();
    expect(daysInStage(lead, now)).toBe(days);
  });

  it('quick choices and the contract follow-up land on the wall-clock hours asked for', () => {
    const now = at(3, 6, 15); // a Friday before the spring change
    const c = followUpChoices(now);
    const hm = (ms: number) => [new Date(ms).getDate(), new Date(ms).getHours()];
    expect([c.tomorrow, c.in2days, c.nextMonday].map(hm)).toEqual([[7, 9], [8, 9], [9, 9]]);
    expect(hm(contractFollowUp(now).due)).toEqual([8, 10]);
    expect(contractFollowUp(now).task).toBe('Check in on contract approval');
    // A Monday's next Monday is a week ahead.
    expect(hm(followUpChoices(at(3, 9, 8)).nextMonday)).toEqual([16, 9]);
  });

  it('reads follow-ups stored in seconds, milliseconds or the other shape; junk is none', () => {
    const due = at(6, 1, 9);
    expect(readFollowUp({ due: due / 1000, task: 'x' })?.due).toBe(due);
    expect(readFollowUp(JSON.stringify({ d: due / 1000 }))?.due).toBe(due);
    expect(readFollowUp({ date: '2026-06-01', note: 'n', completed: true })).toEqual({ due, d: due / 1000, task: 'n', done: true });
    for (const junk of ['', 'soon', '[1]', '{"date":"June"}', 5, null]) expect(readFollowUp(junk)).toBeNull();
  });
});
