// Drip sequences as plain data: the records the platform stores, their defaults on load,
// the editor's step operations, the checks before saving and the record that is posted.

export type DelayUnit = 'minutes' | 'hours' | 'days';
export type ConditionType = 'has_tag' | 'replied' | 'clicked_link';
export type ConditionOperator = 'contains' | 'not_contains' | 'within_days';

export interface DripCondition {
  type: ConditionType;
  operator: ConditionOperator;
  tag_id: string;
  value: string;
}

export interface DripStep {
  id: string;
  title: string;
  b: string;
  me: string;
  delay_value: number | string;
  delay_unit: DelayUnit;
  stop_on_reply: boolean;
  pref_time_start: string;
  pref_time_end: string;
  stz: string;
  conditions: DripCondition[];
  meta_gate_policy: string;
  /** Editor only: the preferred window switch. */
  useWindow?: boolean;
}

export interface DripRules {
  stopOnReply: boolean;
  stopOnTag: boolean;
  targetTag: string;
  stopOnStage: boolean;
  targetStage: number | string | null;
  hasConversionGoal: boolean;
  conversionTag: string;
  tcpaGuard: boolean;
  deliveryWindowStart: string;
  deliveryWindowEnd: string;
  timezoneStrategy: string;
  avoidSundays: boolean;
}

export interface DripSequence {
  id: string;
  n: string;
  tags: string[];
  ch: string[];
  status: 'active' | 'inactive';
  rcs_carrier_fallback: number;
  steps: DripStep[];
  rules: DripRules;
  ty?: string;
  active_enrollments?: number;
  completed_enrollments?: number;
}

export interface StageOption {
  label: string;
  value: number | string;
}

export const CONDITION_TYPES: ReadonlyArray<{ label: string; value: ConditionType }> = [
  { label: 'Contact Tag', value: 'has_tag' },
  { label: 'Replied to Prior Step', value: 'replied' },
  { label: 'Clicked Link in Prior Step', value: 'clicked_link' },
];

export const CONDITION_OPERATORS: ReadonlyArray<{ label: string; value: ConditionOperator }> = [
  { label: 'Contains / Has', value: 'contains' },
  { label: 'Does NOT Contain', value: 'not_contains' },
  { label: 'Within Days', value: 'within_days' },
];

export const DELAY_UNITS: readonly DelayUnit[] = ['minutes', 'hours', 'days'];
export const STEP_ZONES: readonly string[] = ['recipient', 'America/New_York', 'America/Chicago', 'America/Denver', 'America/Los_Angeles', 'UTC'];
export const QUICK_TOKENS: readonly string[] = ['{FIRST}', '{LAST}', '{ORG_NAME}', '{PHONE}'];
export const SMS_KINDS: ReadonlySet<string> = new Set(['tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms', 'mms']);

export const DEFAULT_STAGES: readonly StageOption[] = [
  { label: 'New', value: 1 },
  { label: 'Contacted', value: 2 },
  { label: 'Qualified', value: 3 },
  { label: 'Closed', value: 4 },
];

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : fallback);
const textList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x) => typeof x === 'string' || typeof x === 'number').map(String) : []);

/** A deep copy of plain data (records here hold only JSON values). */
export function deepCopy<T>(v: T): T {
  return JSON.parse(JSON.stringify(v)) as T;
}

export function randomStepId(): string {
  const bytes = new Uint8Array(4);
  crypto.getRandomValues(bytes);
  return 'step_' + Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export function defaultRules(): DripRules {
  return {
    stopOnReply: true,
    stopOnTag: false,
    targetTag: '',
    stopOnStage: false,
    targetStage: null,
    hasConversionGoal: false,
    conversionTag: '',
    tcpaGuard: true,
    deliveryWindowStart: '09:00',
    deliveryWindowEnd: '18:00',
    timezoneStrategy: 'stagger',
    avoidSundays: true,
  };
}

/** Stored rules with every missing switch at its default (the true ones stay true unless stored false). */
export function loadRules(stored: unknown): DripRules {
  const r = isObject(stored) ? stored : {};
  const d = defaultRules();
  const on = (k: 'stopOnReply' | 'tcpaGuard' | 'avoidSundays') => r[k] !== false;
  const off = (k: 'stopOnTag' | 'stopOnStage' | 'hasConversionGoal') => r[k] === true;
  const stage = r.targetStage;
  return {
    stopOnReply: on('stopOnReply'),
    stopOnTag: off('stopOnTag'),
    targetTag: text(r.targetTag),
    stopOnStage: off('stopOnStage'),
    targetStage: typeof stage === 'number' || (typeof stage === 'string' && stage !== '') ? stage : null,
    hasConversionGoal: off('hasConversionGoal'),
    conversionTag: text(r.conversionTag),
    tcpaGuard: on('tcpaGuard'),
    deliveryWindowStart: text(r.deliveryWindowStart, d.deliveryWindowStart) || d.deliveryWindowStart,
    deliveryWindowEnd: text(r.deliveryWindowEnd, d.deliveryWindowEnd) || d.deliveryWindowEnd,
    timezoneStrategy: text(r.timezoneStrategy, d.timezoneStrategy) || d.timezoneStrategy,
    avoidSundays: on('avoidSundays'),
  };
}

/** A step added with "Add Step to Sequence" at position `index` (from 0). */
export function newStep(index: number): DripStep {
  return {
    id: randomStepId(),
    title: `Step ${index + 1}`,
    b: '',
    me: '',
    delay_value: index === 0 ? 0 : 2,
    delay_unit: 'days',
    stop_on_reply: true,
    pref_time_start: '09:00',
    pref_time_end: '17:00',
    stz: 'recipient',
    conditions: [],
    meta_gate_policy: 'standard',
    useWindow: true,
  };
}

export function newCondition(): DripCondition {
  return { type: 'has_tag', operator: 'contains', tag_id: '', value: '' };
}

function loadCondition(v: unknown): DripCondition {
  const c = isObject(v) ? v : {};
  const type = CONDITION_TYPES.some((t) => t.value === c.type) ? (c.type as ConditionType) : 'has_tag';
  const operator = CONDITION_OPERATORS.some((o) => o.value === c.operator) ? (c.operator as ConditionOperator) : 'contains';
  return { type, operator, tag_id: text(c.tag_id), value: text(c.value) };
}

export function loadStep(v: unknown, index: number): DripStep {
  const s = isObject(v) ? v : {};
  const delay = s.delay_value;
  const unit = DELAY_UNITS.includes(s.delay_unit as DelayUnit) ? (s.delay_unit as DelayUnit) : 'days';
  const start = text(s.pref_time_start);
  const end = text(s.pref_time_end);
  return {
    id: text(s.id) || `step_${index + 1}`,
    title: text(s.title) || `Step ${index + 1}`,
    b: text(s.b),
    me: text(s.me),
    delay_value: typeof delay === 'number' || (typeof delay === 'string' && delay !== '') ? delay : index === 0 ? 0 : 2,
    delay_unit: unit,
    stop_on_reply: s.stop_on_reply !== false,
    pref_time_start: start || '09:00',
    pref_time_end: end || '17:00',
    stz: text(s.stz) || 'recipient',
    conditions: Array.isArray(s.conditions) ? s.conditions.map(loadCondition) : [],
    meta_gate_policy: text(s.meta_gate_policy) || 'standard',
    useWindow: start !== '' || end !== '',
  };
}

export function emptySequence(): DripSequence {
  return { id: '', n: '', tags: [], ch: [], status: 'active', rcs_carrier_fallback: 1, steps: [], rules: defaultRules() };
}

/** A stored record as the editor and list use it; anything malformed takes its default. */
export function loadSequence(v: unknown): DripSequence {
  const r = isObject(v) ? v : {};
  const seq: DripSequence = {
    id: text(r.id),
    n: text(r.n),
    tags: textList(r.tags),
    ch: textList(r.ch),
    status: r.status === 'inactive' ? 'inactive' : 'active',
    rcs_carrier_fallback: r.rcs_carrier_fallback === 0 || r.rcs_carrier_fallback === '0' || r.rcs_carrier_fallback === false ? 0 : 1,
    steps: Array.isArray(r.steps) ? r.steps.map(loadStep) : [],
    rules: loadRules(r.rules),
    ty: 'drip',
  };
  if (typeof r.active_enrollments === 'number') seq.active_enrollments = r.active_enrollments;
  if (typeof r.completed_enrollments === 'number') seq.completed_enrollments = r.completed_enrollments;
  return seq;
}

// ---- Editor operations (each returns a new list) ----

/** Swaps the step with its neighbour when there is one; otherwise the same list. */
export function moveStep(steps: DripStep[], index: number, direction: -1 | 1): DripStep[] {
  const to = index + direction;
  if (index < 0 || index >= steps.length || to < 0 || to >= steps.length) return steps;
  const out = steps.slice();
  [out[index], out[to]] = [out[to]!, out[index]!];
  return out;
}

/** Branching switched on adds a first condition when there is none; off clears them. */
export function setBranching(step: DripStep, on: boolean): DripStep {
  if (!on) return { ...step, conditions: [] };
  return step.conditions.length ? step : { ...step, conditions: [newCondition()] };
}

/** Removing the last condition turns branching off (an empty list). */
export function removeCondition(step: DripStep, index: number): DripStep {
  return { ...step, conditions: step.conditions.filter((_, i) => i !== index) };
}

export function appendToken(body: string, token: string): string {
  return body + token;
}

// ---- Saving ----

/** The first reason the sequence cannot be saved, or null. */
export function validateSequence(seq: DripSequence): string | null {
  if (!seq.n.trim()) return 'Campaign name is required';
  if (!seq.tags.length) return 'At least one trigger tag required';
  if (!seq.ch.length) return 'Select at least one sender channel';
  if (!seq.steps.length) return 'Add at least one step to the sequence';
  const missing = seq.steps.findIndex((s) => !String(s.b ?? '').trim());
  if (missing >= 0) return `Step ${missing + 1} is missing a message body`;
  if (seq.rules.stopOnTag && !seq.rules.targetTag) return 'Please select a tag for the stop sequence rule';
  // Stage 0 is a stage: only "none" is refused.
  const stage = seq.rules.targetStage;
  if (seq.rules.stopOnStage && (stage === null || stage === undefined || stage === '')) return 'Please select a lifecycle stage for the stop sequence rule';
  return null;
}

function outgoingStep(s: DripStep): Omit<DripStep, 'useWindow'> {
  const delay = parseInt(String(s.delay_value), 10);
  const windowOn = s.useWindow !== false;
  return {
    id: s.id,
    title: s.title,
    b: s.b,
    me: s.me || '',
    delay_value: Number.isNaN(delay) ? 0 : delay,
    delay_unit: s.delay_unit || 'days',
    stop_on_reply: s.stop_on_reply !== false,
    pref_time_start: windowOn ? s.pref_time_start || '' : '',
    pref_time_end: windowOn ? s.pref_time_end || '' : '',
    stz: s.stz || 'recipient',
    conditions: Array.isArray(s.conditions) ? s.conditions.map((c) => ({ ...c })) : [],
    meta_gate_policy: 'standard',
  };
}

/** The record posted by a save or a status toggle: never the enrolment counters. */
export function outgoingRecord(seq: DripSequence): Record<string, unknown> {
  return {
    id: seq.id,
    n: seq.n,
    tags: [...seq.tags],
    ch: [...seq.ch],
    status: seq.status,
    rcs_carrier_fallback: seq.rcs_carrier_fallback ? 1 : 0,
    steps: seq.steps.map(outgoingStep),
    rules: { ...seq.rules },
    ty: 'drip',
  };
}

// ---- The list ----

export function filterSequences(list: DripSequence[], search: string): DripSequence[] {
  const q = search.trim().toLowerCase();
  if (!q) return list;
  return list.filter((s) => s.n.toLowerCase().includes(q) || s.steps.some((st) => String(st.b).toLowerCase().includes(q)));
}

export interface TagRecord {
  id?: unknown;
  i?: unknown;
  n?: unknown;
}

/** Trigger tags as names joined by ", " ("None" when there are none). */
export function tagNames(ids: string[], tags: TagRecord[]): string {
  if (!ids.length) return 'None';
  return ids
    .map((id) => {
      const t = tags.find((x) => String(x.id) === id || String(x.i) === id);
      return t ? String(t.n) : id;
    })
    .join(', ');
}

// ---- Channels and stages ----

export interface ChannelRecord {
  id?: unknown;
  _id?: unknown;
  n?: unknown;
  oc?: unknown;
  c?: unknown;
  t?: unknown;
  type?: unknown;
}

export const channelId = (c: ChannelRecord): string => text(c.id) || text(c._id);

export function channelLabel(c: ChannelRecord): string {
  const name = text(c.n) || text(c.c).toUpperCase() || 'Channel';
  return text(c.oc) ? `${name} (${text(c.oc)})` : name;
}

/** The sequence counts as SMS when any selected channel's kind or type is an SMS kind. */
export function isSmsSequence(selected: string[], channels: ChannelRecord[]): boolean {
  return channels.some(
    (c) => selected.includes(channelId(c)) && [c.c, c.t, c.type].some((k) => typeof k === 'string' && SMS_KINDS.has(k.toLowerCase())),
  );
}

/** Stage options from the contact form's lifecycle field when it has options; else the defaults. */
export function stagesFromSchema(input: unknown): StageOption[] {
  if (!Array.isArray(input)) return [...DEFAULT_STAGES];
  const field = input.find(
    (f) => isObject(f) && (f.n === 'ls' || (typeof f.l === 'string' && f.l.trim().toLowerCase() === 'lifecycle stage')),
  ) as Record<string, unknown> | undefined;
  if (!field || !Array.isArray(field.o) || field.o.length === 0) return [...DEFAULT_STAGES];
  return field.o.map((raw, i) => {
    const o = isObject(raw) ? raw : {};
    const label = text(o.n) || text(o.label) || text(o.title) || `Stage ${i + 1}`;
    const pick = [o.v, o.value, o.id].find((v) => typeof v === 'number' || (typeof v === 'string' && v !== ''));
    return { label, value: (pick as number | string | undefined) ?? i + 1 };
  });
}

// ---- Generated sequence ----

const GENERATED_DELAYS = [0, 24, 72];

/** Steps from the assistant's answer (`steps` or `sequence`); empty when it has none. */
export function stepsFromGenerated(answer: unknown, now: number): DripStep[] {
  const a = isObject(answer) ? answer : {};
  const list = Array.isArray(a.steps) ? a.steps : Array.isArray(a.sequence) ? a.sequence : [];
  return list.filter(isObject).map((s, i) => {
    const delay = s.delay_value;
    return {
      id: `step-${now}-${i}`,
      title: `Step ${i + 1}`,
      b: text(s.body) || text(s.b) || text(s.message),
      me: '',
      delay_value: typeof delay === 'number' || (typeof delay === 'string' && delay !== '') ? delay : (GENERATED_DELAYS[i] ?? 0),
      delay_unit: DELAY_UNITS.includes(s.delay_unit as DelayUnit) ? (s.delay_unit as DelayUnit) : 'hours',
      stop_on_reply: true,
      pref_time_start: '09:00',
      pref_time_end: '17:00',
      stz: 'America/New_York',
      conditions: [],
      meta_gate_policy: 'standard',
      useWindow: false,
    };
  });
}

/** A delivery-window hour ("09:00" → 9), or the fallback when it cannot be read. */
export function windowHour(value: string, fallback: number): number {
  const h = parseInt(value, 10);
  return Number.isNaN(h) ? fallback : h;
}
