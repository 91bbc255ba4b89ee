// The editor's form of a contact: how a read record becomes the form
// (contactGet's conversions), which fields the editor shows and where, and
// what value a field change writes.

import type { ContactRecord, FieldDefinition } from '../contactsStore';
import { parseOwners } from '../grid/owners';

export const NEW_CONTACT_ID = 'NewContact';

export type ContactForm = Record<string, unknown> & { i: string };

export interface TagChip {
  id: string;
  name: string;
}

export interface OptionValue {
  label: string;
  value: unknown;
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** A saved contact's id is 24 characters; anything else is never read from the platform. */
export const isContactId = (id: unknown): id is string => typeof id === 'string' && id.length === 24;

/** The form of a contact not yet saved. */
export const newContactForm = (): ContactForm => ({ i: NEW_CONTACT_ID, ds: 1 });

/** Tag ids of a stored tags value: a list (objects give `i`, else `id`), "||" text, a number or an object's values. */
export function tagIdsOf(value: unknown): string[] {
  let items: unknown[];
  if (Array.isArray(value)) items = value;
  else if (typeof value === 'string') items = value.split('||');
  else if (typeof value === 'number') items = [value];
  else if (isObject(value)) items = Object.values(value);
  else items = [];
  const ids: string[] = [];
  for (const item of items) {
    const id = isObject(item) ? (present(item.i) ? item.i : item.id) : item;
    const s = typeof id === 'string' ? id.trim() : typeof id === 'number' ? String(id) : '';
    if (s && !ids.includes(s)) ids.push(s);
  }
  return ids;
}

/** The tag list's name for each id; unknown ids read "ID-" + id. */
export function tagChips(ids: readonly string[], tags: readonly unknown[]): TagChip[] {
  return ids.map((id) => {
    const tag = tags.find((t) => isObject(t) && (String(t.i) === id || String(t.id) === id)) as Record<string, unknown> | undefined;
    return { id, name: tag && present(tag.n) ? String(tag.n) : 'ID-' + id };
  });
}

/** Unix seconds (or milliseconds) as "YYYY/MM/DD" in local time; "" when not a date. */
export function formatOptInDate(value: unknown): string {
  const n = typeof value === 'number' ? value : typeof value === 'string' && /^\d+$/.test(value.trim()) ? Number(value) : NaN;
  if (!Number.isFinite(n) || n <= 0) return typeof value === 'string' ? value : '';
  const d = new Date(n >= 10_000_000_000 ? n : n * 1000);
  const pad = (x: number) => String(x).padStart(2, '0');
  return `${d.getFullYear()}/${pad(d.getMonth() + 1)}/${pad(d.getDate())}`;
}

/** "YYYY/MM/DD" (local midnight) as Unix seconds; null when not such a date. */
export function optInDateSeconds(text: string): number | null {
  const m = /^(\d{4})\/(\d{2})\/(\d{2})$/.exec(text.trim());
  if (!m) return null;
  return Math.floor(new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime() / 1000);
}

const normLabel = (v: unknown) => String(v ?? '').toLowerCase().replace(/\./g, '').trim();

/** The drop-down option a stored value means: by value, by value as text, then by label (lower case, no dots). */
export function matchOption(def: FieldDefinition, value: unknown): OptionValue | null {
  const options = Array.isArray(def.o) ? (def.o as Record<string, unknown>[]).filter(isObject) : [];
  if (isObject(value) && 'value' in value) value = value.value;
  if (!present(value)) return null;
  const found =
    options.find((o) => o.v === value) ??
    options.find((o) => String(o.v) === String(value)) ??
    options.find((o) => normLabel(o.n) === normLabel(value));
  return found ? { label: String(found.n ?? found.v), value: found.v } : null;
}

/** The editor's form of a read contact. */
export function toEditorForm(record: ContactRecord, defs: readonly FieldDefinition[], tags: readonly unknown[]): { form: ContactForm; tagList: TagChip[] } {
  const id = String(record.id ?? record.i ?? record._id ?? '');
  const form: ContactForm = { ...record, i: id };
  for (const key of ['od', 'ode']) if (present(record[key])) form[key] = formatOptInDate(record[key]);
  const dnc = record.dnc;
  form.dnc = dnc === 1 || dnc === '1' || dnc === true ? 1 : 0;
  const ids = tagIdsOf(record.t);
  form.t = ids;
  form.ow = parseOwners(record.ow);
  for (const def of defs) {
    if (def.t !== 's' || !def.n || !present(record[def.n])) continue;
    const opt = matchOption(def, record[def.n]);
    if (opt) form[def.n] = opt;
  }
  return { form, tagList: tagChips(ids, tags) };
}

/** The fields the editor shows: not archived, not the comment and note fields, in definition order. */
export function editorFields(defs: readonly FieldDefinition[]): FieldDefinition[] {
  return defs.filter((d) => d && !d.del && typeof d.n === 'string' && d.n !== 'cm' && d.n !== 'nt');
}

const num = (v: unknown, fallback: number) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : fallback;
};

export interface FieldBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const fieldBox = (def: FieldDefinition): FieldBox => ({
  left: num(def.left, 0),
  top: num(def.top, 0),
  width: num(def.width, 200),
  height: num(def.height, 40),
});

/** The canvas holding the placed fields: the farthest right edge plus 10 px, the lowest bottom edge plus 25 px. */
export function canvasSize(defs: readonly FieldDefinition[]): { width: number; height: number } {
  let width = 0;
  let height = 0;
  for (const def of defs) {
    const b = fieldBox(def);
    width = Math.max(width, b.left + b.width);
    height = Math.max(height, b.top + b.height);
  }
  return { width: width + 10, height: height + 25 };
}

/** What a field change writes: a drop-down's option value, trimmed text, else the value as it is. */
export function writeValue(value: unknown): unknown {
  if (isObject(value) && 'value' in value) return value.value;
  if (typeof value === 'string') return value.trim();
  return value;
}

export const PHONE_FIELDS = new Set(['p', 'p2', 'phone', 'mobile']);

/** Whether a form has a first or a last name. */
export const hasName = (form: Record<string, unknown>) => [form.f, form.l].some((v) => typeof v === 'string' && v.trim() !== '');

/** A form value as the text the write call carries. */
export function wireValue(value: unknown): string {
  const v = writeValue(value);
  if (v === undefined || v === null) return '';
  if (Array.isArray(v)) return v.map(String).join(',');
  if (typeof v === 'boolean') return v ? '1' : '0';
  return typeof v === 'object' ? JSON.stringify(v) : String(v);
}

/** Whether a form value counts as filled in. */
export function isFilled(value: unknown): boolean {
  const v = writeValue(value);
  if (v === undefined || v === null || v === '') return false;
  if (Array.isArray(v)) return v.length > 0;
  return true;
}
