// The organisation's contact form: its field list, the rules that place new
// fields, the option lists and the mini-profile order. Plain functions over
// the list, so the designer only wires them to the screen.

export type FieldType = 't' | 'tb' | 's' | 'r' | 'c' | 'l' | 'to' | 'ac';

export interface FieldOption {
  n: string;
  v: number;
  ro?: boolean;
  [key: string]: unknown;
}

export interface FieldDef {
  n: string;
  l?: string;
  t?: FieldType | string;
  top?: number;
  left?: number;
  width?: number;
  height?: number;
  o?: FieldOption[];
  oc?: number;
  disp?: boolean;
  del?: boolean;
  lo?: boolean;
  ro?: boolean;
  maxlength?: number;
  color?: string;
  size?: number;
  [key: string]: unknown;
}

/** The schema document: the field list, the counter naming new fields, the mini-profile order. */
export interface FieldSchema {
  input: FieldDef[];
  y: number;
  mini: number[];
}

/** The six types the designer creates, with their button labels. */
export const CREATABLE_TYPES: ReadonlyArray<{ type: FieldType; label: string; icon: string }> = [
  { type: 't', label: 'Single Line', icon: 'short_text' },
  { type: 'tb', label: 'Multi Line', icon: 'notes' },
  { type: 's', label: 'Drop-down', icon: 'arrow_drop_down_circle' },
  { type: 'r', label: 'Radio', icon: 'radio_button_checked' },
  { type: 'c', label: 'Checkbox', icon: 'check_box' },
  { type: 'l', label: 'Label', icon: 'title' },
];

const TYPE_NAMES: Record<string, string> = {
  t: 'Text',
  s: 'Select',
  r: 'Radio',
  c: 'Check',
  tb: 'Textbox',
  l: 'Label',
  to: 'Toggle',
  ac: 'Tags',
};

/** The type's name as the settings dialog shows it (English; the caller translates). */
export const typeName = (t: unknown): string => TYPE_NAMES[String(t)] ?? String(t ?? '');

export const MAX_LABEL = 100;
export const MAX_OPTION_LABEL = 60;
export const MAX_OPTIONS = 150;
const GAP_BELOW = 20;

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const hasOptions = (t: unknown) => t === 's' || t === 'r';

/** Fields the editor shows: every field not archived, by index. */
export function mostInputs(input: readonly FieldDef[]): FieldDef[] {
  return input.filter((f) => f && !f.del);
}

/**
 * The mini profile's order: the indexes of the shown, placed, not archived
 * fields in reading order — rows by increasing `top` (as an integer), left to
 * right inside a row.
 */
export function miniInputs(input: readonly FieldDef[]): number[] {
  const rows = new Map<number, Array<{ index: number; left: number }>>();
  input.forEach((f, index) => {
    if (!f || !f.disp || f.del || !isNumber(f.top) || !isNumber(f.left)) return;
    const top = Math.trunc(f.top);
    if (!rows.has(top)) rows.set(top, []);
    rows.get(top)!.push({ index, left: f.left });
  });
  return [...rows.keys()]
    .sort((a, b) => a - b)
    .flatMap((top) => rows.get(top)!.sort((a, b) => a.left - b.left).map((e) => e.index));
}

/**
 * Where a new (or restored) field goes: 20 px below the lowest bottom edge of
 * the fields not archived, at the smallest left of them. The bottom edge is
 * taken over every field (not only the one with the largest top), so a tall
 * field higher up never ends up overlapped. An empty form starts at the top left.
 */
export function lowestFreeSpot(input: readonly FieldDef[]): { top: number; left: number } {
  let bottom: number | null = null;
  let left: number | null = null;
  for (const f of input) {
    if (!f || f.del) continue;
    if (isNumber(f.top)) {
      const edge = f.top + (isNumber(f.height) ? f.height : 0);
      bottom = bottom === null ? edge : Math.max(bottom, edge);
    }
    if (isNumber(f.left)) left = left === null ? f.left : Math.min(left, f.left);
  }
  return { top: bottom === null ? 0 : bottom + GAP_BELOW, left: left ?? 0 };
}

/** The two options a drop-down or radio field starts with. */
export function defaultOptions(): { o: FieldOption[]; oc: number } {
  return { o: [{ n: 'Option 1', v: 1 }, { n: 'Option 2', v: 2 }], oc: 2 };
}

/**
 * A new field of a type at the lowest free spot; the counter goes up by one
 * and names it. Returns the field and the new counter.
 */
export function createField(type: FieldType, input: readonly FieldDef[], counter: number): { field: FieldDef; counter: number } {
  const y = (isNumber(counter) ? counter : 0) + 1;
  const spot = lowestFreeSpot(input);
  const field: FieldDef = {
    n: 'y' + y,
    top: spot.top,
    left: spot.left,
    width: 200,
    height: type === 'tb' ? 150 : 40,
    t: type,
    l: 'untitled ' + y,
    disp: true,
  };
  if (type === 'c') field.width = 410;
  if (type === 'l') Object.assign(field, { color: '00C5CD', size: 20, height: 20 });
  if (hasOptions(type)) Object.assign(field, { width: 410 }, defaultOptions());
  return { field, counter: y };
}

/** A type change: drop-down and radio fields without options get the two defaults. */
export function changeType(field: FieldDef, type: FieldType): FieldDef {
  const next: FieldDef = { ...field, t: type };
  if (hasOptions(type) && !(Array.isArray(field.o) && field.o.length > 0)) Object.assign(next, defaultOptions());
  return next;
}

// ---- options ----------------------------------------------------------------

const options = (f: FieldDef): FieldOption[] => (Array.isArray(f.o) ? f.o : []);

/** "Add Option" is offered for unlocked drop-down and radio fields with at most 150 options. */
export const canAddOption = (f: FieldDef): boolean => hasOptions(f.t) && !f.lo && options(f).length <= MAX_OPTIONS;

/** A locked field's options, and a read-only option, are never removed. */
export const canRemoveOption = (f: FieldDef, index: number): boolean => !f.lo && !!options(f)[index] && !options(f)[index].ro;

/** Appends {n "untitled", v counter + 1}; the counter follows. Unchanged when adding is not allowed. */
export function addOption(f: FieldDef): FieldDef {
  if (!canAddOption(f)) return f;
  const list = options(f);
  const counter = Math.max(isNumber(f.oc) ? f.oc : 0, ...list.map((o) => (isNumber(o.v) ? o.v : 0)));
  return { ...f, o: [...list, { n: 'untitled', v: counter + 1 }], oc: counter + 1 };
}

/** Moves an option one place up (-1) or down (+1); unchanged at the ends or on a locked field. */
export function moveOption(f: FieldDef, index: number, step: -1 | 1): FieldDef {
  const list = [...options(f)];
  const to = index + step;
  if (f.lo || index < 0 || index >= list.length || to < 0 || to >= list.length) return f;
  [list[index], list[to]] = [list[to], list[index]];
  return { ...f, o: list };
}

export function removeOption(f: FieldDef, index: number): FieldDef {
  if (!canRemoveOption(f, index)) return f;
  return { ...f, o: options(f).filter((_, i) => i !== index) };
}

/** Renames an option (at most 60 characters); read-only options and locked fields keep theirs. */
export function renameOption(f: FieldDef, index: number, name: string): FieldDef {
  const list = options(f);
  if (f.lo || !list[index] || list[index].ro) return f;
  return { ...f, o: list.map((o, i) => (i === index ? { ...o, n: String(name).slice(0, MAX_OPTION_LABEL) } : o)) };
}

/** Renames a field (at most 100 characters); a locked field keeps its label. */
export function renameField(f: FieldDef, label: string): FieldDef {
  if (f.lo) return f;
  return { ...f, l: String(label).slice(0, MAX_LABEL) };
}

// ---- archive and restore ----------------------------------------------------

/** The name a field goes by in texts: its label, else its key, else "Field". */
export const fieldTitle = (f: FieldDef | undefined): string => (f?.l ? String(f.l) : f?.n ? String(f.n) : 'Field');

/** Archives a field (never a locked one). Returns the new list, or null when not allowed. */
export function archiveField(input: readonly FieldDef[], index: number): FieldDef[] | null {
  const f = input[index];
  if (!f || f.lo || f.del) return null;
  return input.map((x, i) => (i === index ? { ...x, del: true } : x));
}

/** Brings an archived field back, below every other field (not at its old place). */
export function restoreField(input: readonly FieldDef[], index: number): FieldDef[] | null {
  const f = input[index];
  if (!f || !f.del) return null;
  const spot = lowestFreeSpot(input);
  return input.map((x, i) => {
    if (i !== index) return x;
    const { del: _del, ...rest } = x;
    return { ...rest, top: spot.top, left: spot.left };
  });
}

// ---- pipeline stages ---------------------------------------------------------

export const STAGE_FIELD = 'ls';
export const DEFAULT_STAGE_TITLES = ['New', 'Contacted', 'Qualified', 'Closed'] as const;

/** The stage field's options set back to New, Contacted, Qualified, Closed (values 1-4, counter 4). */
export function resetStageOptions(f: FieldDef): FieldDef {
  return { ...f, o: DEFAULT_STAGE_TITLES.map((n, i) => ({ n, v: i + 1 })), oc: DEFAULT_STAGE_TITLES.length };
}

// ---- reading ----------------------------------------------------------------

/** The schema from a read answer; anything malformed gives an empty form. Entries without a key are dropped. */
export function schemaFromAnswer(answer: unknown): FieldSchema {
  const a = answer && typeof answer === 'object' && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};
  const input = Array.isArray(a.input)
    ? (a.input.filter((f) => f && typeof f === 'object' && !Array.isArray(f) && typeof (f as FieldDef).n === 'string') as FieldDef[])
    : [];
  const y = Number(a.y);
  const mini = Array.isArray(a.mini) ? a.mini.filter((i): i is number => Number.isInteger(i)) : [];
  return { input, y: Number.isFinite(y) && y >= 0 ? y : 0, mini };
}

/** The document a save posts: the whole list, the counter and the mini order computed from the list. */
export function schemaToSave(input: readonly FieldDef[], y: number): FieldSchema {
  return { input: input.map((f) => ({ ...f })), y, mini: miniInputs(input) };
}
