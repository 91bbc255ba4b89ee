// The daily to-do view's work list as plain functions: building it from the
// stored to-dos and the pipeline leads, filtering, sorting, the header counts,
// milestone chips, due labels, the SMS counter and the to-do records.

import { countSmsSegments } from '../../campaigns/segments';
import {
  CADENCE_TEMPLATES,
  addLocalDays,
  evaluateLeadCadence,
  isCadenceDay,
  localDaysBetween,
  newTodoId,
  startOfLocalDay,
  type CadenceEvaluation,
  type CustomTodo,
  type MilestoneState,
  type OutreachRecords,
  type TodoAction,
  type TodoPriority,
} from '../pipeline/cadence';

type Rec = Record<string, unknown>;

export interface WorkItem {
  id: string;
  lead: Rec;
  isTodo: boolean;
  ev: CadenceEvaluation;
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** The stored to-dos (not archived), then the leads not already listed by id or contact id. */
export function buildWorkList(todos: readonly CustomTodo[], leads: readonly Rec[], records: OutreachRecords, now: number): WorkItem[] {
  const out: WorkItem[] = [];
  const listed = new Set<string>();
  for (const t of todos) {
    if (t.archived === true) continue;
    out.push({ id: t.id, lead: t, isTodo: true, ev: evaluateLeadCadence(t, records[t.id], now) });
    listed.add(t.id);
    if (t.contactId) listed.add(String(t.contactId));
  }
  for (const l of leads) {
    const id = str(l.id);
    if (!id || listed.has(id)) continue;
    listed.add(id);
    out.push({ id, lead: l, isTodo: false, ev: evaluateLeadCadence(l, records[id], now) });
  }
  return out;
}

export type StatusFilter = 'action_required' | 'overdue' | 'due_today' | 'completed_today' | 'upcoming' | 'all';
export type SortKey = 'urgency' | 'day_asc' | 'name_asc' | 'oldest_contact';

export interface WorkFilter {
  status: StatusFilter;
  /** A cadence day, or 0 for all. */
  day: number;
  search: string;
}

const SEARCHED = ['contact', 'name', 'title', 'todoTitle', 'note', 'company', 'phone', 'email'];

export function filterWorkList(items: readonly WorkItem[], f: WorkFilter): WorkItem[] {
  const q = f.search.trim().toLowerCase();
  return items.filter(({ ev, lead }) => {
    const s = ev.overallStatus;
    if (f.status === 'action_required' && !((s === 'overdue' || s === 'due_today') && !ev.isContactedToday)) return false;
    if (f.status !== 'all' && f.status !== 'action_required' && s !== f.status) return false;
    if (f.day && ev.activeMilestone !== f.day) return false;
    if (q && !SEARCHED.some((k) => str(lead[k]).toLowerCase().includes(q))) return false;
    return true;
  });
}

const URGENCY: Record<string, number> = { overdue: 0, due_today: 1, upcoming: 2, completed_today: 3, graduated: 4 };
const nameOf = (i: WorkItem) => str(i.lead.contact) || str(i.lead.name) || str(i.lead.todoTitle) || str(i.lead.title);
const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

export function sortWorkList(items: readonly WorkItem[], sort: SortKey): WorkItem[] {
  const list = [...items];
  switch (sort) {
    case 'day_asc':
      return list.sort((a, b) => a.ev.dayInPipeline - b.ev.dayInPipeline);
    case 'name_asc':
      return list.sort((a, b) => collator.compare(nameOf(a), nameOf(b)));
    case 'oldest_contact':
      return list.sort((a, b) => (a.ev.lastContactedAt ?? 0) - (b.ev.lastContactedAt ?? 0));
    default:
      return list.sort((a, b) => {
        const u = URGENCY[a.ev.overallStatus]! - URGENCY[b.ev.overallStatus]!;
        if (u) return u;
        if (a.ev.overallStatus === 'overdue') return b.ev.overdueDays - a.ev.overdueDays;
        return a.ev.dayInPipeline - b.ev.dayInPipeline;
      });
  }
}

export interface HeaderCounts {
  overdue: number;
  dueToday: number;
  actionRequired: number;
  doneToday: number;
  upcoming: number;
  total: number;
}

export function headerCounts(items: readonly WorkItem[]): HeaderCounts {
  const c: HeaderCounts = { overdue: 0, dueToday: 0, actionRequired: 0, doneToday: 0, upcoming: 0, total: items.length };
  for (const { ev } of items) {
    if (ev.overallStatus === 'overdue') c.overdue += 1;
    else if (ev.overallStatus === 'due_today') c.dueToday += 1;
    else if (ev.overallStatus === 'completed_today') c.doneToday += 1;
    else if (ev.overallStatus === 'upcoming') c.upcoming += 1;
  }
  c.actionRequired = c.overdue + c.dueToday;
  return c;
}

/** The chip text of one milestone, as untranslated parts joined by the caller. */
export function milestoneChipParts(m: MilestoneState): string[] {
  if (m.status === 'completed') return ['Day', ` ${m.day}: `, 'Completed'];
  if (m.status === 'due_today') return ['DUE TODAY'];
  if (m.status === 'overdue') return ['OVERDUE - outreach required'];
  return ['Scheduled'];
}

/** A to-do's due label: "Due Today", "Due Tomorrow", "1d Overdue", n + "d Overdue"; empty for later days. */
export function dueLabel(dueTimestamp: unknown, now: number): { text: string; days: number } {
  const due = typeof dueTimestamp === 'number' && Number.isFinite(dueTimestamp) ? dueTimestamp : startOfLocalDay(now);
  const d = localDaysBetween(now, due);
  if (d === 0) return { text: 'Due Today', days: 0 };
  if (d === 1) return { text: 'Due Tomorrow', days: 1 };
  if (d < 0) return { text: `${-d}d Overdue`, days: d };
  return { text: '', days: d };
}

export type DueChoice = 'today' | 'tomorrow' | 'in2' | 'nextweek' | 'date';

/** Local midnight of the chosen due day; a "YYYY-MM-DD" date for a specific day (null when not a date). */
export function dueTimestampFor(choice: DueChoice, date: string, now: number): number | null {
  const offsets: Record<Exclude<DueChoice, 'date'>, number> = { today: 0, tomorrow: 1, in2: 2, nextweek: 7 };
  if (choice !== 'date') return addLocalDays(now, offsets[choice]);
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date.trim());
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getMonth() === Number(m[2]) - 1 && d.getDate() === Number(m[3]) ? d.getTime() : null;
}

/** Characters and SMS segments of a text (GSM-7 with its two-place characters, else UCS-2). */
export function smsCounter(body: string): { chars: number; segments: number } {
  return { chars: body.length, segments: countSmsSegments(body).segments };
}

export interface DraftContext {
  day: number;
  contact: string;
  first: string;
  agent: string;
  org: string;
  company: string;
  stage: string;
}

/** The assistant prompt for a cadence text. */
export function draftPrompt(c: DraftContext): string {
  const label = isCadenceDay(c.day) ? CADENCE_TEMPLATES[c.day].label : `Day ${c.day}`;
  return [
    `Write a short SMS for Day ${c.day} of a 30-day sales outreach cadence.`,
    `Contact: ${c.contact || c.first}`,
    `Salesperson: ${c.agent}`,
    `Organization: ${c.org}`,
    `Company: ${c.company || 'unknown'}`,
    `Stage: ${c.stage || 'unknown'}`,
    `Milestone: ${label}`,
    `The text must begin with "Hi ${c.first}, ${c.agent} from ${c.org}...", stay under 160 characters, and end with a question.`,
    'Answer with the text only.',
  ].join('\n');
}

/** The text of an assistant answer: the first of the given fields, or the answer itself, without wrapping quotes. */
export function assistantText(answer: unknown, fields: readonly string[]): string {
  let t = '';
  if (typeof answer === 'string') t = answer;
  else if (answer && typeof answer === 'object') {
    for (const f of fields) {
      const v = (answer as Rec)[f];
      if (typeof v === 'string' && v.trim()) {
        t = v;
        break;
      }
    }
  }
  return t.trim().replace(/^["'“”‘’]+|["'“”‘’]+$/g, '').trim();
}

export interface TodoForm {
  kind: 'contact' | 'arbitrary';
  contact: Rec | null;
  title: string;
  action: TodoAction;
  due: DueChoice;
  date: string;
  priority: TodoPriority;
  note: string;
  name: string;
  company: string;
  phone: string;
  email: string;
}

export const CONTACT_TODO_ACTIONS: readonly TodoAction[] = ['call', 'text', 'email', 'meeting', 'followup', 'task'];
export const FREE_TODO_ACTIONS: readonly TodoAction[] = ['task', 'call', 'text', 'email', 'review', 'followup'];
export const ACTION_LABELS: Readonly<Record<TodoAction, string>> = {
  call: 'Call',
  text: 'Text',
  email: 'Email',
  meeting: 'Meeting',
  followup: 'Follow-up',
  task: 'Task',
  review: 'Review',
};

const contactIdOf = (c: Rec) => str(c.id) || str(c.i) || str(c._id);
const contactNameOf = (c: Rec) => str(c.n) || [str(c.f), str(c.l)].filter(Boolean).join(' ') || str(c.contact) || str(c.name);

/**
 * The to-do record a filled form makes, or the reason it cannot: free-standing
 * to-dos need a title, contact to-dos a contact, and a specific date a real date.
 */
export function buildTodo(form: TodoForm, org: string, now: number, existing?: CustomTodo | null): { todo: CustomTodo } | { error: string } {
  const due = dueTimestampFor(form.due, form.date, now);
  if (due === null) return { error: 'Please choose a valid due date (YYYY-MM-DD).' };
  const base = {
    id: existing?.id ?? newTodoId(now),
    org,
    isCustomTodo: true as const,
    todoAction: form.action,
    priority: form.priority,
    note: form.note.trim(),
    dueTimestamp: due,
    pipelineAddedAt: existing?.pipelineAddedAt ?? now,
    createdAt: existing?.createdAt ?? now,
    cd: existing?.cd ?? Math.floor(now / 1000),
    isCompleted: existing?.isCompleted ?? false,
    archived: existing?.archived ?? false,
    status: existing?.status ?? 'active',
  };
  if (form.kind === 'contact') {
    if (!form.contact) return { error: 'Please choose a contact.' };
    const c = form.contact;
    const name = contactNameOf(c) || 'Unnamed';
    const title = form.title.trim() || `${ACTION_LABELS[form.action].toUpperCase()}: ${name}`;
    return {
      todo: {
        ...base,
        type: 'contact',
        isArbitrary: false,
        contactId: contactIdOf(c),
        todoTitle: title,
        title,
        contact: name,
        name,
        company: str(c.cp) || str(c.company),
        phone: str(c.p) || str(c.p2) || str(c.phone),
        email: str(c.e) || str(c.email),
        stageTitle: str(c.stageTitle),
        stageId: str(c.stg) || str(c.stageId),
      },
    };
  }
  const title = form.title.trim();
  if (!title) return { error: 'Please enter a title for the ToDo.' };
  const name = form.name.trim();
  return {
    todo: {
      ...base,
      type: 'arbitrary',
      isArbitrary: true,
      contactId: '',
      todoTitle: title,
      title,
      contact: name,
      name,
      company: form.company.trim(),
      phone: form.phone.trim(),
      email: form.email.trim(),
      stageTitle: form.priority !== 'normal' ? `${form.priority.toUpperCase()} PRIORITY` : 'Task',
      stageId: '',
    },
  };
}

/** The contact's entry in the stored lead list, updated (or added) with a contact to-do. */
export function leadWithTodo(leads: readonly Rec[], todo: CustomTodo, contact: Rec, org: string): Rec[] {
  const fields = { todoTitle: todo.todoTitle, todoAction: todo.todoAction, dueTimestamp: todo.dueTimestamp, priority: todo.priority };
  const at = leads.findIndex((l) => str(l.id) === todo.contactId);
  if (at >= 0) return leads.map((l, i) => (i === at ? { ...l, ...fields } : l));
  return [
    {
      id: todo.contactId,
      org,
      contact: todo.contact,
      company: todo.company,
      phone: todo.phone,
      email: todo.email,
      stageId: str(contact.stg) || str(contact.stageId) || 's1',
      pipelineAddedAt: todo.createdAt,
      createdAt: todo.createdAt,
      ...fields,
    },
    ...leads,
  ];
}
