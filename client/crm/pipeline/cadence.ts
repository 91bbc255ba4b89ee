// The outreach cadence every pipeline lead follows, and the browser-side state
// the sales views share: the lead list, removed ids, outreach records and the
// daily to-do items, each kept in local storage per organisation.
//
// Days are local calendar dates, never 24-hour spans: a lead added at 23:50
// is on day 2 ten minutes later, and a daylight-saving change neither adds nor
// loses a day.

import { writeContactField, type Outcome } from '../journal/requests';
import type { Gvars } from '../../core/stores/gvars';

type Rec = Record<string, unknown>;

// ---- storage keys and window events -------------------------------------------

export const ACTIVE_UOS_KEY = 'quillmere_active_uos';
export const LEADS_KEY_PREFIX = 'quillmere_crm_leads_v2_';
export const DELETED_LEADS_KEY_PREFIX = 'quillmere_crm_deleted_leads_';
export const PIPELINE_ADMIN_ONLY_KEY_PREFIX = 'quillmere_crm_pipeline_admin_only_';
export const STAGES_KEY_PREFIX = 'quillmere_crm_stages_';
/** The stage list's key before it was kept per organisation. */
export const LEGACY_STAGES_KEY = 'quillmere_crm_stages';
export const CADENCE_KEY_PREFIX = 'quillmere_crm_daily_todo_cadence_v1_';
export const CUSTOM_TODOS_KEY_PREFIX = 'quillmere_crm_daily_todos_v1_';

export const leadsKey = (org: string) => LEADS_KEY_PREFIX + org;
export const deletedLeadsKey = (org: string) => DELETED_LEADS_KEY_PREFIX + org;
export const pipelineAdminOnlyKey = (org: string) => PIPELINE_ADMIN_ONLY_KEY_PREFIX + org;
export const stagesKey = (org: string) => STAGES_KEY_PREFIX + org;
export const cadenceKey = (org: string) => CADENCE_KEY_PREFIX + org;
export const customTodosKey = (org: string) => CUSTOM_TODOS_KEY_PREFIX + org;

/** Raised after every save of the lead list. */
export const PIPELINE_UPDATED_EVENT = 'quillmere-pipeline-updated';
/** Raised after every save of the outreach records (detail: the records) and of the to-dos. */
export const CADENCE_UPDATED_EVENT = 'quillmere-cadence-updated';
/** Raised after saving the to-do items (detail: the list). */
export const CUSTOM_TODOS_UPDATED_EVENT = 'quillmere-custom-todos-updated';

// ---- the cadence ------------------------------------------------------------------

export const CADENCE_DAYS = [1, 2, 5, 9, 15, 21, 30] as const;
export type CadenceDay = (typeof CADENCE_DAYS)[number];

export interface CadenceTemplate {
  day: CadenceDay;
  label: string;
  sms: string;
  callNote: string;
}

export const CADENCE_TEMPLATES: Readonly<Record<CadenceDay, CadenceTemplate>> = Object.freeze({
  1: {
    day: 1,
    label: 'Day 1 - Initial Outreach',
    sms: 'Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME}. Thanks for connecting with us! Following up on your inquiry—how can we best help you today?',
    callNote: 'Day 1 introduction call to discuss requirements and next steps.',
  },
  2: {
    day: 2,
    label: 'Day 2 - Quick Follow-up',
    sms: 'Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME} following up on my note yesterday. Did you have any quick questions on what we offer?',
    callNote: 'Day 2 check-in regarding initial details.',
  },
  5: {
    day: 5,
    label: 'Day 5 - Value Touchpoint',
    sms: 'Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME}. Hope your week is going well! Would you like to review pricing or schedule a brief walkthrough?',
    callNote: 'Day 5 value check-in and demo offer.',
  },
  9: {
    day: 9,
    label: 'Day 9 - Mid-cadence Check',
    sms: "Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME} checking in on your project. Do you have 5 mins this week for a quick call to see if we're a good fit?",
    callNote: 'Day 9 mid-cadence outreach.',
  },
  15: {
    day: 15,
    label: 'Day 15 - Re-engagement',
    sms: 'Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME}. Touching base to see if timing is better now to connect, or if your priorities have shifted?',
    callNote: 'Day 15 re-engagement attempt.',
  },
  21: {
    day: 21,
    label: 'Day 21 - Priority Check',
    sms: 'Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME} checking in before our schedule fills up. Still interested in exploring options with us?',
    callNote: 'Day 21 priority follow-up.',
  },
  30: {
    day: 30,
    label: 'Day 30 - Final Cadence Touch',
    sms: "Hi {FIRST}, {SALES-AGENT_NAME} from {ORG-NAME} with a final check-in. If you're all set for now, no worries! Feel free to reach out anytime down the road.",
    callNote: 'Day 30 final cadence touchpoint before closing out active outreach.',
  },
});

export const isCadenceDay = (d: unknown): d is CadenceDay => (CADENCE_DAYS as readonly unknown[]).includes(d);

/** The cadence day after `day`, or null after the last. */
export function nextCadenceDay(day: number): CadenceDay | null {
  return CADENCE_DAYS.find((d) => d > day) ?? null;
}

export interface TemplateValues {
  first?: string | null;
  agent?: string | null;
  org?: string | null;
}

const FIRST_TOKENS = /\{(?:FIRST|name|contact_name)\}/gi;
const AGENT_TOKENS = /\{(?:SALES-AGENT_NAME|SALES_AGENT_NAME|agent_name|agent)\}/gi;
const ORG_TOKENS = /\{(?:ORG-NAME|ORG_NAME|org_name|org|company)\}/gi;

/** Fills a template's tokens, in any letter case; missing values read "there", "our team" and "our company". */
export function fillCadenceTemplate(template: string, values: TemplateValues = {}): string {
  const first = String(values.first ?? '').trim() || 'there';
  const agent = String(values.agent ?? '').trim() || 'our team';
  const org = String(values.org ?? '').trim() || 'our company';
  // Replacement functions, so a "$" in a name is taken literally.
  return String(template ?? '')
    .replace(FIRST_TOKENS, () => first)
    .replace(AGENT_TOKENS, () => agent)
    .replace(ORG_TOKENS, () => org);
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** The first word of a lead's contact name, else "there". */
export function cadenceFirstName(lead: Rec | null | undefined): string {
  const name = text(lead?.contact) || text(lead?.name) || text(lead?.n);
  return name.split(/\s+/)[0] || 'there';
}

/** The salesperson's name from the global variables record. */
export function cadenceAgentName(g: Gvars | null | undefined): string {
  const r = (g ?? {}) as Rec;
  const first = text(r.NF) || text(r.FNAME);
  if (first) {
    const last = text(r.NL) || text(r.LNAME);
    return last ? `${first} ${last}` : first;
  }
  return text(r.UNAME) || text(r.UN) || text(r.u) || 'our team';
}

/** The organisation's name from the global variables record. */
export function cadenceOrgName(g: Gvars | null | undefined): string {
  const r = (g ?? {}) as Rec;
  return text(r.ORGNAME) || text(r.os) || 'our team';
}

// ---- organisation key -----------------------------------------------------------------

function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeLocal(key: string, value: string): boolean {
  try {
    localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/**
 * The organisation the local lists belong to: the given key; else the record's
 * `UOS`, else `OS` (remembered for later); else the remembered one; else "default".
 */
export function getActiveOrgKey(given?: unknown, g?: Gvars | null): string {
  const k = text(given);
  if (k) return k;
  const r = (g ?? {}) as Rec;
  const fromRecord = text(r.UOS) || text(r.OS);
  if (fromRecord) {
    writeLocal(ACTIVE_UOS_KEY, fromRecord);
    return fromRecord;
  }
  return readLocal(ACTIVE_UOS_KEY) || 'default';
}

// ---- dates -------------------------------------------------------------------------

const DAY_MS = 86_400_000;
const SECONDS_BELOW = 10_000_000_000;

/** A time in ms from the forms a stored date takes, or null when it is not usable. */
export function toTimestamp(v: unknown): number | null {
  if (v === null || v === undefined || v === '') return null;
  if (v instanceof Date) {
    const t = v.getTime();
    return Number.isFinite(t) && t > 0 ? t : null;
  }
  if (typeof v === 'object') {
    const o = v as Rec;
    if ('$numberLong' in o) return toTimestamp(o.$numberLong);
    if ('low' in o) {
      const high = Number(o.high ?? 0);
      const low = Number(o.low) >>> 0;
      return toTimestamp(high * 2 ** 32 + low);
    }
    if ('$date' in o) return toTimestamp(o.$date);
    return null;
  }
  let n: number;
  if (typeof v === 'number') n = v;
  else if (typeof v === 'string' && /^\s*\d+(\.\d+)?\s*$/.test(v)) n = Number(v);
  else if (typeof v === 'string') {
    const t = Date.parse(v);
    return Number.isFinite(t) && t > 0 ? t : null;
  } else return null;
  if (!Number.isFinite(n) || n <= 0) return null;
  return n < SECONDS_BELOW ? n * 1000 : n;
}

/** The creation time inside a 24-hex id (its first 8 digits are seconds), or null. */
export function idTimestamp(id: unknown): number | null {
  if (typeof id !== 'string' || !/^[0-9a-f]{24}$/i.test(id)) return null;
  const s = parseInt(id.slice(0, 8), 16);
  return s >= 1_000_000_000 && s <= 3_000_000_000 ? s * 1000 : null;
}

/** The time a lead entered the pipeline (ms). */
export function getLeadAddedTimestamp(lead: Rec | null | undefined, now: number = Date.now()): number {
  const l = lead ?? {};
  const order: unknown[] = [l.pipelineAddedAt, l.stg_cd, l.stg_date, l.stageChangedAt, l.da, l.cd, l.created_at, l.ca];
  for (const v of order) {
    const t = toTimestamp(v);
    if (t !== null) return t;
  }
  const fromId = idTimestamp(l.id) ?? idTimestamp(l._id) ?? idTimestamp(l.i);
  if (fromId !== null) return fromId;
  return toTimestamp(l.createdAt) ?? now;
}

/** Local midnight of the day `ms` falls on. */
export function startOfLocalDay(ms: number): number {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** Local midnight `days` calendar days after the day `ms` falls on. */
export function addLocalDays(ms: number, days: number): number {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days).getTime();
}

/** Calendar days from the date of `from` to the date of `to` (negative when earlier). */
export function localDaysBetween(from: number, to: number): number {
  const a = new Date(from);
  const b = new Date(to);
  return Math.round((Date.UTC(b.getFullYear(), b.getMonth(), b.getDate()) - Date.UTC(a.getFullYear(), a.getMonth(), a.getDate())) / DAY_MS);
}

export const isSameLocalDay = (a: number, b: number) => localDaysBetween(a, b) === 0;

/** Day in the pipeline: calendar days since the entry day, plus 1, at least 1. Takes a lead or its entry time. */
export function getDayInPipeline(lead: Rec | number | null | undefined, now: number = Date.now()): number {
  const added = typeof lead === 'number' ? lead : getLeadAddedTimestamp(lead, now);
  return Math.max(1, localDaysBetween(added, now) + 1);
}

/** Local midnight of the day cadence day `day` is due. */
export const cadenceDueDate = (addedMs: number, day: number) => addLocalDays(addedMs, day - 1);

// ---- stored lists ---------------------------------------------------------------------

function readJson(key: string): unknown {
  const raw = readLocal(key);
  if (raw === null) return null;
  try {
    return JSON.parse(raw);
  } catch {
    return null;
  }
}

const isRec = (v: unknown): v is Rec => !!v && typeof v === 'object' && !Array.isArray(v);

function emit(name: string, detail?: unknown): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

export type PipelineLead = Rec & { id: string };

const hasId = (v: Rec): v is PipelineLead => (typeof v.id === 'string' && v.id !== '') || typeof v.id === 'number';

/** The stored lead list: objects with an id; anything else reads as none. */
export function loadStoredLeads(org: string): PipelineLead[] {
  const v = readJson(leadsKey(org));
  if (!Array.isArray(v)) return [];
  return v.filter(isRec).filter(hasId).map((l) => ({ ...l, id: String(l.id) }));
}

/** Stores the lead list and raises the pipeline event; false when the browser would not keep it. */
export function saveStoredLeads(leads: readonly Rec[], org: string): boolean {
  const ok = writeLocal(leadsKey(org), JSON.stringify(leads));
  emit(PIPELINE_UPDATED_EVENT);
  return ok;
}

/** Ids removed from the pipeline. */
export function loadDeletedLeadIds(org: string): Set<string> {
  const v = readJson(deletedLeadsKey(org));
  return new Set(Array.isArray(v) ? v.filter((x) => typeof x === 'string' || typeof x === 'number').map(String) : []);
}

export function saveDeletedLeadIds(ids: Iterable<string>, org: string): boolean {
  return writeLocal(deletedLeadsKey(org), JSON.stringify([...ids]));
}

export interface OutreachHistoryEntry {
  id: string;
  timestamp: number;
  type: string;
  outcome: string;
  note: string;
  milestone: number | null;
}

export interface OutreachRecord {
  lastContactedAt?: number;
  lastContactType?: string;
  lastContactOutcome?: string;
  lastContactNote?: string;
  completedMilestones: number[];
  history: OutreachHistoryEntry[];
  isCompleted?: boolean;
}

export type OutreachRecords = Record<string, OutreachRecord>;

function cleanRecord(v: unknown): OutreachRecord | null {
  if (!isRec(v)) return null;
  const r: OutreachRecord = {
    ...(v as Partial<OutreachRecord>),
    completedMilestones: Array.isArray(v.completedMilestones) ? v.completedMilestones.map(Number).filter((d) => Number.isFinite(d)) : [],
    history: Array.isArray(v.history) ? (v.history.filter(isRec) as unknown as OutreachHistoryEntry[]) : [],
  };
  return r;
}

/** Outreach records per lead id; entries of other shapes are dropped. */
export function loadCadenceRecords(org: string): OutreachRecords {
  const v = readJson(cadenceKey(org));
  const out: OutreachRecords = {};
  if (!isRec(v)) return out;
  for (const [id, rec] of Object.entries(v)) {
    const r = cleanRecord(rec);
    if (r) out[id] = r;
  }
  return out;
}

export function saveCadenceRecords(records: OutreachRecords, org: string): boolean {
  const ok = writeLocal(cadenceKey(org), JSON.stringify(records));
  emit(CADENCE_UPDATED_EVENT, records);
  return ok;
}

export type TodoAction = 'call' | 'text' | 'email' | 'meeting' | 'followup' | 'task' | 'review';
export type TodoPriority = 'normal' | 'high' | 'urgent';

export interface CustomTodo extends Rec {
  id: string;
  org: string;
  type: 'contact' | 'arbitrary';
  isCustomTodo: true;
  isArbitrary: boolean;
  contactId: string;
  todoTitle: string;
  title: string;
  contact: string;
  name: string;
  company: string;
  phone: string;
  email: string;
  todoAction: TodoAction;
  priority: TodoPriority;
  note: string;
  stageTitle: string;
  stageId: string;
  dueTimestamp: number;
  pipelineAddedAt: number;
  createdAt: number;
  cd: number;
  isCompleted: boolean;
  archived: boolean;
  status: string;
}

/** The stored to-do items: objects with an id; anything else reads as none. */
export function loadCustomTodos(org: string): CustomTodo[] {
  const v = readJson(customTodosKey(org));
  if (!Array.isArray(v)) return [];
  return v
    .filter(isRec)
    .filter(hasId)
    .map((t) => ({ ...t, id: String(t.id), isCustomTodo: true }) as CustomTodo);
}

/** Stores the to-do items and raises both to-do events; false when the browser would not keep them. */
export function saveCustomTodos(todos: readonly CustomTodo[], org: string): boolean {
  const ok = writeLocal(customTodosKey(org), JSON.stringify(todos));
  emit(CUSTOM_TODOS_UPDATED_EVENT, todos);
  emit(CADENCE_UPDATED_EVENT, loadCadenceRecords(org));
  return ok;
}

const randomTail = () => Math.random().toString(36).slice(2, 6).padEnd(4, '0');

/** "todo_" + ms + "_" + 4 random base-36 characters. */
export const newTodoId = (now: number = Date.now()) => `todo_${now}_${randomTail()}`;

// ---- lead list shared by the sales views ----------------------------------------------------

export interface StageRef {
  id: string;
  value: number;
  title: string;
}

const DEFAULT_STAGES: StageRef[] = ['New', 'Contacted', 'Qualified', 'Closed'].map((title, i) => ({ id: 's' + (i + 1), value: i + 1, title }));

/** The stored stage list of this organisation (two or more), else the defaults. */
export function storedStages(org: string): StageRef[] {
  for (const key of [stagesKey(org), LEGACY_STAGES_KEY]) {
    const v = readJson(key);
    if (Array.isArray(v)) {
      const list = v.filter(isRec).map((s, i) => ({ id: text(s.id) || 's' + (i + 1), value: Number(s.value) || i + 1, title: text(s.title) }));
      if (list.length >= 2) return list;
    }
  }
  return DEFAULT_STAGES;
}

const contactIdOf = (c: Rec) => text(c.id) || text(c.i) || text(c._id);
const isContactId = (id: string) => id.length === 24;
const isLocalLeadId = (id: string) => id.startsWith('l_') || id.startsWith('lead_') || id.startsWith('todo_');

/** A contact counts as a lead when it has a stage (`ls` > 0, `stg`, `stageId`), a deal value or a follow-up. */
export function isLeadContact(c: Rec): boolean {
  if (Number(c.ls) > 0) return true;
  if (text(c.stg) || text(c.stageId)) return true;
  if (Number(c.lv) > 0) return true;
  const f = c.fup;
  return (typeof f === 'string' && f.trim() !== '') || isRec(f);
}

function stageOf(c: Rec): string {
  const s = text(c.stg) || text(c.stageId);
  if (s) return s;
  const ls = Number(c.ls);
  return 's' + (ls > 0 ? ls : 1);
}

function stageTitle(stageId: string, stages: readonly StageRef[]): string {
  const hit = stages.find((s) => s.id === stageId || 's' + s.value === stageId || s.title.toLowerCase() === stageId.toLowerCase());
  return hit ? hit.title : 'Lead';
}

function contactName(c: Rec): string {
  return text(c.n) || [text(c.f), text(c.l)].filter(Boolean).join(' ');
}

function dealStatus(c: Rec): string {
  const s = text(c.dst).toLowerCase();
  return s === 'won' || s === 'lost' || s === 'active' ? s : '';
}

/** The fields a contact lead takes from its contact each time the list is built. */
function fromContact(c: Rec, base: Rec, org: string, stages: readonly StageRef[], now: number): Rec {
  const stageId = stageOf(c);
  const dates = { da: c.da ?? base.da, cd: c.cd ?? base.cd, stg_cd: c.stg_cd ?? base.stg_cd };
  const status = dealStatus(c);
  return {
    ...base,
    org: base.org ?? org,
    contact: contactName(c) || text(base.contact) || 'Unnamed',
    company: text(c.cp) || text(c.company) || text(c.cm) || text(base.company),
    phone: text(c.p) || text(c.p2) || text(base.phone),
    email: text(c.e) || text(base.email),
    stageId,
    stageTitle: stageTitle(stageId, stages),
    ...dates,
    createdAt: getLeadAddedTimestamp({ pipelineAddedAt: base.pipelineAddedAt, ...dates, id: base.id, createdAt: base.createdAt }, now),
    ...(status ? { status } : {}),
    ...(Number(c.la) === 1 ? { archived: true } : {}),
  };
}

const isActiveLead = (l: Rec) => !l.archived && Number(l.la) !== 1 && l.status !== 'won' && l.status !== 'lost';

export interface PipelineLeadsOptions {
  stages?: readonly StageRef[];
  now?: number;
}

/**
 * The pipeline leads the to-do view and the timelines show, built from the
 * contacts and the stored list (which is stored again, refreshed). Archived,
 * won and lost leads are left out of the result.
 */
export function getPipelineLeads(contacts: readonly Rec[] | null | undefined, orgKey: string, opts: PipelineLeadsOptions = {}): PipelineLead[] {
  const now = opts.now ?? Date.now();
  const stages = opts.stages && opts.stages.length >= 2 ? opts.stages : storedStages(orgKey);
  const removed = loadDeletedLeadIds(orgKey);
  const stored = loadStoredLeads(orgKey).filter((l) => !removed.has(l.id));
  const ofThisOrg = (l: Rec) => l.org === undefined || l.org === null || l.org === '' || String(l.org) === orgKey;

  if (!contacts || contacts.length === 0) return stored.filter(ofThisOrg).filter(isActiveLead);

  const byId = new Map<string, Rec>();
  for (const c of contacts) {
    const id = contactIdOf(c);
    if (id) byId.set(id, c);
  }
  const list: PipelineLead[] = [];
  const listed = new Set<string>();
  for (const l of stored) {
    if (listed.has(l.id)) continue;
    const c = isContactId(l.id) ? byId.get(l.id) : undefined;
    if (c) {
      list.push(fromContact(c, l, orgKey, stages, now) as PipelineLead);
      listed.add(l.id);
    } else if ((isLocalLeadId(l.id) || l.isCustomTodo === true) && ofThisOrg(l)) {
      list.push(l);
      listed.add(l.id);
    }
  }
  for (const [id, c] of byId) {
    if (listed.has(id) || removed.has(id) || !isLeadContact(c)) continue;
    list.push(fromContact(c, { id, org: orgKey, archived: Number(c.la) === 1 }, orgKey, stages, now) as PipelineLead);
    listed.add(id);
  }
  // Stored (and announced) only when it changed, so views that rebuild on the event settle.
  if (JSON.stringify(list) !== readLocal(leadsKey(orgKey))) saveStoredLeads(list, orgKey);
  return list.filter(isActiveLead);
}

// ---- evaluation ----------------------------------------------------------------------------

export type CadenceStatus = 'overdue' | 'due_today' | 'upcoming' | 'completed_today' | 'graduated';
export type MilestoneStatus = 'completed' | 'due_today' | 'overdue' | 'upcoming';

export interface MilestoneState {
  day: CadenceDay;
  dueDate: number;
  status: MilestoneStatus;
  isCompleted: boolean;
  completedItem: OutreachHistoryEntry | null;
}

export interface CadenceEvaluation {
  leadId: string;
  dayInPipeline: number;
  addedMs: number;
  overallStatus: CadenceStatus;
  statusLabel: string;
  statusColor: string;
  activeMilestone: CadenceDay | null;
  nextMilestone: CadenceDay | null;
  overdueDays: number;
  isContactedToday: boolean;
  lastContactedAt: number | null;
  lastContactType: string;
  lastContactOutcome: string;
  lastContactNote: string;
  history: OutreachHistoryEntry[];
  milestoneStates: MilestoneState[];
  completedCount: number;
  progressPercent: number;
}

const plural = (n: number) => (n === 1 ? 'day' : 'days');

/** The latest cadence day not after `day`. */
export function currentCadenceDay(day: number): CadenceDay {
  let cur: CadenceDay = 1;
  for (const d of CADENCE_DAYS) if (d <= day) cur = d;
  return cur;
}

function isCustomTodo(lead: Rec): boolean {
  return lead.isCustomTodo === true || (typeof lead.id === 'string' && lead.id.startsWith('todo_'));
}

function evaluateCustomTodo(lead: Rec, rec: OutreachRecord | null, base: CadenceEvaluation, now: number): CadenceEvaluation {
  const due = toTimestamp(lead.dueTimestamp) ?? startOfLocalDay(now);
  const daysFromToday = localDaysBetween(now, due);
  if (lead.isCompleted === true || rec?.isCompleted === true || base.isContactedToday) {
    return { ...base, overallStatus: 'completed_today', statusLabel: 'Completed Today', statusColor: 'positive' };
  }
  if (daysFromToday < 0) {
    const late = -daysFromToday;
    return { ...base, overallStatus: 'overdue', overdueDays: late, statusLabel: `Overdue (${late}d late)`, statusColor: 'negative' };
  }
  if (daysFromToday === 0) return { ...base, overallStatus: 'due_today', statusLabel: 'Due Today', statusColor: 'warning' };
  return { ...base, overallStatus: 'upcoming', statusLabel: `Due in ${daysFromToday} ${plural(daysFromToday)}`, statusColor: 'indigo-7' };
}

/** Where one lead (or to-do item) stands in its cadence today. */
export function evaluateLeadCadence(lead: Rec, record: OutreachRecord | null | undefined, now: number = Date.now()): CadenceEvaluation {
  const rec = record ? cleanRecord(record) : null;
  const addedMs = getLeadAddedTimestamp(lead, now);
  const dayInPipeline = getDayInPipeline(addedMs, now);
  const today = startOfLocalDay(now);
  const last = toTimestamp(rec?.lastContactedAt);
  const isContactedToday = last !== null && isSameLocalDay(last, now);
  const history = rec?.history ?? [];
  const completedSet = new Set(rec?.completedMilestones ?? []);
  const current = currentCadenceDay(dayInPipeline);

  const milestoneStates: MilestoneState[] = CADENCE_DAYS.map((day, i) => {
    const dueDate = cadenceDueDate(addedMs, day);
    const until = cadenceDueDate(addedMs, CADENCE_DAYS[i + 1] ?? 999);
    const named = history.find((h) => Number(h.milestone) === day) ?? null;
    const inWindow =
      named ??
      history.find((h) => {
        const t = toTimestamp(h.timestamp);
        return t !== null && t >= dueDate && t < until;
      }) ??
      null;
    const isCompleted = completedSet.has(day) || inWindow !== null || (isContactedToday && day === current);
    const status: MilestoneStatus = isCompleted ? 'completed' : dueDate === today ? 'due_today' : dueDate < today ? 'overdue' : 'upcoming';
    return { day, dueDate, status, isCompleted, completedItem: inWindow };
  });
  const completedCount = milestoneStates.filter((m) => m.isCompleted).length;
  const nextMilestone = nextCadenceDay(dayInPipeline);

  const base: CadenceEvaluation = {
    leadId: String(lead.id ?? ''),
    dayInPipeline,
    addedMs,
    overallStatus: 'graduated',
    statusLabel: 'Cadence Completed (Day 30)',
    statusColor: 'grey-7',
    activeMilestone: current,
    nextMilestone,
    overdueDays: 0,
    isContactedToday,
    lastContactedAt: last,
    lastContactType: text(rec?.lastContactType),
    lastContactOutcome: text(rec?.lastContactOutcome),
    lastContactNote: text(rec?.lastContactNote),
    history,
    milestoneStates,
    completedCount,
    progressPercent: Math.round((completedCount / CADENCE_DAYS.length) * 100),
  };
  if (isCustomTodo(lead)) return evaluateCustomTodo(lead, rec, { ...base, milestoneStates: [], completedCount: 0, progressPercent: 0 }, now);

  if (isContactedToday) return { ...base, overallStatus: 'completed_today', statusLabel: 'Completed Today', statusColor: 'positive' };
  const overdue = milestoneStates.find((m) => m.status === 'overdue');
  if (overdue) {
    const n = Math.max(1, dayInPipeline - overdue.day);
    return {
      ...base,
      overallStatus: 'overdue',
      activeMilestone: overdue.day,
      overdueDays: n,
      statusLabel: `Overdue (Day ${overdue.day} · ${n}d late)`,
      statusColor: 'negative',
    };
  }
  const dueToday = milestoneStates.find((m) => m.status === 'due_today');
  if (dueToday) {
    return { ...base, overallStatus: 'due_today', activeMilestone: dueToday.day, statusLabel: `Due Today (Day ${dueToday.day})`, statusColor: 'warning' };
  }
  const next = milestoneStates.find((m) => m.status === 'upcoming');
  if (next) {
    const n = localDaysBetween(now, next.dueDate);
    return { ...base, overallStatus: 'upcoming', activeMilestone: next.day, statusLabel: `Next: Day ${next.day} (${n} ${plural(n)})`, statusColor: 'indigo-7' };
  }
  return { ...base, activeMilestone: 30 };
}

// ---- daily counts -----------------------------------------------------------------------------

export interface DailyToDoCounts {
  total: number;
  overdue: number;
  dueToday: number;
  actionRequired: number;
  completedToday: number;
}

/** The day's counts over the given leads, outreach records and to-do items. */
export function countDailyToDos(leads: readonly Rec[], records: OutreachRecords, todos: readonly Rec[], now: number = Date.now()): DailyToDoCounts {
  let overdue = 0;
  let dueToday = 0;
  let completedToday = 0;
  let active = 0;
  let open = 0;
  for (const l of leads) {
    if (!isActiveLead(l) || isCustomTodo(l)) continue;
    active += 1;
    const ev = evaluateLeadCadence(l, records[String(l.id)], now);
    if (ev.overallStatus === 'completed_today') completedToday += 1;
    else if (ev.overallStatus === 'overdue') overdue += 1;
    else if (ev.overallStatus === 'due_today') dueToday += 1;
  }
  for (const t of todos) {
    if (t.archived === true) continue;
    const ev = evaluateLeadCadence({ ...t, isCustomTodo: true }, records[String(t.id)], now);
    if (ev.overallStatus === 'completed_today') completedToday += 1;
    else {
      open += 1;
      if (ev.overallStatus === 'overdue') overdue += 1;
      else if (ev.overallStatus === 'due_today') dueToday += 1;
    }
  }
  return { total: active + open, overdue, dueToday, actionRequired: overdue + dueToday, completedToday };
}

/** The day's counts for the CRM tab badge, from the contacts and this organisation's stored state. */
export function getDailyToDoCounts(contacts: readonly Rec[] | null | undefined, orgKey: string, now: number = Date.now()): DailyToDoCounts {
  const todos = loadCustomTodos(orgKey);
  const todoIds = new Set(todos.map((t) => t.id));
  const leads = getPipelineLeads(contacts, orgKey, { now }).filter((l) => !todoIds.has(l.id));
  return countDailyToDos(leads, loadCadenceRecords(orgKey), todos, now);
}

// ---- logging ----------------------------------------------------------------------------------

export interface OutreachEntry {
  type?: string;
  outcome?: string;
  note?: string;
  milestoneDay?: number | null;
  timestamp?: number;
}

export interface OutreachResult {
  record: OutreachRecord;
  /** Whether the browser kept the records. */
  stored: boolean;
  /** The copy of the note into a contact lead's comment field, when one was sent. */
  commentWrite: Promise<Outcome> | null;
}

function historyEntry(e: Required<Pick<OutreachEntry, 'type' | 'outcome' | 'note'>> & { timestamp: number; milestone: number | null }): OutreachHistoryEntry {
  return { id: `h_${e.timestamp}_${randomTail()}`, timestamp: e.timestamp, type: e.type, outcome: e.outcome, note: e.note, milestone: e.milestone };
}

/**
 * Records one outreach to a lead: last contact, the cadence day done, a
 * history entry; copies the last contact into the stored lead; and, for a
 * contact lead with a note, writes the note into the contact's comment field.
 */
export function logOutreach(leadId: string, entry: OutreachEntry, orgKey: string): OutreachResult {
  const id = String(leadId);
  const timestamp = entry.timestamp ?? Date.now();
  const type = entry.type || 'manual';
  const outcome = entry.outcome ?? '';
  const note = entry.note ?? '';
  const day = entry.milestoneDay === null || entry.milestoneDay === undefined ? null : Number(entry.milestoneDay);
  const records = loadCadenceRecords(orgKey);
  const prev = records[id] ?? { completedMilestones: [], history: [] };
  const completed = [...prev.completedMilestones];
  if (day !== null && Number.isFinite(day) && !completed.includes(day)) completed.push(day);
  const record: OutreachRecord = {
    ...prev,
    lastContactedAt: timestamp,
    lastContactType: type,
    lastContactOutcome: outcome,
    lastContactNote: note,
    completedMilestones: completed,
    history: [historyEntry({ type, outcome, note, timestamp, milestone: day }), ...prev.history],
  };
  records[id] = record;
  const stored = saveCadenceRecords(records, orgKey);

  const leads = loadStoredLeads(orgKey);
  const at = leads.findIndex((l) => l.id === id);
  if (at >= 0) {
    leads[at] = { ...leads[at]!, lastContactedAt: timestamp, lastContactType: type, lastContactNote: note };
    saveStoredLeads(leads, orgKey);
  }
  const commentWrite = isContactId(id) && /^[0-9a-f]{24}$/i.test(id) && note.trim() ? writeContactField(id, 'cm', note) : null;
  return { record, stored, commentWrite };
}

const MILESTONE_OUTCOME = 'Milestone Completed';

/**
 * Marks a cadence day done (or not done again). Marking sets the last contact
 * time and adds a history entry; the result says which way it went.
 */
export function toggleMilestone(leadId: string, day: number, orgKey: string, now: number = Date.now()): { completed: boolean; record: OutreachRecord } {
  const id = String(leadId);
  const records = loadCadenceRecords(orgKey);
  const prev = records[id] ?? { completedMilestones: [], history: [] };
  const has = prev.completedMilestones.includes(day);
  // Undoing also drops the mark's own history entry, which would otherwise keep the day done.
  const record: OutreachRecord = has
    ? {
        ...prev,
        completedMilestones: prev.completedMilestones.filter((d) => d !== day),
        history: prev.history.filter((h) => !(h.outcome === MILESTONE_OUTCOME && Number(h.milestone) === day)),
      }
    : {
        ...prev,
        lastContactedAt: now,
        completedMilestones: [...prev.completedMilestones, day],
        history: [historyEntry({ type: 'manual', outcome: MILESTONE_OUTCOME, note: `Marked Day ${day} complete`, timestamp: now, milestone: day }), ...prev.history],
      };
  records[id] = record;
  saveCadenceRecords(records, orgKey);
  return { completed: !has, record };
}
