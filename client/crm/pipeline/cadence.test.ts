// Runs twice: under the machine's zone and again with TZ=Pacific/Auckland (scripts/test.sh), whose
// clocks change on 5 April and 27 September 2026, so a day counted as 24 hours shows up as a failure.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  ACTIVE_UOS_KEY,
  CADENCE_DAYS,
  CADENCE_TEMPLATES,
  CADENCE_UPDATED_EVENT,
  CUSTOM_TODOS_UPDATED_EVENT,
  PIPELINE_UPDATED_EVENT,
  cadenceAgentName,
  cadenceDueDate,
  cadenceFirstName,
  cadenceKey,
  cadenceOrgName,
  countDailyToDos,
  customTodosKey,
  deletedLeadsKey,
  evaluateLeadCadence,
  fillCadenceTemplate,
  getActiveOrgKey,
  getDailyToDoCounts,
  getDayInPipeline,
  getLeadAddedTimestamp,
  getPipelineLeads,
  leadsKey,
  loadCadenceRecords,
  loadCustomTodos,
  logOutreach,
  saveCustomTodos,
  toggleMilestone,
  type CustomTodo,
  type OutreachRecord,
} from './cadence';

/** A local wall-clock time in ms (month 1–12). */
const at = (y: number, m: number, d: number, h = 12, mi = 0) => new Date(y, m - 1, d, h, mi).getTime();
const secs = (ms: number) => Math.floor(ms / 1000);
const ORG = 'org1';
const HEX = (ms: number, tail = '0000000000000000') => secs(ms).toString(16).padStart(8, '0') + tail;

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('organisation key', () => {
  test.each([
    { name: 'a given key wins', given: 'given', g: { UOS: 'u' }, remembered: 'r', want: 'given', after: 'r' },
    { name: 'UOS before OS, and remembered', given: '', g: { UOS: 'u', OS: 'o' }, remembered: null, want: 'u', after: 'u' },
    { name: 'OS when no UOS', given: undefined, g: { OS: 'o' }, remembered: 'r', want: 'o', after: 'o' },
    { name: 'the remembered key', given: '  ', g: {}, remembered: 'r', want: 'r', after: 'r' },
    { name: 'default', given: null, g: null, remembered: null, want: 'default', after: null },
  ])('$name', ({ given, g, remembered, want, after }) => {
    if (remembered) localStorage.setItem(ACTIVE_UOS_KEY, remembered);
    expect(getActiveOrgKey(given, g)).toBe(want);
    expect(localStorage.getItem(ACTIVE_UOS_KEY)).toBe(after);
  });
});

describe('entry time', () => {
  const t = at(2026, 3, 10, 9, 30);
  const s = secs(t) * 1000;
  const now = at(2026, 6, 1);
  test.each([
    { name: 'pipelineAddedAt first (ms)', lead: { pipelineAddedAt: t, stg_cd: 5, da: 6 }, want: t },
    { name: 'stg_cd in seconds', lead: { stg_cd: secs(t), da: 6 }, want: s },
    { name: 'stg_cd as numeric text', lead: { stg_cd: String(secs(t)) }, want: s },
    { name: 'stg_date as a date text', lead: { stg_date: new Date(t).toISOString() }, want: t },
    { name: 'stageChangedAt as a Date', lead: { stageChangedAt: new Date(t) }, want: t },
    { name: 'da as {$numberLong}', lead: { da: { $numberLong: String(t) } }, want: t },
    { name: 'cd as {low, high}', lead: { cd: { low: secs(t), high: 0 } }, want: s },
    { name: 'created_at', lead: { created_at: secs(t) }, want: s },
    { name: 'ca', lead: { ca: t }, want: t },
    { name: 'unusable values are skipped', lead: { stg_cd: 0, da: 'soon', cd: -4, ca: {}, createdAt: t }, want: t },
    { name: 'a 24-hex id holds its creation time', lead: { id: HEX(t), createdAt: 1 }, want: s },
    { name: 'an id of other length is not read', lead: { id: HEX(t) + 'a', createdAt: t }, want: t },
    { name: 'an id time outside the accepted span is not read', lead: { id: '0000000a' + '0'.repeat(16), createdAt: t }, want: t },
    { name: 'now when nothing is usable', lead: {}, want: now },
  ])('$name', ({ lead, want }) => {
    expect(getLeadAddedTimestamp(lead as Record<string, unknown>, now)).toBe(want);
  });
});

describe('days in the pipeline count local calendar dates', () => {
  test.each([
    { name: 'added today', added: at(2026, 6, 1, 0, 1), now: at(2026, 6, 1, 23, 59), day: 1 },
    { name: 'added 23:59, now 00:00', added: at(2026, 6, 1, 23, 59), now: at(2026, 6, 2, 0, 0), day: 2 },
    { name: 'added 00:00, now 23:59 the next day', added: at(2026, 6, 1, 0, 0), now: at(2026, 6, 2, 23, 59), day: 2 },
    { name: 'clocks go forward (a 23-hour day)', added: at(2026, 9, 27, 0, 0), now: at(2026, 9, 28, 0, 0), day: 2 },
    { name: 'across the spring change late at night', added: at(2026, 9, 26, 23, 30), now: at(2026, 9, 27, 23, 59), day: 2 },
    { name: 'clocks go back (a 25-hour day)', added: at(2026, 4, 5, 0, 30), now: at(2026, 4, 5, 23, 59), day: 1 },
    { name: 'thirty days across both changes', added: at(2026, 3, 20, 8), now: at(2026, 4, 18, 8), day: 30 },
    { name: 'a future entry is still day 1', added: at(2026, 6, 9), now: at(2026, 6, 1), day: 1 },
  ])('$name → day $day', ({ added, now, day }) => {
    expect(getDayInPipeline(added, now)).toBe(day);
    expect(getDayInPipeline({ pipelineAddedAt: added }, now)).toBe(day);
  });

  test('every cadence day falls due at local midnight, also across a clock change', () => {
    const added = at(2026, 9, 20, 15);
    for (const d of CADENCE_DAYS) {
      const due = new Date(cadenceDueDate(added, d));
      expect([due.getHours(), due.getMinutes()]).toEqual([0, 0]);
      expect(getDayInPipeline(added, due.getTime())).toBe(d);
    }
  });
});

describe('cadence evaluation', () => {
  const NOW = at(2026, 9, 30, 10);
  const onDay = (day: number) => ({ id: 'l_1', pipelineAddedAt: at(2026, 9, 30 - (day - 1), 9) });
  const record = (r: Partial<OutreachRecord>): OutreachRecord => ({ completedMilestones: [], history: [], ...r });
  const hist = (ts: number, milestone: number | null = null) => ({ id: 'h', timestamp: ts, type: 'call', outcome: 'x', note: '', milestone });

  test.each([
    { name: 'entered today: day 1 due today', day: 1, rec: null, status: 'due_today', label: 'Due Today (Day 1)', color: 'warning', active: 1 },
    {
      name: 'entered today and contacted: completed today',
      day: 1,
      rec: record({ lastContactedAt: at(2026, 9, 30, 9, 5) }),
      status: 'completed_today',
      label: 'Completed Today',
      color: 'positive',
      active: 1,
    },
    { name: 'day 4, never contacted: day 1 overdue by 3', day: 4, rec: null, status: 'overdue', label: 'Overdue (Day 1 · 3d late)', color: 'negative', active: 1 },
    { name: 'day 2 with day 1 done: due today', day: 2, rec: record({ completedMilestones: [1] }), status: 'due_today', label: 'Due Today (Day 2)', active: 2 },
    { name: 'day 3 with days 1 and 2 done: next is day 5', day: 3, rec: record({ completedMilestones: [1, 2] }), status: 'upcoming', label: 'Next: Day 5 (2 days)', color: 'indigo-7', active: 5 },
    { name: 'day 4: next is day 5 in 1 day', day: 4, rec: record({ completedMilestones: [1, 2] }), status: 'upcoming', label: 'Next: Day 5 (1 day)', active: 5 },
    { name: 'contacted yesterday 23:59 is not today', day: 2, rec: record({ lastContactedAt: at(2026, 9, 29, 23, 59), completedMilestones: [1] }), status: 'due_today', label: 'Due Today (Day 2)' },
    {
      name: 'day 31 with every day completed is graduated',
      day: 31,
      rec: record({ completedMilestones: [...CADENCE_DAYS] }),
      status: 'graduated',
      label: 'Cadence Completed (Day 30)',
      color: 'grey-7',
      active: 30,
    },
    { name: 'a history entry naming a day completes it', day: 2, rec: record({ history: [hist(at(2026, 9, 1), 1)] }), status: 'due_today', label: 'Due Today (Day 2)' },
    { name: "a history entry inside a day's window completes it", day: 3, rec: record({ history: [hist(at(2026, 9, 28, 8)), hist(at(2026, 9, 29, 8))] }), status: 'upcoming' },
    { name: 'an overdue day late in the cadence', day: 12, rec: record({ completedMilestones: [1, 2, 5] }), status: 'overdue', label: 'Overdue (Day 9 · 3d late)' },
  ])('$name', ({ day, rec, status, label, color, active }) => {
    const ev = evaluateLeadCadence(onDay(day), rec, NOW);
    expect(ev.dayInPipeline).toBe(day);
    expect(ev.overallStatus).toBe(status);
    if (label) expect(ev.statusLabel).toBe(label);
    if (color) expect(ev.statusColor).toBe(color);
    if (active) expect(ev.activeMilestone).toBe(active);
  });

  test('day 4 never contacted: milestone states, progress and overdue days', () => {
    const ev = evaluateLeadCadence(onDay(4), null, NOW);
    expect(ev.milestoneStates.map((m) => m.status)).toEqual(['overdue', 'overdue', 'upcoming', 'upcoming', 'upcoming', 'upcoming', 'upcoming']);
    expect(ev.overdueDays).toBe(3);
    expect(ev.progressPercent).toBe(0);
    const done = evaluateLeadCadence(onDay(4), record({ completedMilestones: [1, 2] }), NOW);
    expect(done.completedCount).toBe(2);
    expect(done.progressPercent).toBe(29);
  });

  test('contacting today completes the latest cadence day not after today', () => {
    const ev = evaluateLeadCadence(onDay(7), record({ lastContactedAt: NOW - 60_000, completedMilestones: [1, 2] }), NOW);
    expect(ev.milestoneStates.find((m) => m.day === 5)?.isCompleted).toBe(true);
    expect(ev.milestoneStates.find((m) => m.day === 9)?.isCompleted).toBe(false);
  });

  test('just before and just after midnight', () => {
    const lead = { id: 'l_2', pipelineAddedAt: at(2026, 9, 26, 23, 50) };
    expect(evaluateLeadCadence(lead, null, at(2026, 9, 26, 23, 59)).statusLabel).toBe('Due Today (Day 1)');
    // Across the night the clocks moved forward: the next morning is day 2 and day 1 is one day late.
    expect(evaluateLeadCadence(lead, null, at(2026, 9, 27, 0, 5)).statusLabel).toBe('Overdue (Day 1 · 1d late)');
  });

  const todo = (due: number, extra: Record<string, unknown> = {}) => ({ id: 'todo_1_abcd', isCustomTodo: true, dueTimestamp: due, ...extra });
  test.each([
    { name: 'due yesterday', t: todo(at(2026, 9, 29, 0, 0)), rec: null, status: 'overdue', label: 'Overdue (1d late)' },
    { name: 'due three days ago', t: todo(at(2026, 9, 27, 0, 0)), rec: null, status: 'overdue', label: 'Overdue (3d late)' },
    { name: 'due today', t: todo(at(2026, 9, 30, 0, 0)), rec: null, status: 'due_today', label: 'Due Today' },
    { name: 'due tomorrow', t: todo(at(2026, 10, 1, 0, 0)), rec: null, status: 'upcoming', label: 'Due in 1 day' },
    { name: 'due in a week', t: todo(at(2026, 10, 7, 0, 0)), rec: null, status: 'upcoming', label: 'Due in 7 days' },
    { name: 'completed flag', t: todo(at(2026, 9, 20, 0, 0), { isCompleted: true }), rec: null, status: 'completed_today', label: 'Completed Today' },
    { name: 'contacted today', t: todo(at(2026, 9, 20, 0, 0)), rec: record({ lastContactedAt: NOW }), status: 'completed_today', label: 'Completed Today' },
  ])('to-do $name', ({ t, rec, status, label }) => {
    const ev = evaluateLeadCadence(t, rec, NOW);
    expect([ev.overallStatus, ev.statusLabel]).toEqual([status, label]);
  });
});

describe('daily counts', () => {
  const NOW = at(2026, 9, 30, 10);
  const lead = (id: string, day: number, extra: Record<string, unknown> = {}) => ({ id, pipelineAddedAt: at(2026, 9, 30 - (day - 1), 9), ...extra });
  const leads = [
    lead('l_overdue', 4),
    lead('l_today', 1),
    lead('l_done', 3, {}),
    lead('l_upcoming', 3),
    lead('l_archived', 4, { archived: true }),
    lead('l_won', 4, { status: 'won' }),
    lead('l_lost', 4, { status: 'lost' }),
  ];
  const records = {
    l_done: { lastContactedAt: NOW - 1000, completedMilestones: [1], history: [] },
    l_upcoming: { completedMilestones: [1, 2], history: [] },
  };
  const todos = [
    { id: 'todo_a', dueTimestamp: at(2026, 9, 28, 0, 0) },
    { id: 'todo_b', dueTimestamp: at(2026, 9, 30, 0, 0) },
    { id: 'todo_c', dueTimestamp: at(2026, 9, 30, 0, 0), isCompleted: true },
    { id: 'todo_d', dueTimestamp: at(2026, 10, 3, 0, 0) },
    { id: 'todo_e', dueTimestamp: at(2026, 9, 1, 0, 0), archived: true },
  ];

  test('over active leads and open to-dos', () => {
    expect(countDailyToDos(leads, records, todos, NOW)).toEqual({ total: 7, overdue: 2, dueToday: 2, actionRequired: 4, completedToday: 2 });
  });

  test('from the contacts and the stored state of one organisation', () => {
    localStorage.setItem(customTodosKey(ORG), JSON.stringify(todos));
    localStorage.setItem(cadenceKey(ORG), JSON.stringify(records));
    const contacts = [
      { id: 'a'.repeat(24), n: 'Ann', ls: 1, stg_cd: secs(at(2026, 9, 27, 9)) },
      { id: 'b'.repeat(24), n: 'Bob', ls: 2, stg_cd: secs(at(2026, 9, 30, 9)) },
      { id: 'c'.repeat(24), n: 'Cat', ls: 4, dst: 'won', stg_cd: secs(at(2026, 9, 1, 9)) },
      { id: 'd'.repeat(24), n: 'Dan' },
    ];
    expect(getDailyToDoCounts(contacts, ORG, NOW)).toEqual({ total: 5, overdue: 2, dueToday: 2, actionRequired: 4, completedToday: 1 });
  });
});

describe('template filling', () => {
  test.each([
    { name: 'the day 1 template', tpl: CADENCE_TEMPLATES[1].sms, v: { first: 'Sarah', agent: 'Tom Lee', org: 'Acme' }, starts: 'Hi Sarah, Tom Lee from Acme. Thanks' },
    { name: 'lower-case and other token names', tpl: '{first} {Name} {CONTACT_NAME} / {agent} {Agent_Name} {sales_agent_name} / {org} {Org_Name} {company}', v: { first: ' Sarah ', agent: 'Tom', org: 'Acme' }, want: 'Sarah Sarah Sarah / Tom Tom Tom / Acme Acme Acme' },
    { name: 'defaults', tpl: 'Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME}', v: { first: '  ', agent: null }, want: 'Hi there, our team from our company' },
    { name: 'a "$" in a name is taken as it is', tpl: 'Hi {FIRST}', v: { first: '$&$1' }, want: 'Hi $&$1' },
    { name: 'unknown tokens stay', tpl: 'Hi {FIRST} {LAST}', v: { first: 'Sarah' }, want: 'Hi Sarah {LAST}' },
  ])('$name', ({ tpl, v, want, starts }) => {
    const out = fillCadenceTemplate(tpl, v);
    if (want !== undefined) expect(out).toBe(want);
    if (starts) expect(out.startsWith(starts)).toBe(true);
  });

  test('no template leaves a token once filled', () => {
    for (const d of CADENCE_DAYS) expect(fillCadenceTemplate(CADENCE_TEMPLATES[d].sms, { first: 'Sarah' })).not.toMatch(/[{}]/);
  });

  test.each([
    { name: 'first word of the contact', lead: { contact: '  Sarah  Jones' }, first: 'Sarah' },
    { name: 'no name', lead: { contact: '' }, first: 'there' },
  ])('first name: $name', ({ lead, first }) => expect(cadenceFirstName(lead)).toBe(first));

  test.each([
    { g: { NF: 'Tom', NL: 'Lee', UNAME: 'tl' }, agent: 'Tom Lee' },
    { g: { FNAME: 'Tom', LNAME: 'Lee' }, agent: 'Tom Lee' },
    { g: { NF: 'Tom' }, agent: 'Tom' },
    { g: { UNAME: 'tlee', UN: 'x' }, agent: 'tlee' },
    { g: { UN: 'x', u: 'y' }, agent: 'x' },
    { g: {}, agent: 'our team' },
  ])('agent name from $g', ({ g, agent }) => expect(cadenceAgentName(g)).toBe(agent));

  test.each([
    { g: { ORGNAME: 'Acme', os: 'acme-os' }, org: 'Acme' },
    { g: { os: 'acme-os' }, org: 'acme-os' },
    { g: {}, org: 'our team' },
  ])('organisation name from $g', ({ g, org }) => expect(cadenceOrgName(g)).toBe(org));
});

describe('the shared lead list', () => {
  const NOW = at(2026, 9, 30, 10);
  const A = 'a'.repeat(24);
  const B = 'b'.repeat(24);
  const GONE = 'c'.repeat(24);

  test('keeps, refreshes, adds and drops leads by the rules', () => {
    localStorage.setItem(
      leadsKey(ORG),
      JSON.stringify([
        { id: A, org: ORG, contact: 'Old Name', pipelineAddedAt: at(2026, 9, 1), note: 'kept' },
        { id: GONE, org: ORG, contact: 'Contact deleted' },
        { id: 'l_1', org: ORG, contact: 'Free lead' },
        { id: 'l_2', org: 'other', contact: 'Other org' },
        { id: 'lead_3', org: ORG, contact: 'Archived', archived: true },
        { id: 'todo_4_abcd', org: ORG, isCustomTodo: true, contact: 'To-do lead' },
        { id: 'x_5', org: ORG, contact: 'Unknown prefix' },
        { id: 'l_removed', org: ORG },
        'not a lead',
        { contact: 'no id' },
      ]),
    );
    localStorage.setItem(deletedLeadsKey(ORG), JSON.stringify(['l_removed', B]));
    const contacts = [
      { id: A, f: 'Ann', l: 'Lee', cm: 'Comment Co', p: '', p2: '555', e: 'a@x', ls: '3' },
      { id: B, n: 'Removed', ls: 2 },
      { i: 'd'.repeat(24), n: 'By value', lv: 500 },
      { id: 'e'.repeat(24), n: 'By follow-up text', fup: '{"due":1}' },
      { id: 'f'.repeat(24), n: 'Won', stg: 's4', dst: 'won' },
      { id: '1'.repeat(24), n: 'Not a lead', ls: 0, lv: 0, fup: '' },
      { id: '2'.repeat(24), n: 'Archived contact', ls: 1, la: 1 },
    ];
    const list = getPipelineLeads(contacts, ORG, { now: NOW });
    expect(list.map((l) => l.id)).toEqual([A, 'l_1', 'todo_4_abcd', 'd'.repeat(24), 'e'.repeat(24)]);
    expect(list[0]).toMatchObject({ contact: 'Ann Lee', company: 'Comment Co', phone: '555', email: 'a@x', stageId: 's3', stageTitle: 'Qualified', note: 'kept', createdAt: at(2026, 9, 1) });
    expect(list[3]).toMatchObject({ contact: 'By value', stageId: 's1', stageTitle: 'New', org: ORG });
    // The stored list keeps archived and won leads, and drops what no longer belongs.
    const stored = JSON.parse(localStorage.getItem(leadsKey(ORG))!) as Array<{ id: string }>;
    expect(stored.map((l) => l.id).sort()).toEqual([A, 'l_1', 'lead_3', 'todo_4_abcd', 'd'.repeat(24), 'e'.repeat(24), 'f'.repeat(24), '2'.repeat(24)].sort());
  });

  test.each([
    { name: 'not JSON', stored: '{oops' },
    { name: 'an object', stored: '{"id":"l_1"}' },
    { name: 'a number', stored: '7' },
  ])('a stored list that is $name reads as none', ({ stored }) => {
    localStorage.setItem(leadsKey(ORG), stored);
    localStorage.setItem(deletedLeadsKey(ORG), stored);
    expect(getPipelineLeads([], ORG)).toEqual([]);
    expect(getPipelineLeads([{ id: A, n: 'Ann', ls: 1 }], ORG).map((l) => l.id)).toEqual([A]);
  });

  test('without contacts the stored leads of this organisation are kept', () => {
    localStorage.setItem(leadsKey(ORG), JSON.stringify([{ id: A, org: ORG }, { id: 'l_1', org: 'other' }, { id: 'l_2', org: ORG, status: 'lost' }]));
    expect(getPipelineLeads(null, ORG).map((l) => l.id)).toEqual([A]);
  });

  test('storing a changed list raises the pipeline event; an unchanged one is not stored again', () => {
    const seen = vi.fn();
    window.addEventListener(PIPELINE_UPDATED_EVENT, seen);
    // No date anywhere: the entry time taken the first time is kept, so the list settles.
    getPipelineLeads([{ id: 'z'.repeat(24), ls: 1 }], ORG, { now: NOW });
    getPipelineLeads([{ id: 'z'.repeat(24), ls: 1 }], ORG, { now: NOW + 5000 });
    expect(seen).toHaveBeenCalledTimes(1);
    getPipelineLeads([{ id: 'z'.repeat(24), ls: 2 }], ORG, { now: NOW + 5000 });
    window.removeEventListener(PIPELINE_UPDATED_EVENT, seen);
    expect(seen).toHaveBeenCalledTimes(2);
  });
});

describe('outreach records', () => {
  const NOW = at(2026, 9, 30, 10);
  const A = 'a'.repeat(24);

  test('logging keeps the last contact, the day done and the history; copies into the stored lead', () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('{"ok":true}', { status: 200 }));
    localStorage.setItem(leadsKey(ORG), JSON.stringify([{ id: 'l_1', org: ORG }]));
    const cadence = vi.fn();
    window.addEventListener(CADENCE_UPDATED_EVENT, cadence);
    logOutreach('l_1', { type: 'call', outcome: 'Left Voicemail', note: 'first', milestoneDay: 1, timestamp: NOW - 5000 }, ORG);
    const r = logOutreach('l_1', { outcome: 'SMS Sent', note: 'second', milestoneDay: 1, timestamp: NOW }, ORG);
    window.removeEventListener(CADENCE_UPDATED_EVENT, cadence);

    expect(r.record).toMatchObject({ lastContactedAt: NOW, lastContactType: 'manual', lastContactOutcome: 'SMS Sent', completedMilestones: [1] });
    expect(r.record.history.map((h) => h.note)).toEqual(['second', 'first']);
    expect(r.record.history[0]!.id).toMatch(new RegExp(`^h_${NOW}_[0-9a-z]{4}$`));
    expect(loadCadenceRecords(ORG)['l_1']).toEqual(r.record);
    expect(cadence).toHaveBeenCalledTimes(2);
    expect(JSON.parse(localStorage.getItem(leadsKey(ORG))!)[0]).toMatchObject({ lastContactedAt: NOW, lastContactType: 'manual', lastContactNote: 'second' });
    // A free-standing lead has no contact to write to.
    expect(r.commentWrite).toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  test("a contact lead's note goes into the contact's comment field", async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('{"ok":true}', { status: 200 }));
    const r = logOutreach(A, { type: 'call', note: 'a & b' }, ORG);
    await expect(r.commentWrite).resolves.toMatchObject({ ok: true });
    expect(String(fetchSpy.mock.calls[0]![0])).toBe(`/proc2/contacts?a=wc&i=${A}&k=cm&v=a%20%26%20b`);
  });

  test('a milestone toggles on and off, and the day follows it', () => {
    const lead = { id: 'l_1', pipelineAddedAt: at(2026, 9, 29, 9) };
    expect(toggleMilestone('l_1', 1, ORG, NOW).completed).toBe(true);
    let rec = loadCadenceRecords(ORG)['l_1']!;
    expect(rec.history[0]).toMatchObject({ outcome: 'Milestone Completed', note: 'Marked Day 1 complete', milestone: 1, timestamp: NOW });
    expect(rec.lastContactedAt).toBe(NOW);
    expect(evaluateLeadCadence(lead, rec, NOW).milestoneStates[0]!.isCompleted).toBe(true);

    expect(toggleMilestone('l_1', 1, ORG, NOW + 1).completed).toBe(false);
    rec = loadCadenceRecords(ORG)['l_1']!;
    expect(rec.completedMilestones).toEqual([]);
    // Contacted today still completes the current day (2), but day 1 is open again.
    expect(evaluateLeadCadence(lead, rec, NOW + 2).milestoneStates.slice(0, 2).map((m) => m.isCompleted)).toEqual([false, true]);
  });

  test('stored records and to-dos of other shapes are dropped', () => {
    localStorage.setItem(cadenceKey(ORG), JSON.stringify({ l_1: 'text', l_2: { completedMilestones: 'x', history: [1, { note: 'n' }] } }));
    expect(loadCadenceRecords(ORG)).toEqual({ l_2: { completedMilestones: [], history: [{ note: 'n' }] } });
    localStorage.setItem(cadenceKey(ORG), '[1,2]');
    expect(loadCadenceRecords(ORG)).toEqual({});
    localStorage.setItem(customTodosKey(ORG), '{"id":"todo_1"}');
    expect(loadCustomTodos(ORG)).toEqual([]);
  });

  test('saving to-dos stores them and raises both events', () => {
    const seen: string[] = [];
    const on = (e: Event) => seen.push(e.type);
    window.addEventListener(CUSTOM_TODOS_UPDATED_EVENT, on);
    window.addEventListener(CADENCE_UPDATED_EVENT, on);
    const todo = { id: 'todo_1_abcd', org: ORG, title: 'Call' } as unknown as CustomTodo;
    expect(saveCustomTodos([todo], ORG)).toBe(true);
    window.removeEventListener(CUSTOM_TODOS_UPDATED_EVENT, on);
    window.removeEventListener(CADENCE_UPDATED_EVENT, on);
    expect(seen).toEqual([CUSTOM_TODOS_UPDATED_EVENT, CADENCE_UPDATED_EVENT]);
    expect(loadCustomTodos(ORG)).toEqual([{ ...todo, isCustomTodo: true }]);
  });

  test('a browser that will not store says so', () => {
    const real = localStorage;
    vi.stubGlobal('localStorage', {
      getItem: () => null,
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    });
    try {
      expect(saveCustomTodos([], ORG)).toBe(false);
      expect(logOutreach('l_1', {}, ORG).stored).toBe(false);
    } finally {
      vi.stubGlobal('localStorage', real);
    }
  });
});
