import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { cadenceKey, leadsKey, loadCadenceRecords, type CustomTodo } from '../pipeline/cadence';
import { assistantText, buildTodo, buildWorkList, dueLabel, dueTimestampFor, filterWorkList, headerCounts, smsCounter, sortWorkList, type TodoForm } from './worklist';
import { logCall, markMilestone, textLead } from './outreach';

const at = (y: number, m: number, d: number, h = 12, mi = 0) => new Date(y, m - 1, d, h, mi).getTime();
const NOW = at(2026, 9, 30, 10);
const ORG = 'org1';
const onDay = (id: string, day: number, extra: Record<string, unknown> = {}) => ({ id, pipelineAddedAt: at(2026, 9, 30 - (day - 1), 9), ...extra });

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('work list', () => {
  const todos = [
    { id: 'todo_1', isCustomTodo: true, contactId: 'a'.repeat(24), todoTitle: 'CALL: Ann', contact: 'Ann', dueTimestamp: at(2026, 9, 30, 0) },
    { id: 'todo_2', isCustomTodo: true, todoTitle: 'Archived', dueTimestamp: at(2026, 9, 1, 0), archived: true },
  ] as unknown as CustomTodo[];
  const leads = [
    onDay('a'.repeat(24), 4, { contact: 'Ann' }), // listed already by the to-do's contact id
    onDay('l_late9', 14, { contact: 'Zed' }), // day 9 is 5 days late
    onDay('l_late1', 4, { contact: 'bob', company: 'Acme Tools' }), // day 1 is 3 days late
    onDay('l_today', 1, { contact: 'Cy' }),
    onDay('l_done', 3, { contact: 'Dee' }),
    onDay('l_next', 3, { contact: 'Eve', phone: '555 0101' }),
    onDay('l_grad', 31, { contact: 'Flo' }),
  ];
  const records = {
    l_late9: { completedMilestones: [1, 2, 5], history: [] },
    l_done: { lastContactedAt: NOW - 60_000, completedMilestones: [], history: [] },
    l_next: { lastContactedAt: at(2026, 9, 29, 8), completedMilestones: [1, 2], history: [] },
    l_grad: { completedMilestones: [1, 2, 5, 9, 15, 21, 30], history: [] },
  };
  const list = buildWorkList(todos, leads, records, NOW);
  const ids = (xs: { id: string }[]) => xs.map((x) => x.id);

  test('to-dos first, then leads not already listed; archived to-dos left out', () => {
    expect(ids(list)).toEqual(['todo_1', 'l_late9', 'l_late1', 'l_today', 'l_done', 'l_next', 'l_grad']);
  });

  test.each([
    { status: 'action_required', day: 0, search: '', want: ['todo_1', 'l_late9', 'l_late1', 'l_today'] },
    { status: 'overdue', day: 0, search: '', want: ['l_late9', 'l_late1'] },
    { status: 'due_today', day: 0, search: '', want: ['todo_1', 'l_today'] },
    { status: 'completed_today', day: 0, search: '', want: ['l_done'] },
    { status: 'upcoming', day: 0, search: '', want: ['l_next'] },
    { status: 'all', day: 9, search: '', want: ['l_late9'] },
    { status: 'all', day: 0, search: 'acme', want: ['l_late1'] },
    { status: 'all', day: 0, search: '0101', want: ['l_next'] },
    { status: 'all', day: 0, search: 'call: ann', want: ['todo_1'] },
  ] as const)('filter $status, day $day, "$search"', ({ status, day, search, want }) => {
    expect(ids(filterWorkList(list, { status, day, search }))).toEqual(want);
  });

  test.each([
    { sort: 'urgency', want: ['l_late9', 'l_late1', 'todo_1', 'l_today', 'l_next', 'l_done', 'l_grad'] },
    { sort: 'day_asc', want: ['todo_1', 'l_today', 'l_done', 'l_next', 'l_late1', 'l_late9', 'l_grad'] },
    { sort: 'name_asc', want: ['todo_1', 'l_late1', 'l_today', 'l_done', 'l_next', 'l_grad', 'l_late9'] },
  ] as const)('sort $sort', ({ sort, want }) => {
    expect(ids(sortWorkList(list, sort))).toEqual(want);
  });

  test('oldest contact first puts never-contacted leads before the rest', () => {
    const sorted = ids(sortWorkList(list, 'oldest_contact'));
    expect(sorted.slice(-2)).toEqual(['l_next', 'l_done']);
  });

  test('header counts', () => {
    expect(headerCounts(list)).toEqual({ overdue: 2, dueToday: 2, actionRequired: 4, doneToday: 1, upcoming: 1, total: 7 });
  });
});

describe('due days and labels', () => {
  test.each([
    { choice: 'today', date: '', want: at(2026, 9, 30, 0) },
    { choice: 'tomorrow', date: '', want: at(2026, 10, 1, 0) },
    { choice: 'in2', date: '', want: at(2026, 10, 2, 0) },
    { choice: 'nextweek', date: '', want: at(2026, 10, 7, 0) },
    { choice: 'date', date: '2026-10-05', want: at(2026, 10, 5, 0) },
    { choice: 'date', date: '2026-02-30', want: null },
    { choice: 'date', date: 'next friday', want: null },
  ] as const)('$choice $date', ({ choice, date, want }) => {
    expect(dueTimestampFor(choice, date, NOW)).toBe(want);
  });

  test.each([
    { due: at(2026, 9, 30, 0), now: at(2026, 9, 30, 23, 59), text: 'Due Today' },
    { due: at(2026, 10, 1, 0), now: at(2026, 9, 30, 23, 59), text: 'Due Tomorrow' },
    { due: at(2026, 9, 30, 0), now: at(2026, 10, 1, 0, 0), text: '1d Overdue' },
    { due: at(2026, 9, 26, 0), now: at(2026, 10, 1, 0, 1), text: '5d Overdue' },
    { due: at(2026, 10, 9, 0), now: at(2026, 10, 1, 0, 1), text: '' },
  ])('$text around midnight', ({ due, now, text }) => {
    expect(dueLabel(due, now).text).toBe(text);
  });
});

describe('SMS counter', () => {
  test.each([
    { body: '', chars: 0, segments: 0 },
    { body: 'a'.repeat(160), chars: 160, segments: 1 },
    { body: 'a'.repeat(161), chars: 161, segments: 2 },
    { body: 'a'.repeat(306), chars: 306, segments: 2 },
    { body: 'a'.repeat(307), chars: 307, segments: 3 },
    // "€" takes two places in GSM-7: 160 characters fill 161 places.
    { body: '€' + 'a'.repeat(159), chars: 160, segments: 2 },
    // An emoji makes the text UCS-2 (70 a segment, 67 in a multi-part text).
    { body: '🙂' + 'a'.repeat(68), chars: 70, segments: 1 },
    { body: '🙂' + 'a'.repeat(69), chars: 71, segments: 2 },
  ])('$chars characters → $segments', ({ body, chars, segments }) => {
    expect(smsCounter(body)).toEqual({ chars, segments });
  });
});

describe('assistant answers', () => {
  test.each([
    { answer: '"Hi Sarah, how are you?"', want: 'Hi Sarah, how are you?' },
    { answer: { reply: '', text: ' “Hi there?” ' }, want: 'Hi there?' },
    { answer: { compressed: 'short' }, want: 'short' },
    { answer: { other: 'x' }, want: '' },
    { answer: null, want: '' },
  ])('$answer', ({ answer, want }) => {
    expect(assistantText(answer, ['compressed', 'result', 'reply', 'text', 'polished'])).toBe(want);
  });
});

describe('to-do records', () => {
  const form = (f: Partial<TodoForm>): TodoForm => ({ kind: 'contact', contact: null, title: '', action: 'call', due: 'today', date: '', priority: 'normal', note: '', name: '', company: '', phone: '', email: '', ...f });

  test('a contact to-do takes its title from the action and the contact', () => {
    const r = buildTodo(form({ contact: { id: 'a'.repeat(24), f: 'Ann', l: 'Lee', p: '555' }, action: 'meeting', due: 'tomorrow' }), ORG, NOW);
    expect('todo' in r && r.todo).toMatchObject({ type: 'contact', todoTitle: 'MEETING: Ann Lee', contactId: 'a'.repeat(24), phone: '555', dueTimestamp: at(2026, 10, 1, 0), isCustomTodo: true });
    expect('todo' in r && r.todo.id).toMatch(new RegExp(`^todo_${NOW}_[0-9a-z]{4}$`));
  });

  test.each([
    { f: { kind: 'arbitrary', title: '  ' }, error: 'Please enter a title for the ToDo.' },
    { f: { kind: 'contact', contact: null }, error: 'Please choose a contact.' },
    { f: { kind: 'arbitrary', title: 'x', due: 'date', date: '31/12/2026' }, error: 'Please choose a valid due date (YYYY-MM-DD).' },
  ] as const)('refused: $error', ({ f, error }) => {
    expect(buildTodo(form(f), ORG, NOW)).toEqual({ error });
  });

  test.each([
    { priority: 'urgent', stage: 'URGENT PRIORITY' },
    { priority: 'normal', stage: 'Task' },
  ] as const)('a free-standing $priority to-do', ({ priority, stage }) => {
    const r = buildTodo(form({ kind: 'arbitrary', title: 'Review contract', priority }), ORG, NOW);
    expect('todo' in r && r.todo).toMatchObject({ type: 'arbitrary', isArbitrary: true, stageTitle: stage, title: 'Review contract' });
  });
});

describe('outreach from the work list', () => {
  const A = 'a'.repeat(24);
  const item = (id: string, lead: Record<string, unknown> = {}) => ({ id, lead: { id, contact: 'Ann Lee', phone: '+15550101', ...lead }, isTodo: false, ev: {} as never });
  type Reply = { status: number; body: string } | 'network';
  function platform(replies: Record<string, Reply>) {
    return vi.spyOn(globalThis, 'fetch').mockImplementation(async (input) => {
      const url = String(input);
      const key = Object.keys(replies).find((k) => url.startsWith(k));
      const r = key ? replies[key]! : { status: 404, body: '{}' };
      if (r === 'network') throw new TypeError('Failed to fetch');
      return new Response(r.body, { status: r.status, headers: { 'Content-Type': 'application/json' } });
    });
  }
  const OK = { status: 200, body: '{"ok":true,"note":{"id":1}}' };

  test.each([
    { name: 'the platform says ok false', reply: { status: 200, body: '{"ok":false,"error":"No SMS number"}' }, error: 'No SMS number' },
    { name: 'an HTTP error', reply: { status: 502, body: 'bad gateway' }, error: 'HTTP 502' },
    { name: 'no network', reply: 'network' as const, error: 'Network error' },
  ])('a text refused ($name) says so and logs nothing', async ({ reply, error }) => {
    const spy = platform({ '/proc/sendexternal': reply, '/proc/notes': OK });
    const n = await textLead(item(A), 'Hi Ann', 1, ORG);
    expect(n).toEqual({ type: 'negative', parts: ['Failed to send text', `: ${error}`] });
    expect(loadCadenceRecords(ORG)).toEqual({});
    expect(spy.mock.calls.some(([u]) => String(u).startsWith('/proc/notes'))).toBe(false);
  });

  test('a sent text posts the form, logs "SMS Sent" for the day and notes it', async () => {
    const spy = platform({ '/proc/sendexternal': OK, '/proc/notes': OK });
    const n = await textLead(item(A), 'Hi Ann', 2, ORG);
    expect(n).toEqual({ type: 'positive', parts: ['Ann Lee: ', 'Text sent & note added to journal!', ' ', 'Next touchpoint due on Day', ' 5.'] });
    const form = new URLSearchParams(String((spy.mock.calls[0]![1] as RequestInit).body));
    expect([form.get('to'), form.get('b'), form.get('x'), form.get('id')?.startsWith('tmp-')]).toEqual(['+15550101', 'Hi Ann', A, true]);
    expect(loadCadenceRecords(ORG)[A]).toMatchObject({ lastContactOutcome: 'SMS Sent', completedMilestones: [2] });
    const note = JSON.parse(String((spy.mock.calls.find(([u]) => String(u) === '/proc/notes')![1] as RequestInit).body));
    expect(note).toMatchObject({ action: 'add', contact_id: A });
    expect(note.content).toContain('### 💬 Text Message Sent');
    expect(note.content).toContain('> Hi Ann');
  });

  test.each([
    { name: 'no phone', lead: { phone: '' }, body: 'Hi', want: 'This contact has no phone number to text.' },
    { name: 'no message', lead: {}, body: '  ', want: 'Please write a message before sending.' },
  ])('texting with $name is refused before sending', async ({ lead, body, want }) => {
    const spy = platform({});
    expect(await textLead(item(A, lead), body, 1, ORG)).toEqual({ type: 'negative', parts: [want] });
    expect(spy).not.toHaveBeenCalled();
  });

  test('the last cadence day ends the cadence; an external text is only logged', async () => {
    const spy = platform({ '/proc/notes': OK });
    const n = await textLead(item(A), 'Bye', 30, ORG, true);
    expect(n.parts).toEqual(['Ann Lee: ', 'Text logged & note added to journal!', ' ', '30-day cadence completed!']);
    expect(spy.mock.calls.some(([u]) => String(u).startsWith('/proc/sendexternal'))).toBe(false);
    expect(loadCadenceRecords(ORG)[A]?.lastContactOutcome).toBe('SMS Outreach (External)');
  });

  test.each([
    { name: 'accepted', notes: OK, type: 'positive', parts: ['Call logged & note added to journal!'] },
    { name: 'refused', notes: { status: 500, body: '{"error":"down"}' }, type: 'warning', parts: ['Call logged.', ' ', 'The journal note was not saved', ': down'] },
  ])('a logged call whose journal note is $name', async ({ notes, type, parts }) => {
    platform({ '/proc/notes': notes, '/proc2/contacts': OK });
    const n = await logCall(item(A), 'voicemail', 'Day 1 introduction call.', 1, ORG);
    expect(n).toEqual({ type, parts });
    // The outreach stays logged either way.
    expect(loadCadenceRecords(ORG)[A]).toMatchObject({ lastContactType: 'call', lastContactOutcome: 'Left Voicemail', completedMilestones: [1] });
  });

  test('a free-standing lead logs without a journal note', async () => {
    const spy = platform({});
    localStorage.setItem(leadsKey(ORG), JSON.stringify([{ id: 'l_1', org: ORG }]));
    expect(await logCall(item('l_1'), 'spoke', '', 1, ORG)).toEqual({ type: 'positive', parts: ['Call logged.'] });
    expect(await markMilestone(item('l_1'), 2, ORG)).toEqual({ type: 'positive', parts: ['Day', ' 2 ', 'outreach marked completed.'] });
    expect(spy).not.toHaveBeenCalled();
    expect(await markMilestone(item('l_1'), 2, ORG)).toEqual({ type: 'positive', parts: ['Day', ' 2 ', 'marked incomplete.'] });
    expect(JSON.parse(localStorage.getItem(cadenceKey(ORG))!).l_1.completedMilestones).toEqual([1]);
  });
});
