// The pipeline timeline as plain functions: leads laid out by their day in the
// pipeline, the filters, the figures, stage colours and the owner names.

import { CADENCE_DAYS, getDayInPipeline, storedStages, type StageRef } from '../pipeline/cadence';

type Rec = Record<string, unknown>;

export const TIMELINE_PALETTE = ['#1976D2', '#FF9800', '#9C27B0', '#4CAF50', '#009688', '#E91E63', '#3F51B5', '#795548', '#607D8B'] as const;
export const OVERFLOW_DAY = 31;

export interface TimelineStage extends StageRef {
  color: string;
  /** The colour as a translucent tint. */
  bg: string;
}

/** The organisation's stored stages (more than one), else New/Contacted/Qualified/Closed, coloured by position. */
export function timelineStages(org: string): TimelineStage[] {
  return storedStages(org).map((s, i) => {
    const color = TIMELINE_PALETTE[i % TIMELINE_PALETTE.length]!;
    return { ...s, color, bg: color + '18' };
  });
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** A lead's stage colours and title; unknown stages take the first stage's colour and "Lead". */
export function stageLook(lead: Rec, stages: readonly TimelineStage[]): { color: string; bg: string; title: string } {
  const id = str(lead.stageId) || str(lead.stg);
  const hit = stages.find((s) => s.id === id);
  if (hit) return { color: hit.color, bg: hit.bg, title: hit.title };
  const first = stages[0];
  const color = first?.color ?? TIMELINE_PALETTE[0];
  return { color, bg: color + '18', title: 'Lead' };
}

export type AgeFilter = 'all' | 'fresh' | 'mid' | 'late' | 'stale';

export function ageBucket(day: number): Exclude<AgeFilter, 'all'> {
  if (day <= 5) return 'fresh';
  if (day <= 20) return 'mid';
  if (day <= 30) return 'late';
  return 'stale';
}

export interface TimelineLead {
  lead: Rec;
  day: number;
}

/** Each lead with its day; the org timeline keeps only leads on day 30 or earlier. */
export function withDays(leads: readonly Rec[], isOrg: boolean, now: number): TimelineLead[] {
  const out: TimelineLead[] = [];
  for (const lead of leads) {
    const day = getDayInPipeline(lead, now);
    if (!isOrg || day <= 30) out.push({ lead, day });
  }
  return out;
}

export interface TimelineFilter {
  search: string;
  stageId: string | null;
  age: AgeFilter;
}

export function filterTimeline(leads: readonly TimelineLead[], f: TimelineFilter): TimelineLead[] {
  const q = f.search.trim().toLowerCase();
  return leads.filter(({ lead, day }) => {
    if (q && !['contact', 'company', 'phone', 'email'].some((k) => str(lead[k]).toLowerCase().includes(q))) return false;
    if (f.stageId && str(lead.stageId) !== f.stageId && str(lead.stg) !== f.stageId) return false;
    if (f.age !== 'all' && ageBucket(day) !== f.age) return false;
    return true;
  });
}

export interface TimelineColumn {
  day: number;
  isMilestone: boolean;
  isOverflow: boolean;
  leads: TimelineLead[];
}

/** Columns for days 1 to 30, plus the overflow column (older leads) in the user's view. */
export function buildColumns(leads: readonly TimelineLead[], isOrg: boolean): TimelineColumn[] {
  const cols: TimelineColumn[] = [];
  for (let day = 1; day <= 30; day += 1) cols.push({ day, isMilestone: (CADENCE_DAYS as readonly number[]).includes(day), isOverflow: false, leads: [] });
  const overflow: TimelineColumn = { day: OVERFLOW_DAY, isMilestone: false, isOverflow: true, leads: [] };
  for (const l of leads) {
    if (l.day <= 30) cols[l.day - 1]!.leads.push(l);
    else if (!isOrg) overflow.leads.push(l);
  }
  if (!isOrg) cols.push(overflow);
  return cols;
}

export interface TimelineFigures {
  total: number;
  fresh: number;
  mid: number;
  late: number;
  stale: number;
  /** Average age in days, one decimal ("0.0" without leads). */
  averageAge: string;
}

/** The figures: the total after filtering; the age counts and average over all leads. */
export function timelineFigures(all: readonly TimelineLead[], filteredCount: number): TimelineFigures {
  const f = { total: filteredCount, fresh: 0, mid: 0, late: 0, stale: 0 };
  let sum = 0;
  for (const l of all) {
    f[ageBucket(l.day)] += 1;
    sum += l.day;
  }
  return { ...f, averageAge: (all.length ? sum / all.length : 0).toFixed(1) };
}

export function cardName(lead: Rec): string {
  return str(lead.contact).trim() || str(lead.name).trim() || str(lead.company).trim() || str(lead.phone).trim() || 'Unnamed Lead';
}

export const cardInitial = (lead: Rec) => (cardName(lead) === 'Unnamed Lead' ? 'L' : cardName(lead).charAt(0).toUpperCase() || 'L');

const USD = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD', minimumFractionDigits: 0, maximumFractionDigits: 0 });

/** The deal value in US dollars: the lead's `value`, else `lv`, else its contact's `lv`. */
export function cardValue(lead: Rec, contact?: Rec | null): string {
  const v = Number(lead.value ?? lead.lv ?? contact?.lv ?? 0);
  return USD.format(Number.isFinite(v) ? v : 0);
}

/** Untranslated age text parts. */
export const ageParts = (day: number): string[] => (day <= 1 ? ['Day 1 (Added today)'] : [`${day} `, 'days in pipeline']);

function idList(v: unknown): string[] {
  if (Array.isArray(v)) return v.flatMap(idList);
  if (typeof v === 'number') return [String(v)];
  if (typeof v !== 'string') return [];
  const t = v.trim();
  if (t.startsWith('[')) {
    try {
      return idList(JSON.parse(t));
    } catch {
      /* not a JSON list: read as text */
    }
  }
  return t
    .split(/[,|]/)
    .map((s) => s.trim())
    .filter(Boolean);
}

/** A lead's owner ids: `ow`, else `u`, `owner`, `owners`, `assigned_to`, else its contact's `ow`. */
export function ownerIds(lead: Rec, contact?: Rec | null): string[] {
  for (const k of ['ow', 'u', 'owner', 'owners', 'assigned_to']) {
    const ids = idList(lead[k]);
    if (ids.length) return ids;
  }
  return contact ? idList(contact.ow) : [];
}

const isUserId = (id: string) => /^[0-9a-f]{24}$/i.test(id) || /^\d+$/.test(id);

export interface OwnerContext {
  groups: Record<string, Rec>;
  me: Rec;
  /** The name shown for an unknown user id (translated by the caller). */
  teamMember?: string;
}

function entryName(e: Rec | undefined): string {
  return e ? str(e.n).trim() || str(e.name).trim() : '';
}

/** One owner id as a name. */
export function ownerName(id: string, ctx: OwnerContext): string {
  const direct = entryName(ctx.groups[id]);
  if (direct) return direct;
  const me = ctx.me;
  if (id && (id === str(me.UID) || id === str(me.uid) || id === str(me.u))) {
    const full = [str(me.NF), str(me.NL)].filter(Boolean).join(' ');
    const mine = full || str(me.UNAME) || str(me.UEMAIL);
    if (mine) return mine;
  }
  for (const e of Object.values(ctx.groups)) {
    if (['i', 'id', 'uid', 'u', 'e'].some((k) => str(e[k]) === id)) {
      const n = entryName(e);
      if (n) return n;
    }
  }
  if (/\s/.test(id) || !isUserId(id)) return id;
  return ctx.teamMember ?? 'Team Member';
}

/** The owners' names joined by ", " (each name once). */
export function ownerNames(lead: Rec, contact: Rec | null | undefined, ctx: OwnerContext): string {
  return [...new Set(ownerIds(lead, contact).map((id) => ownerName(id, ctx)))].join(', ');
}
