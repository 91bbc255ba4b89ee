// The board's leads: built from the CRM's contacts and the browser's stored
// list, filtered, grouped into columns and summed for the header. Plain
// functions over plain records; the board component only wires them.

import type { CrmStage } from './stages';

export type Rec = Record<string, unknown>;
export type LeadStatus = 'active' | 'won' | 'lost';

export interface FollowUp {
  /** Due time, milliseconds. */
  due: number;
  /** Due time, seconds. */
  d: number;
  task: string;
  done: boolean;
}

export interface Outcome {
  status: 'won' | 'lost';
  closedAt: number;
  note?: string;
  reason?: string;
}

export interface Lead {
  id: string;
  org: string;
  stageId: string;
  ls?: number;
  company: string;
  contact: string;
  name?: string;
  email?: string;
  phone?: string;
  tags: string[];
  ow: string[];
  value: number;
  archived: boolean;
  status: LeadStatus;
  note: string;
  followUp: FollowUp | null;
  outcome?: Outcome | null;
  da?: unknown;
  cd?: unknown;
  stg_cd?: unknown;
  createdAt?: number;
  lastContactedAt?: number;
  lastContactType?: string;
  lastContactNote?: string;
  [extra: string]: unknown;
}

const DAY = 86_400_000;
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const num = (v: unknown) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : NaN;
};
const isRec = (v: unknown): v is Rec => !!v && typeof v === 'object' && !Array.isArray(v);

export const contactIdOf = (c: Rec) => text(c.id ?? c.i ?? c._id);
/** A contact id: 24 characters (a free-standing lead's id starts with "l_" or "lead_"). */
export const isContactLeadId = (id: string) => id.length === 24 && !/^(l_|lead_|todo_)/.test(id);
export const isLocalLeadId = (id: string) => /^(l_|lead_)/.test(id);

/** Seconds below 10 000 000 000 become milliseconds. */
export const toMs = (n: number) => (n < 10_000_000_000 ? n * 1000 : n);

/** Local midnight of the day holding `ms`. */
export const startOfDay = (ms: number) => {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
};

/** Calendar days from the day of `from` to the day of `to` (a daylight-saving day counts as one). */
export const calendarDays = (from: number, to: number) => Math.round((startOfDay(to) - startOfDay(from)) / DAY);

// ---- follow-ups -------------------------------------------------------------------

/**
 * A follow-up in the board's shape from either stored shape ({due, d, task,
 * done} or {date, time, note, completed}), as an object or JSON text; null
 * when there is none or it cannot be read.
 */
export function readFollowUp(v: unknown): FollowUp | null {
  let f: unknown = v;
  if (typeof f === 'string') {
    if (!f.trim()) return null;
    try {
      f = JSON.parse(f);
    } catch {
      return null;
    }
  }
  if (!isRec(f)) return null;
  let due = num(f.due);
  if (Number.isFinite(due)) due = toMs(due);
  else if (Number.isFinite(num(f.d))) due = num(f.d) * 1000;
  else if (typeof f.date === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(f.date)) {
    const [y, m, d] = f.date.split('-').map(Number);
    const [hh, mm] = /^\d{1,2}:\d{2}$/.test(text(f.time)) ? text(f.time).split(':').map(Number) : [9, 0];
    due = new Date(y, m - 1, d, hh, mm).getTime();
  }
  if (!Number.isFinite(due)) return null;
  return { due, d: Math.floor(due / 1000), task: text(f.task) || text(f.note), done: f.done === true || f.completed === true };
}

export type FollowUpState = 'none' | 'done' | 'overdue' | 'today' | 'upcoming';

export function followUpState(f: FollowUp | null | undefined, now: number): FollowUpState {
  if (!f || !f.due) return 'none';
  if (f.done) return 'done';
  const today = startOfDay(now);
  if (f.due < today) return 'overdue';
  return calendarDays(now, f.due) === 0 ? 'today' : 'upcoming';
}

/** The card's label of a follow-up; "" when there is none or it is done. Texts go through `t`. */
export function followUpLabel(f: FollowUp | null | undefined, now: number, t: (s: string) => string = (s) => s): string {
  const state = followUpState(f, now);
  if (state === 'overdue') return '⚠️ ' + t('Overdue') + ' (' + calendarDays(f!.due, now) + 'd)';
  if (state === 'today') return '🔔 ' + t('Today');
  if (state !== 'upcoming') return '';
  const days = calendarDays(now, f!.due);
  return days === 1 ? '📅 ' + t('Tomorrow') : '📅 ' + t('In') + ' ' + days + 'd';
}

/** The quick choices of the follow-up editor, in milliseconds. */
export function followUpChoices(now: number): { in3h: number; tomorrow: number; in2days: number; nextMonday: number } {
  const at9 = (days: number) => {
    const d = new Date(now);
    d.setDate(d.getDate() + days);
    d.setHours(9, 0, 0, 0);
    return d.getTime();
  };
  const weekday = new Date(now).getDay();
  return { in3h: now + 3 * 3_600_000, tomorrow: at9(1), in2days: at9(2), nextMonday: at9(((8 - weekday) % 7) || 7) };
}

/** The follow-up made when a lead without one moves to a proposal or contract stage: two days ahead, 10:00. */
export function contractFollowUp(now: number): FollowUp {
  const d = new Date(now);
  d.setDate(d.getDate() + 2);
  d.setHours(10, 0, 0, 0);
  return { due: d.getTime(), d: Math.floor(d.getTime() / 1000), task: 'Check in on contract approval', done: false };
}

// ---- building the board's leads ------------------------------------------------------

/** Tag or owner ids from a list, "||", "|" or comma text, or objects with `i`/`id`. */
export function idList(v: unknown): string[] {
  if (Array.isArray(v)) return v.map((x) => (isRec(x) ? text(x.i ?? x.id) : text(x))).filter(Boolean);
  if (isRec(v)) return Object.values(v).map(text).filter(Boolean);
  const s = text(v);
  if (s.startsWith('[')) {
    try {
      return idList(JSON.parse(s));
    } catch {
      /* read as text below */
    }
  }
  return s.split(/\|\||[|,]/).map((x) => x.trim()).filter(Boolean);
}

const hasFollowUpField = (v: unknown) => (typeof v === 'string' ? v.trim() !== '' && v.trim() !== '{}' : isRec(v));

/** A contact counts as a lead with a stage (`ls` > 0, `stg`, `stageId`), a deal value or a follow-up. */
export function countsAsLead(c: Rec): boolean {
  return num(c.ls) > 0 || !!text(c.stg) || !!text(c.stageId) || num(c.lv) > 0 || hasFollowUpField(c.fup);
}

/** The stage of a contact: by `ls` (value or id), else by `stg`/`stageId` (id or title), else the fallback. */
export function stageOfContact(c: Rec, stages: readonly CrmStage[], fallback?: string): CrmStage | undefined {
  const ls = num(c.ls);
  if (ls > 0) {
    const hit = stages.find((s) => s.value === ls || s.id === 's' + ls || s.id === String(ls));
    if (hit) return hit;
  }
  const stg = text(c.stg) || text(c.stageId);
  if (stg) {
    const hit = stages.find((s) => s.id === stg || s.title.toLowerCase() === stg.toLowerCase());
    if (hit) return hit;
  }
  return (fallback ? stages.find((s) => s.id === fallback) : undefined) ?? stages[0];
}

/** A stored lead read back: null when it has no usable id. Missing fields get their defaults. */
export function readStoredLead(v: unknown): Lead | null {
  if (!isRec(v)) return null;
  const id = text(v.id);
  if (!id) return null;
  const status = v.status === 'won' || v.status === 'lost' ? v.status : 'active';
  const value = num(v.value);
  return {
    ...v,
    id,
    org: text(v.org),
    stageId: text(v.stageId ?? v.stg),
    company: text(v.company ?? v.cp),
    contact: text(v.contact ?? v.n),
    tags: idList(v.tags ?? v.t),
    ow: idList(v.ow),
    value: Number.isFinite(value) ? value : 0,
    archived: v.archived === true || v.la === 1 || v.la === '1',
    status,
    note: text(v.note ?? v.nt),
    followUp: readFollowUp(v.followUp),
    outcome: isRec(v.outcome) ? (v.outcome as unknown as Outcome) : null,
  } as Lead;
}

export interface BuildInput {
  contacts: readonly Rec[];
  /** The stored list as read (any shape). */
  stored: unknown;
  removed: ReadonlySet<string>;
  stages: readonly CrmStage[];
  org: string;
  /** The time a lead entered the pipeline, milliseconds. */
  entryTime: (rec: Rec) => number;
}

/** The board's leads: contact leads first, then the stored leads kept. */
export function buildBoardLeads(input: BuildInput): Lead[] {
  const { contacts, removed, stages, org } = input;
  const stored = (Array.isArray(input.stored) ? input.stored : []).map(readStoredLead).filter((l): l is Lead => !!l && !removed.has(l.id) && (!l.org || l.org === org));
  const storedById = new Map(stored.map((l) => [l.id, l]));
  const listed = new Set<string>();
  const out: Lead[] = [];
  for (const c of contacts) {
    const id = contactIdOf(c);
    if (!id) continue;
    listed.add(id);
    if (removed.has(id) || !countsAsLead(c)) continue;
    const prev = storedById.get(id);
    const stage = stageOfContact(c, stages, prev?.stageId);
    const first = [text(c.f), text(c.l)].filter(Boolean).join(' ');
    const value = [num(c.lv), num(c.value), prev?.value ?? NaN].find((x) => Number.isFinite(x)) ?? 0;
    const dst = text(c.dst);
    const status: LeadStatus =
      dst === 'won' || dst === 'lost' || dst === 'active' ? dst : prev?.status ?? (stage?.id === 's4' || stage?.id === '6' ? 'won' : 'active');
    const createdAt = input.entryTime(c);
    let outcome: Outcome | null = prev?.outcome ?? null;
    if (!outcome && status === 'won') outcome = { status: 'won', closedAt: createdAt };
    if (!outcome && status === 'lost') outcome = { status: 'lost', reason: text(c.dlr) || 'other', closedAt: createdAt };
    out.push({
      ...(prev ?? {}),
      id,
      org,
      stageId: stage?.id ?? '',
      ls: stage?.value,
      company: text(c.cp) || text(c.company) || text(c.cm) || text(c.n) || prev?.company || 'Lead',
      contact: text(c.n) || first || prev?.contact || 'Unnamed',
      email: text(c.e) || prev?.email || '',
      phone: text(c.p) || text(c.p2) || prev?.phone || '',
      tags: idList(c.t),
      ow: idList(c.ow),
      value,
      archived: c.la === 1 || c.la === '1' || (c.la === undefined && !!prev?.archived),
      status,
      note: text(c.nt),
      followUp: readFollowUp(c.fup),
      outcome,
      da: c.da,
      cd: c.cd,
      stg_cd: c.stg_cd,
      createdAt,
    });
  }
  const built = new Set(out.map((l) => l.id));
  for (const l of stored) {
    if (built.has(l.id)) continue;
    if ((isContactLeadId(l.id) && listed.has(l.id)) || (isLocalLeadId(l.id) && l.org === org)) out.push(l);
  }
  return out;
}

/** The built-in sample leads of an empty CRM. */
export function sampleLeads(org: string, stages: readonly CrmStage[], now: number): Lead[] {
  const at = (k: number) => stages[Math.min(k, stages.length - 1)]?.id ?? 's1';
  const rows: [string, string, number, number, number][] = [
    ['Acme Robotics', 'Jordan Blake', 12000, 0, 1],
    ['Bluewave Clinics', 'Priya Raman', 8500, 0, 3],
    ['Cedar & Stone', 'Marcus Lee', 4300, 1, 6],
    ['Delta Freight', 'Sofia Alvarez', 22000, 1, 9],
    ['Evergreen Labs', 'Tom Becker', 15000, 2, 12],
    ['Foxglove Media', 'Ana Costa', 6000, 2, 20],
  ];
  return rows.map(([company, contact, value, k, age], i) => ({
    id: 'l_sample_' + (i + 1),
    org,
    stageId: at(k),
    company,
    contact,
    tags: [],
    ow: [],
    value,
    archived: false,
    status: 'active',
    note: '',
    followUp: null,
    sample: true,
    stg_cd: Math.floor((now - age * DAY) / 1000),
    createdAt: now - age * DAY,
  }));
}

// ---- the board's list, columns and figures -------------------------------------------

export type QuickFilter = 'all' | 'overdue' | 'today' | 'won' | 'lost';

export interface BoardFilter {
  quick: QuickFilter;
  search: string;
  /** The user's id when restricted to own records. */
  ownOnlyUser?: string;
}

export function boardList(leads: readonly Lead[], f: BoardFilter, now: number): Lead[] {
  const q = f.search.trim().toLowerCase();
  return leads.filter((l) => {
    if (l.archived) return false;
    if (f.ownOnlyUser && !l.ow.includes(f.ownOnlyUser)) return false;
    if (f.quick === 'overdue' && followUpState(l.followUp, now) !== 'overdue') return false;
    if (f.quick === 'today' && followUpState(l.followUp, now) !== 'today') return false;
    if ((f.quick === 'won' || f.quick === 'lost') && l.status !== f.quick) return false;
    if (!q) return true;
    return [l.company, l.contact, l.email, l.phone, l.note, l.followUp?.task].some((v) => String(v ?? '').toLowerCase().includes(q));
  });
}

/** Leads by stage id: a lead goes to the stage of its id, else the stage of its value. */
export function groupByStage(leads: readonly Lead[], stages: readonly CrmStage[]): Map<string, Lead[]> {
  const byId = new Map(stages.map((s) => [s.id, s.id]));
  const byValue = new Map(stages.map((s) => [String(s.value), s.id]));
  const out = new Map<string, Lead[]>(stages.map((s) => [s.id, []]));
  for (const l of leads) {
    const sid = byId.get(l.stageId) ?? (l.ls !== undefined ? byValue.get(String(l.ls)) : undefined) ?? byValue.get(l.stageId);
    if (sid) out.get(sid)!.push(l);
  }
  return out;
}

export interface HeaderFigures {
  active: number;
  activeValue: number;
  archived: number;
  won: number;
  wonValue: number;
  lost: number;
  overdue: number;
  today: number;
}

export function headerFigures(leads: readonly Lead[], now: number): HeaderFigures {
  const f: HeaderFigures = { active: 0, activeValue: 0, archived: 0, won: 0, wonValue: 0, lost: 0, overdue: 0, today: 0 };
  for (const l of leads) {
    if (l.archived) {
      f.archived++;
      continue;
    }
    if (l.status !== 'lost') {
      f.active++;
      f.activeValue += l.value || 0;
    }
    if (l.status === 'won') {
      f.won++;
      f.wonValue += l.value || 0;
    }
    if (l.status === 'lost') f.lost++;
    const st = followUpState(l.followUp, now);
    if (st === 'overdue') f.overdue++;
    if (st === 'today') f.today++;
  }
  return f;
}

// ---- the card ---------------------------------------------------------------------

export function cardName(l: Rec): string {
  for (const k of ['name', 'contact', 'n', 'company', 'cp', 'phone']) {
    const v = text(l[k]);
    if (v) return v;
  }
  return 'Unnamed Lead';
}

/** Milliseconds of a stored time: numbers and numeric texts (seconds below 10 000 000 000), else NaN. */
export function timeOf(v: unknown): number {
  const n = num(v);
  return Number.isFinite(n) && n > 0 ? toMs(n) : NaN;
}

/** Whole calendar days in the current stage, at least 1. */
export function daysInStage(l: Rec, now: number): number {
  let t = timeOf(l.stg_cd);
  if (!Number.isFinite(t)) t = timeOf(l.stageChangedAt);
  if (!Number.isFinite(t)) t = timeOf(l.createdAt);
  if (!Number.isFinite(t)) return 1;
  return Math.max(1, calendarDays(t, now));
}

export const isStagnant = (l: Lead, now: number) => l.status === 'active' && daysInStage(l, now) >= 7;

/** A deal value in US dollars without decimals. */
export const dollars = (v: number) => '$' + Math.round(Number.isFinite(v) ? v : 0).toLocaleString('en-US');
