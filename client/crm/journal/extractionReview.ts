// The rows of the extracted-field review: each contact field an assistant
// found in a conversation, beside the contact's current value, offered only
// when the two differ.

export interface ReviewRow {
  key: string;
  crmKey: string;
  altCrmKey?: string;
  label: string;
  currentValue: string;
  extractedValue: string;
  selected: boolean;
  isNew: boolean;
}

interface FieldSpec {
  key: string;
  crmKey: string;
  altCrmKey?: string;
  label: string;
  from: string[];
  current: string[];
  compare?: 'email' | 'phone';
}

export const REVIEW_FIELDS: FieldSpec[] = [
  { key: 'first_name', crmKey: 'f', label: 'First Name', from: ['first_name', 'firstName', 'first', 'fn', 'f'], current: ['f', 'fn', 'first_name', 'firstName', 'first'] },
  { key: 'last_name', crmKey: 'l', label: 'Last Name', from: ['last_name', 'lastName', 'last', 'ln', 'l'], current: ['l', 'ln', 'last_name', 'lastName', 'last'] },
  {
    key: 'company',
    crmKey: 'o',
    altCrmKey: 'cp',
    label: 'Company',
    from: ['company', 'company_name', 'companyName', 'org', 'organization', 'cp', 'o'],
    current: ['o', 'cp', 'company', 'org'],
  },
  { key: 'email', crmKey: 'e', label: 'Email', from: ['email', 'email_address', 'emailAddress', 'e'], current: ['e', 'email', 'email_address'], compare: 'email' },
  {
    key: 'phone',
    crmKey: 'p',
    label: 'Phone Mobile',
    from: ['phone', 'phone_number', 'phoneNumber', 'mobile', 'cell', 'p', 'p2'],
    current: ['p', 'p2', 'phone', 'phone_number'],
    compare: 'phone',
  },
  { key: 'address', crmKey: 'a', label: 'Street Address', from: ['address', 'street', 'street_address', 'streetAddress', 'a'], current: ['a', 'address', 'street'] },
  { key: 'city', crmKey: 'c', label: 'City', from: ['city', 'c'], current: ['c', 'city'] },
  { key: 'state', crmKey: 's', label: 'State', from: ['state', 'province', 'region', 's'], current: ['s', 'state'] },
  { key: 'zip', crmKey: 'z', label: 'Zip Code', from: ['zip', 'zip_code', 'zipCode', 'postal_code', 'postalCode', 'z'], current: ['z', 'zip', 'postal_code'] },
  {
    key: 'deal_value',
    crmKey: 'lv',
    label: 'Estimated Deal Value',
    from: ['deal_value', 'dealValue', 'budget', 'pricing', 'cost', 'value', 'lead_value', 'lv'],
    current: ['lv', 'deal_value', 'budget'],
  },
  { key: 'suggested_stage', crmKey: 'stg', label: 'Pipeline Stage', from: ['suggested_stage', 'stage', 'pipeline_stage', 'stg'], current: ['stg', 'stage', 'ls'] },
];

type Rec = Record<string, unknown>;

const isRecord = (v: unknown): v is Rec => !!v && typeof v === 'object' && !Array.isArray(v);
export const isEmptyRecord = (v: unknown) => !isRecord(v) || Object.keys(v).length === 0;

const asText = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' || typeof v === 'boolean' ? String(v) : '');

function firstText(rec: Rec, keys: string[]): string {
  for (const k of keys) {
    const t = asText(rec[k]);
    if (t) return t;
  }
  return '';
}

/** The extraction to review: `discoveredData` unless empty, else `extractedData`. */
export function chooseExtraction(discovered: unknown, extracted: unknown): Rec {
  if (!isEmptyRecord(discovered)) return discovered as Rec;
  return isRecord(extracted) ? extracted : {};
}

/** The entity map inside an extraction answer. */
export function entitiesOf(extraction: Rec): Rec {
  for (const k of ['entities', 'fields', 'result', 'data']) if (isRecord(extraction[k])) return extraction[k] as Rec;
  return extraction;
}

/** The extraction's short lead brief, if any. */
export function briefOf(extraction: Rec): string {
  return asText(extraction.executive_brief) || asText(entitiesOf(extraction).executive_brief);
}

/** A whole `name` without a first name is split at white space: first word, then the rest. */
export function splitName(entities: Rec): Rec {
  const name = asText(entities.name);
  if (!name || asText(entities.first_name) || asText(entities.f)) return entities;
  const [first, ...rest] = name.split(/\s+/);
  const out: Rec = { ...entities, first_name: first };
  if (!asText(out.last_name) && rest.length) out.last_name = rest.join(' ');
  return out;
}

const phoneKey = (v: string) => v.replace(/[^\d+]/g, '');

function differs(spec: FieldSpec, current: string, found: string): boolean {
  if (spec.compare === 'phone') return phoneKey(current) !== phoneKey(found);
  return current.trim().toLowerCase() !== found.trim().toLowerCase();
}

const tagText = (v: unknown): string =>
  Array.isArray(v) ? v.map(asText).filter(Boolean).join(', ') : asText(v);

/** Builds the review rows for an extraction against the contact's current record. */
export function buildReviewRows(extraction: Rec, contact: Rec): ReviewRow[] {
  const entities = splitName(entitiesOf(extraction));
  const rows: ReviewRow[] = [];
  for (const spec of REVIEW_FIELDS) {
    const found = firstText(entities, spec.from) || firstText(extraction, spec.from);
    if (!found) continue;
    const current = firstText(contact, spec.current);
    if (!differs(spec, current, found)) continue;
    rows.push({ key: spec.key, crmKey: spec.crmKey, altCrmKey: spec.altCrmKey, label: spec.label, currentValue: current, extractedValue: found, selected: true, isNew: !current });
  }
  const tagList = [extraction.suggested_tags, entities.suggested_tags, entities.tags].find(Array.isArray);
  const tags = tagText(tagList);
  const currentTags = tagText(contact.t);
  if (tags && tags.toLowerCase() !== currentTags.toLowerCase()) {
    rows.push({ key: 'tags', crmKey: 't', label: 'Tags', currentValue: currentTags, extractedValue: tags, selected: true, isNew: !currentTags });
  }
  return rows;
}

/** The id of the contact to write: the given id, else the record's `_id`, `id` or `i` (an object id by its `$oid`). */
export function reviewContactId(contactId: unknown, ...records: Rec[]): string {
  const idText = (v: unknown): string => (isRecord(v) ? asText(v.$oid) : asText(v));
  const given = idText(contactId);
  if (given) return given;
  for (const r of records) for (const k of ['_id', 'id', 'i']) {
    const t = idText(r[k]);
    if (t) return t;
  }
  return '';
}

/** The values to apply: each selected, non-empty row under its contact key, row key and alternative key. */
export function appliedValues(rows: ReviewRow[]): Rec {
  const out: Rec = {};
  for (const r of rows) {
    const v = r.extractedValue.trim();
    if (!r.selected || !v) continue;
    out[r.crmKey] = v;
    out[r.key] = v;
    if (r.altCrmKey) out[r.altCrmKey] = v;
  }
  return out;
}
