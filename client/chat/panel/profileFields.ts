// The contact fields the side panel's profile tab shows, by the field's type,
// and the value a change writes.

import type { FieldDef } from './binding';

export type FieldKind = 'select' | 'checkbox' | 'toggle' | 'radio' | 'textarea' | 'tags' | 'date' | 'address' | 'text';

export interface ProfileField {
  key: string;
  label: string;
  kind: FieldKind;
  options: Array<{ label: string; value: unknown }>;
  maxlength: number;
  readonly: boolean;
}

/** Keys the profile never shows on their own: comments, and the address parts beside "c". */
const HIDDEN = new Set(['cm', 'nt', 's', 'z']);

function kindOf(def: FieldDef, key: string): FieldKind | null {
  if (key === 'c') return 'address';
  if (key === 'od' || key === 'ode') return 'date';
  switch (def.t) {
    case 's':
      return 'select';
    case 'c':
      return 'checkbox';
    case 'to':
      return 'toggle';
    case 'r':
      return 'radio';
    case 'tb':
      return 'textarea';
    case 'ac':
      return 'tags';
    case 'l':
      return null;
    default:
      return 'text';
  }
}

/** The `mini` keys in order, each with its definition, as fields to draw. */
export function profileFields(fields: readonly FieldDef[], mini: readonly string[]): ProfileField[] {
  const byKey = new Map(fields.map((d) => [String(d.n), d]));
  const out: ProfileField[] = [];
  for (const key of mini) {
    if (HIDDEN.has(key)) continue;
    const def = byKey.get(key) ?? ({ n: key, l: key, t: 't' } as FieldDef);
    const kind = kindOf(def, key);
    if (!kind) continue;
    const max = Number(def.maxlength);
    out.push({
      key,
      label: String(def.l ?? key),
      kind,
      options: Array.isArray(def.o) ? (def.o as Array<Record<string, unknown>>).map((o) => ({ label: String(o?.n ?? ''), value: o?.v })) : [],
      maxlength: Number.isFinite(max) && max > 0 ? max : kind === 'textarea' ? 1000 : 100,
      readonly: def.ro === true || def.ro === 1 || def.ro === '1',
    });
  }
  return out;
}

/** The text a change writes: booleans of checkboxes and toggles as 1/0, lists joined, others as text. */
export function wireValue(kind: FieldKind, value: unknown): string {
  if (kind === 'checkbox' || kind === 'toggle') return value === true || value === 1 || value === '1' ? '1' : '0';
  if (Array.isArray(value)) return value.map(String).join('||');
  return value === null || value === undefined ? '' : String(value);
}

/** A date field's stored seconds (or text) as YYYY-MM-DD for the picker. */
export function dateText(value: unknown): string {
  const n = Number(value);
  if (Number.isFinite(n) && n > 0) {
    const d = new Date((n > 1e11 ? n : n * 1000));
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  }
  return typeof value === 'string' ? value.slice(0, 10) : '';
}

/** A picked YYYY-MM-DD as the seconds of that local day's start; null when not a date. */
export function dateSeconds(value: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value.trim());
  if (!m) return null;
  return Math.floor(new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime() / 1000);
}
