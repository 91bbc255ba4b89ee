// Which contact field each column of an imported file fills: the target
// fields, matching by header, duplicate marks and the identifier state.

import type { FieldDefinition } from '../contactsStore';
import type { ImportColumn } from './csvPreview';

export const IGNORE = 'ignore';
export const FULL_NAME = 'Full Name';

export interface TargetField {
  key: string;
  label: string;
}

export const BASE_TARGETS: readonly TargetField[] = [
  { key: IGNORE, label: '-- Ignore Column --' },
  { key: 'f', label: 'First Name' },
  { key: 'l', label: 'Last Name' },
  { key: FULL_NAME, label: 'Full Name (auto-split)' },
  { key: 'p', label: 'Phone Mobile' },
  { key: 'p2', label: 'Phone Work / Other' },
  { key: 'e', label: 'Email' },
  { key: 'a', label: 'Address' },
  { key: 'c', label: 'City' },
  { key: 's', label: 'State / Province' },
  { key: 'z', label: 'Zip / Postal Code' },
  { key: 'cm', label: 'Comment / Notes' },
  { key: 't', label: 'Tags (Comma Separated in File)' },
];

const EXCLUDED_CUSTOM = ['i', 'dnc', 'ds'];
/** Archived fields carry `del`. */
const isArchived = (d: FieldDefinition) => !!d.del;

/** The base fields, then every custom field of the form that is not archived, internal or listed already. */
export function targetFields(defs: readonly FieldDefinition[]): TargetField[] {
  const out = [...BASE_TARGETS];
  for (const d of defs) {
    const key = typeof d.n === 'string' ? d.n : '';
    if (!key || isArchived(d) || EXCLUDED_CUSTOM.includes(key) || out.some((t) => t.key === key)) continue;
    out.push({ key, label: typeof d.l === 'string' && d.l ? d.l : key });
  }
  return out;
}

const RULES: ReadonlyArray<{ field: string; names: readonly string[]; prefix?: string }> = [
  { field: 'p', names: ['cell', 'mobile', 'phone', 'phonenumber', 'cellphone', 'mobilephone', 'tel'], prefix: 'phone' },
  { field: 'p2', names: ['workphone', 'officephone', 'altphone', 'phone2', 'secondaryphone', 'worktel'] },
  { field: 'e', names: ['email', 'emailaddress', 'e-mail', 'mail'] },
  { field: 'f', names: ['firstname', 'first', 'fname', 'givenname'] },
  { field: 'l', names: ['lastname', 'last', 'lname', 'surname', 'familyname'] },
  { field: FULL_NAME, names: ['fullname', 'name', 'contactname', 'clientname'] },
  { field: 'a', names: ['address', 'street', 'streetaddress', 'addr'] },
  { field: 'c', names: ['city', 'town', 'municipality'] },
  { field: 's', names: ['state', 'st', 'province', 'region'] },
  { field: 'z', names: ['zip', 'zipcode', 'postal', 'postalcode', 'postcode'] },
  { field: 'cm', names: ['comment', 'comments', 'note', 'notes', 'memo', 'description', 'remarks'] },
  { field: 't', names: ['tag', 'tags', 'labels', 'label', 'categories', 'category'] },
];

/** The field a header names by the table of rules (first rule that fits), or "ignore". */
export function fieldForHeader(header: string): string {
  const h = header.toLowerCase().replace(/[^a-z0-9]/g, '');
  if (!h) return IGNORE;
  for (const r of RULES) if (r.names.includes(h) || (r.prefix && h.startsWith(r.prefix))) return r.field;
  return IGNORE;
}

export type Mapping = Record<string, string>;

/** Each column's field by its header; a field already given to an earlier column leaves later ones on "ignore". */
export function autoMatch(columns: readonly ImportColumn[]): Mapping {
  const taken = new Set<string>();
  const out: Mapping = {};
  for (const col of columns) {
    const f = fieldForHeader(col.header);
    if (f !== IGNORE && !taken.has(f)) {
      taken.add(f);
      out[String(col.index)] = f;
    } else out[String(col.index)] = IGNORE;
  }
  return out;
}

export const ignoreAll = (columns: readonly ImportColumn[]): Mapping => Object.fromEntries(columns.map((c) => [String(c.index), IGNORE]));

/** Fields mapped to more than one column. */
export function duplicateFields(mapping: Mapping): Set<string> {
  const seen = new Set<string>();
  const dup = new Set<string>();
  for (const f of Object.values(mapping)) {
    if (f === IGNORE) continue;
    if (seen.has(f)) dup.add(f);
    seen.add(f);
  }
  return dup;
}

export interface IdentifierState {
  phone: boolean;
  email: boolean;
  label: string;
}

export function identifierState(mapping: Mapping): IdentifierState {
  const fields = Object.values(mapping);
  const phone = fields.includes('p') || fields.includes('p2');
  const email = fields.includes('e');
  const label = phone && email ? 'Phone & Email mapped' : phone ? 'Phone mapped' : email ? 'Email mapped' : 'Neither Phone nor Email mapped';
  return { phone, email, label };
}

/** The upload's `useFields`: target field → column index as text, for every mapped column (the first column of a duplicate mapping wins). */
export function useFieldsOf(mapping: Mapping): Record<string, string> {
  const out: Record<string, string> = {};
  const entries = Object.entries(mapping).sort((a, b) => Number(a[0]) - Number(b[0]));
  for (const [index, field] of entries) if (field !== IGNORE && !(field in out)) out[field] = index;
  return out;
}
