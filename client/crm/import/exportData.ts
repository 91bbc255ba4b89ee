// The contact export: presets, column groups, the audience filter, cell
// values and the four file writers. Everything runs on the list already
// loaded; nothing is sent to the platform.

import type { ContactRecord, FieldDefinition } from '../contactsStore';
import { addedSeconds, tagIdsOf } from '../list/contactValues';

export type ExportFormat = 'csv' | 'tsv' | 'json' | 'vcf';
export type PresetId = 'crm_backup' | 'sms_outreach' | 'email_campaign' | 'directory' | 'custom';
export type Completeness = 'all' | 'has_phone' | 'has_email' | 'has_both';
export type DateRange = 'all' | '7' | '30' | '90' | 'year';

export interface ExportColumn {
  key: string;
  label: string;
}

export interface ColumnGroup {
  title: string;
  columns: ExportColumn[];
}

export interface AudienceFilter {
  excludeDnc: boolean;
  completeness: Completeness;
  tags: string[];
  tagMode: 'any' | 'all';
  range: DateRange;
  search: string;
}

export const emptyFilter = (): AudienceFilter => ({ excludeDnc: false, completeness: 'all', tags: [], tagMode: 'any', range: 'all', search: '' });

const BASE_GROUPS: readonly ColumnGroup[] = [
  {
    title: 'Identity & Name',
    columns: [
      { key: 'n', label: 'Full Name' },
      { key: 'f', label: 'First Name' },
      { key: 'l', label: 'Last Name' },
      { key: 'cp', label: 'Company / Organization' },
    ],
  },
  {
    title: 'Contact Information',
    columns: [
      { key: 'p', label: 'Phone (Mobile)' },
      { key: 'p2', label: 'Phone (Work / Other)' },
      { key: 'e', label: 'Email Address' },
    ],
  },
  {
    title: 'Address & Location',
    columns: [
      { key: 'a', label: 'Street Address' },
      { key: 'c', label: 'City' },
      { key: 's', label: 'State / Province' },
      { key: 'z', label: 'Postal / Zip Code' },
    ],
  },
  {
    title: 'Compliance & Dates',
    columns: [
      { key: 'dnc', label: 'Do Not Call (DNC Flag)' },
      { key: 'od', label: 'SMS Opt-in Date' },
      { key: 'ode', label: 'Email Opt-in Date' },
      { key: 'da', label: 'Date Added' },
    ],
  },
  {
    title: 'CRM & Segmentation',
    columns: [
      { key: 't', label: 'Tags' },
      { key: 'cm', label: 'Notes / Comments' },
      { key: 'stg', label: 'Lead Pipeline Stage' },
      { key: 'lv', label: 'Lead Value ($)' },
    ],
  },
];

/** The column groups, with a last group of the form's custom fields (not archived, not listed above, not `i` or `ds`). */
export function columnGroups(defs: readonly FieldDefinition[]): ColumnGroup[] {
  const known = new Set(BASE_GROUPS.flatMap((g) => g.columns.map((c) => c.key)).concat(['i', 'ds']));
  const custom: ExportColumn[] = [];
  for (const d of defs) {
    const key = typeof d.n === 'string' ? d.n : '';
    if (!key || d.del || known.has(key)) continue;
    known.add(key);
    custom.push({ key, label: typeof d.l === 'string' && d.l ? d.l : key });
  }
  const groups = BASE_GROUPS.map((g) => ({ title: g.title, columns: [...g.columns] }));
  if (custom.length) groups.push({ title: 'Custom CRM Fields', columns: custom });
  return groups;
}

export interface Preset {
  id: PresetId;
  title: string;
  description: string;
  /** null: every column. */
  columns: string[] | null;
  filter: Partial<AudienceFilter>;
}

export const PRESETS: readonly Preset[] = [
  { id: 'crm_backup', title: 'Full CRM Backup', description: 'All contacts, all columns, notes, tags & custom fields.', columns: null, filter: {} },
  {
    id: 'sms_outreach',
    title: 'SMS Outreach',
    description: 'Valid mobile phone, strict DNC compliance filter applied.',
    columns: ['n', 'f', 'l', 'p', 't', 'dnc', 'od'],
    filter: { excludeDnc: true, completeness: 'has_phone' },
  },
  {
    id: 'email_campaign',
    title: 'Email Campaign',
    description: 'Valid emails only with opt-in status and tags.',
    columns: ['n', 'f', 'l', 'e', 'cp', 't', 'ode'],
    filter: { completeness: 'has_email' },
  },
  { id: 'directory', title: 'Clean Directory', description: 'Names, phone, email, company, and physical address.', columns: ['n', 'f', 'l', 'p', 'p2', 'e', 'cp', 'a', 'c', 's', 'z'], filter: {} },
  { id: 'custom', title: 'Custom Export', description: 'Configure custom field selection and audience filters.', columns: null, filter: {} },
];

export const DEFAULT_COLUMNS = ['n', 'p', 'e', 'cp', 't', 'da'];

export const FORMATS: ReadonlyArray<{ id: ExportFormat; label: string; caption: string; ext: string; mime: string }> = [
  { id: 'csv', label: 'CSV', caption: 'Excel & Sheets', ext: 'csv', mime: 'text/csv;charset=utf-8' },
  { id: 'tsv', label: 'Excel/TSV', caption: 'Tab-delimited', ext: 'tsv', mime: 'text/tab-separated-values;charset=utf-8' },
  { id: 'json', label: 'JSON', caption: 'Developer data', ext: 'json', mime: 'application/json;charset=utf-8' },
  { id: 'vcf', label: 'vCard', caption: 'Apple & Android', ext: 'vcf', mime: 'text/vcard;charset=utf-8' },
];

// ---- audience ----------------------------------------------------------------

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' || typeof v === 'boolean' ? String(v) : '');

/** Do not contact as the export reads it: `dnc` 1, "1" or true. */
const dncFlag = (c: ContactRecord) => c.dnc === 1 || c.dnc === '1' || c.dnc === true;

const phoneOf = (c: ContactRecord) => text(c.p) || text(c.phone);
const emailOf = (c: ContactRecord) => text(c.e) || text(c.email);
const companyOf = (c: ContactRecord) => text(c.cp) || text(c.company);

/** The earliest date-added (Unix seconds) a range keeps, or null for all time. */
export function rangeStart(range: DateRange, now: Date): number | null {
  if (range === 'all') return null;
  if (range === 'year') return new Date(now.getFullYear(), 0, 1).getTime() / 1000;
  return now.getTime() / 1000 - Number(range) * 86400;
}

/** The loaded contacts the audience filter keeps, in list order. */
export function filterAudience(contacts: readonly ContactRecord[], f: AudienceFilter, now = new Date()): ContactRecord[] {
  const since = rangeStart(f.range, now);
  const needle = f.search.trim().toLowerCase();
  const wanted = f.tags.map(String);
  return contacts.filter((c) => {
    if (!c || typeof c !== 'object') return false;
    if (f.excludeDnc && dncFlag(c)) return false;
    const hasPhone = !!phoneOf(c);
    const hasEmail = !!emailOf(c);
    if (f.completeness === 'has_phone' && !hasPhone) return false;
    if (f.completeness === 'has_email' && !hasEmail) return false;
    if (f.completeness === 'has_both' && !(hasPhone && hasEmail)) return false;
    if (wanted.length) {
      const own = tagIdsOf(c);
      const ok = f.tagMode === 'all' ? wanted.every((t) => own.includes(t)) : wanted.some((t) => own.includes(t));
      if (!ok) return false;
    }
    if (since !== null) {
      const added = addedSeconds(c);
      // "This Year" lets contacts without a date through; the day ranges do not.
      if (added === null ? f.range !== 'year' : added < since) return false;
    }
    if (needle) {
      const hay = [fullName(c), phoneOf(c), emailOf(c), companyOf(c)].join(' ').toLowerCase();
      if (!hay.includes(needle)) return false;
    }
    return true;
  });
}

// ---- cells ---------------------------------------------------------------------

export type TagList = readonly unknown[];

const pad = (x: number) => String(x).padStart(2, '0');

/** Unix seconds (or milliseconds from 10 000 000 000 on) as the local "YYYY-MM-DD"; "" when not a date. */
export function dayOf(v: unknown): string {
  const n = typeof v === 'number' ? v : typeof v === 'string' && /^\d+(\.\d+)?$/.test(v.trim()) ? Number(v) : NaN;
  if (!Number.isFinite(n) || n <= 0) return '';
  const d = new Date(n < 10_000_000_000 ? n * 1000 : n);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

export const today = (now = new Date()) => `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;

function fullName(c: ContactRecord): string {
  return text(c.n) || [text(c.f), text(c.l)].filter(Boolean).join(' ');
}

/** Tag names by id from the tag list (ids without an entry stay as they are). */
export function tagNameIndex(tags: TagList): Map<string, string> {
  const m = new Map<string, string>();
  for (const t of tags) {
    if (!t || typeof t !== 'object') continue;
    const o = t as Record<string, unknown>;
    const name = text(o.n);
    if (!name) continue;
    for (const id of [o.i, o.id]) if (text(id)) m.set(text(id), name);
  }
  return m;
}

/** Any other value as text: an object gives its `label`, else `value`, else its JSON. */
function plain(v: unknown): string {
  if (v === undefined || v === null) return '';
  if (typeof v === 'object') {
    const o = v as Record<string, unknown>;
    if (!Array.isArray(v) && o.label !== undefined && o.label !== null) return String(o.label);
    if (!Array.isArray(v) && o.value !== undefined && o.value !== null) return String(o.value);
    return JSON.stringify(v);
  }
  return String(v);
}

/** One cell of the export. */
export function cellValue(c: ContactRecord, key: string, tagNames: Map<string, string>): string {
  switch (key) {
    case 't':
      return tagIdsOf(c)
        .map((id) => tagNames.get(id) ?? id)
        .join(', ');
    case 'dnc':
      return dncFlag(c) ? 'Yes (Blocked)' : 'No';
    case 'n':
      return fullName(c);
    case 'f': {
      const f = text(c.f);
      return f || text(c.n).split(/\s+/)[0] || '';
    }
    case 'l': {
      const l = text(c.l);
      if (l) return l;
      const parts = text(c.n).split(/\s+/);
      return parts.slice(1).join(' ');
    }
    case 'da': {
      const s = addedSeconds(c);
      return s === null ? '' : dayOf(s);
    }
    case 'od':
    case 'ode': {
      const v = c[key];
      return typeof v === 'number' || (typeof v === 'string' && /^\d+$/.test(v.trim())) ? dayOf(v) : plain(v);
    }
    case 'cp':
      return companyOf(c);
    case 'cm':
      return text(c.cm) || text(c.nt) || text(c.note);
    case 'stg':
      return text(c.stg) || text(c.stageId) || text(c.ls);
    default:
      return plain(c[key]);
  }
}

// ---- writers ---------------------------------------------------------------------

const BOM = '\uFEFF';
const CRLF = '\r\n';

/**
 * A text cell a spreadsheet would run as a formula gets a leading apostrophe:
 * "=" or "@" first, or "+" / "-" not followed by a phone-like number.
 */
export function defuseFormula(v: string): string {
  const first = v.charAt(0);
  if (first === '=' || first === '@') return "'" + v;
  if ((first === '+' || first === '-') && !/^[+-][\d\s().-]*\d[\d\s().-]*$/.test(v)) return "'" + v;
  return v;
}

const csvCell = (v: string) => {
  const safe = defuseFormula(v);
  return '"' + (safe.includes('"') ? safe.replace(/"/g, '""') : safe) + '"';
};
const tsvCell = (v: string) => defuseFormula(/[\t\r\n]/.test(v) ? v.replace(/[\t\r\n]/g, ' ') : v);

const VCARD_SPECIAL = /[\r\n\\,;]/;

/** vCard 3.0 value: backslash, comma and semicolon escaped, line breaks as spaces. */
export const vcardEscape = (v: string) =>
  VCARD_SPECIAL.test(v) ? v.replace(/\r\n|\r|\n/g, ' ').replace(/[\\,;]/g, (m) => '\\' + m) : v;

/**
 * Collects the file's rows and hands them on joined a few hundred at a time:
 * a Blob made of one part per row spends most of its time on the parts, and
 * one string for the whole file is what the parts are there to avoid.
 */
class PartWriter {
  readonly parts: string[] = [];
  private rows: string[] = [];

  push(row: string): void {
    this.rows.push(row);
    if (this.rows.length === 500) this.flush();
  }

  flush(): string[] {
    if (this.rows.length) this.parts.push(this.rows.join(''));
    this.rows = [];
    return this.parts;
  }
}

export interface ExportJob {
  contacts: readonly ContactRecord[];
  columns: readonly ExportColumn[];
  tags: TagList;
}

/** The file's text pieces (joined by the Blob, never into one string). */
export function writeParts(format: ExportFormat, job: ExportJob): string[] {
  const names = tagNameIndex(job.tags);
  const keys = job.columns.map((c) => c.key);
  const labels = job.columns.map((c) => c.label);
  const out = new PartWriter();
  if (format === 'csv' || format === 'tsv') {
    const cell = format === 'csv' ? csvCell : tsvCell;
    const sep = format === 'csv' ? ',' : '\t';
    out.push(BOM + labels.map(cell).join(sep));
    for (const c of job.contacts) {
      let row = CRLF;
      for (let i = 0; i < keys.length; i++) row += (i ? sep : '') + cell(cellValue(c, keys[i], names));
      out.push(row);
    }
    return out.flush();
  }
  if (format === 'json') {
    out.push('[');
    job.contacts.forEach((c, n) => {
      const o: Record<string, string> = {};
      keys.forEach((k, i) => (o[labels[i]] = cellValue(c, k, names)));
      const body = JSON.stringify(o, null, 2).replace(/\n/g, '\n  ');
      out.push((n ? ',\n  ' : '\n  ') + body);
    });
    out.push(job.contacts.length ? '\n]' : ']');
    return out.flush();
  }
  job.contacts.forEach((c, n) => out.push((n ? CRLF : '') + vcard(c, names)));
  return out.flush();
}

/** A plain cell (the default case of `cellValue`) escaped for a card; text takes the short way. */
const cardPlain = (v: unknown): string => vcardEscape(typeof v === 'string' ? v : plain(v));

/**
 * One contact as a vCard 3.0 card. The same cells as `cellValue` gives, read
 * straight from the record: a whole book goes through here, and one switch and
 * closure per field was most of its cost.
 */
export function vcard(c: ContactRecord, names: Map<string, string>): string {
  const n = text(c.n);
  let f = text(c.f);
  let l = text(c.l);
  const full = n || (f && l ? f + ' ' + l : f || l);
  if ((!f || !l) && n) {
    const words = n.split(/\s+/);
    if (!f) f = words[0];
    if (!l) l = words.slice(1).join(' ');
  }
  let card = 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:' + (vcardEscape(full) || 'Contact') + '\r\nN:' + vcardEscape(l) + ';' + vcardEscape(f) + ';;;';
  const org = vcardEscape(companyOf(c));
  if (org) card += '\r\nORG:' + org;
  const cell = cardPlain(c.p);
  if (cell) card += '\r\nTEL;TYPE=CELL:' + cell;
  const work = cardPlain(c.p2);
  if (work) card += '\r\nTEL;TYPE=WORK:' + work;
  const email = cardPlain(c.e) || vcardEscape(text(c.email));
  if (email) card += '\r\nEMAIL;TYPE=INTERNET:' + email;
  const a = cardPlain(c.a);
  const city = cardPlain(c.c);
  const s = cardPlain(c.s);
  const z = cardPlain(c.z);
  if (a || city || s || z) card += '\r\nADR;TYPE=HOME:;;' + a + ';' + city + ';' + s + ';' + z + ';';
  // Tag names are separated by commas: each is escaped on its own.
  const ids = tagIdsOf(c);
  if (ids.length) {
    card += '\r\nCATEGORIES:';
    for (let i = 0; i < ids.length; i++) card += (i ? ',' : '') + vcardEscape(names.get(ids[i]) ?? ids[i]);
  }
  const note = vcardEscape(text(c.cm) || text(c.nt) || text(c.note));
  if (note) card += '\r\nNOTE:' + note;
  return card + '\r\nEND:VCARD';
}

/** "quillmere_contacts_" + preset (with "-") + "_" + today, unless a name was typed; plus the extension. */
export function exportFileName(preset: PresetId, format: ExportFormat, typed: string, now = new Date()): string {
  const ext = FORMATS.find((f) => f.id === format)?.ext ?? format;
  const base = typed.trim() || `quillmere_contacts_${preset.replace(/_/g, '-')}_${today(now)}`;
  return base.toLowerCase().endsWith('.' + ext) ? base : `${base}.${ext}`;
}

/** rows × columns × 18 + 500 bytes, in KB below 1 MiB, else MB with one decimal. */
export function sizeEstimate(rows: number, columns: number): string {
  const bytes = rows * columns * 18 + 500;
  if (bytes < 1_048_576) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export const NO_PERMISSION = 'You do not have permission to export CRM contacts.';
export const NO_MATCH = 'No contacts match the selected filters to export.';
export const NO_COLUMNS = 'Please select at least one column to export.';
export const EXPORT_FAILED = 'Failed to generate export file. Please try again.';

/** Why an export may not run ("" when it may). */
export function exportRefusal(canExport: boolean, rows: number, columns: number): string {
  if (!canExport) return NO_PERMISSION;
  if (rows === 0) return NO_MATCH;
  if (columns === 0) return NO_COLUMNS;
  return '';
}
