// The pipeline's stages as the board reads and writes them: derived from the
// options of the contact field `ls` (the organisation's list), else from the
// stored copies; saved back into that field; moved; coloured by position; and
// who may change them.

import type { FieldDef, FieldSchema } from '../fields/schema';
import { STAGE_FIELD } from '../fields/schema';
import { defaultStages, normaliseStages, type CrmStage } from '../fields/stages';
import type { Gvars } from '../../core/stores/gvars';

export type { CrmStage };

export const STAGE_COLOURS = ['#1976D2', '#FF9800', '#9C27B0', '#4CAF50', '#009688', '#E91E63', '#3F51B5', '#795548', '#607D8B'] as const;
/** Drag data type of a stage header being moved. */
export const STAGE_DRAG_TYPE = 'application/x-quillmere-stage-index';

const OLD_NAMES = ['subscriber', 'marketing qualified lead', 'sales qualified lead'];

export const stageColour = (position: number): string => STAGE_COLOURS[((position % STAGE_COLOURS.length) + STAGE_COLOURS.length) % STAGE_COLOURS.length];

const hasOldNames = (titles: readonly unknown[]) => titles.some((t) => OLD_NAMES.includes(String(t ?? '').trim().toLowerCase()));

/** The stage field of a schema: key "ls", else the label "Lifecycle Stage" in any case. */
export function stageField(input: readonly FieldDef[]): FieldDef | undefined {
  return input.find((f) => f.n === STAGE_FIELD) ?? input.find((f) => String(f.l ?? '').trim().toLowerCase() === 'lifecycle stage');
}

/** A stage from an option of the stage field at `position`. */
function stageFromOption(o: Record<string, unknown>, position: number): CrmStage {
  const v = o.v;
  const id = typeof o.id === 'string' && o.id.startsWith('s') ? o.id : typeof v === 'string' && v.startsWith('s') ? v : 's' + String(v ?? position + 1);
  const num = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return { id, value: Number.isFinite(num) ? num : position + 1, title: String(o.n ?? ''), order: position };
}

/** A stored stage list in any of its shapes, or null when it is not a list of stages. */
export function parseStoredStages(v: unknown): CrmStage[] | null {
  let list = v;
  if (typeof list === 'string') {
    try {
      list = JSON.parse(list);
    } catch {
      return null;
    }
  }
  if (!Array.isArray(list)) return null;
  const out: CrmStage[] = [];
  list.forEach((s, i) => {
    if (!s || typeof s !== 'object' || Array.isArray(s)) return;
    const r = s as Record<string, unknown>;
    const value = Number(r.value);
    out.push({
      id: typeof r.id === 'string' && r.id ? r.id : 's' + (i + 1),
      value: Number.isFinite(value) ? value : i + 1,
      title: String(r.title ?? r.name ?? ''),
      order: i,
    });
  });
  return out;
}

export type StageSourceAction = 'none' | 'store' | 'save-defaults';

export interface DerivedStages {
  stages: CrmStage[];
  /** "store": keep the list (local copy and setting); "save-defaults": the defaults replace an old or missing list. */
  action: StageSourceAction;
  /** The schema's stage field had the old names and its options are to be replaced. */
  resetField: boolean;
}

/**
 * The stages from the schema's stage field; with fewer than two options, from
 * the first stored list (store, record, local keys) that holds any.
 */
export function deriveStages(input: readonly FieldDef[] | null, storedLists: readonly unknown[]): DerivedStages {
  const field = input ? stageField(input) : undefined;
  const options = Array.isArray(field?.o) ? (field!.o as unknown as Record<string, unknown>[]).filter((o) => o && typeof o === 'object') : [];
  if (hasOldNames(options.map((o) => o.n))) return { stages: defaultStages(), action: 'save-defaults', resetField: true };
  if (options.length >= 2) return { stages: options.map(stageFromOption), action: 'store', resetField: false };
  for (const raw of storedLists) {
    const list = parseStoredStages(raw);
    if (!list || list.length === 0) continue;
    if (hasOldNames(list.map((s) => s.title))) return { stages: defaultStages(), action: 'save-defaults', resetField: false };
    if (list.length >= 2) return { stages: list, action: 'none', resetField: false };
  }
  return { stages: defaultStages(), action: 'save-defaults', resetField: false };
}

/** The option value a stage is saved with: its value, else the number in its id, else its position + 1. */
function optionValue(s: CrmStage, position: number): number {
  if (Number.isFinite(s.value)) return s.value;
  const fromId = Number(String(s.id).replace(/^s/, ''));
  return Number.isFinite(fromId) && String(s.id).length > 1 ? fromId : position + 1;
}

export const STAGE_FIELD_DEFAULTS: FieldDef = { n: STAGE_FIELD, top: 0, left: 210, width: 200, height: 40, t: 's', l: 'Lifecycle Stage', disp: true };

/** The schema with the stage field made sure of and its options set to the stages. */
export function schemaWithStages(schema: FieldSchema, stages: readonly CrmStage[]): FieldSchema {
  const list = normaliseStages(stages);
  const o = list.map((s, i) => ({ n: s.title, v: optionValue(s, i) }));
  const top = Math.max(0, ...o.map((x) => x.v));
  let found = false;
  const input = schema.input.map((f) => {
    if (f.n !== STAGE_FIELD) return f;
    found = true;
    return { ...f, o, oc: Math.max(Number(f.oc) || 0, top) };
  });
  if (!found) input.push({ ...STAGE_FIELD_DEFAULTS, o, oc: top });
  return { ...schema, input };
}

/** The list with the stage at `from` moved to `to` (positions renumbered); null when either is out of range. */
export function moveStage(stages: readonly CrmStage[], from: number, to: number): CrmStage[] | null {
  if (from === to || from < 0 || to < 0 || from >= stages.length || to >= stages.length) return null;
  const next = stages.slice();
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return normaliseStages(next);
}

/** A closing stage: id s4 or "6", or a title with "closed", "customer" or "won". */
export function isClosingStage(s: Pick<CrmStage, 'id' | 'title'>): boolean {
  const t = String(s.title ?? '').toLowerCase();
  return s.id === 's4' || s.id === '6' || t.includes('closed') || t.includes('customer') || t.includes('won');
}

/** Where won and lost deals go: the first closing stage, else the last stage. */
export function closingStage(stages: readonly CrmStage[]): CrmStage | undefined {
  return stages.find(isClosingStage) ?? stages[stages.length - 1];
}

// ---- who may customise ---------------------------------------------------------

const ADMIN_CODES = new Set(['a', 'su', 'coa', 'admin', 'super']);
const flag = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

/** Whether a role field names an administrator code: as a list item, an object key, or a word of a text. */
function roleFieldAdmin(v: unknown): boolean {
  if (Array.isArray(v)) return v.some((x) => ADMIN_CODES.has(String(x).trim().toLowerCase()));
  if (v && typeof v === 'object') return Object.entries(v).some(([k, on]) => ADMIN_CODES.has(k.toLowerCase()) && on !== false && on !== 0);
  // Words of a text, not letters: "a" inside "agent" does not make an administrator.
  if (typeof v === 'string') return v.toLowerCase().split(/[^a-z]+/).some((w) => ADMIN_CODES.has(w));
  return false;
}

/** The pipeline's administrator rule over the global variables record. */
export function isPipelineAdmin(g: Gvars | null | undefined): boolean {
  if (!g) return false;
  const role = String(g.role ?? '').toLowerCase();
  const urole = String(g.UROLE ?? '').toLowerCase();
  if (role === 'admin' || urole === 'admin' || urole === 'su' || urole === 'super') return true;
  if (['isSuper', 'su', 'SU', 'is_super'].some((k) => flag(g[k]))) return true;
  return ['R', 'r', 'roles', 'P'].some((k) => roleFieldAdmin(g[k]));
}

/** The admin-only setting: the record's, else the local copy ("true"/"false"), else on. */
export function adminOnlySetting(g: Gvars | null | undefined, stored: string | null): boolean {
  const v = g?.crm_pipeline_admin_only;
  if (v !== undefined && v !== null && v !== '') return flag(v);
  if (stored === 'true' || stored === 'false') return stored === 'true';
  return true;
}

export const mayCustomiseStages = (admin: boolean, adminOnly: boolean): boolean => admin || !adminOnly;
