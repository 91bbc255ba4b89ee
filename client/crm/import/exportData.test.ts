import { describe, expect, it } from 'vitest';
import {
  cellValue,
  columnGroups,
  dayOf,
  defuseFormula,
  emptyFilter,
  exportFileName,
  exportRefusal,
  filterAudience,
  sizeEstimate,
  tagNameIndex,
  vcard,
  writeParts,
  type AudienceFilter,
} from './exportData';
import type { ContactRecord } from '../contactsStore';

const TAGS = [
  { i: 'tg1', id: 'r1', n: 'VIP' },
  { i: 'tg2', id: 'r2', n: 'Lead' },
  { i: 'tg3', id: 'r3', n: 'Smith; Jones, Ltd' },
];
const names = tagNameIndex(TAGS);
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

describe('audience filter', () => {
  const now = new Date(2026, 5, 15, 12, 0); // 15 June 2026
  const day = 86400;
  const nowS = now.getTime() / 1000;
  const book: ContactRecord[] = [
    { id: 'a', n: 'Ann Lee', p: ' 415 ', t: ['tg1'], da: nowS - 2 * day },
    { id: 'b', n: 'Bo Kim', e: 'bo@x.test', t: 'tg1||tg2', da: (nowS - 20 * day) * 1000, dnc: '1' },
    { id: 'c', f: 'Cy', l: 'Ng', phone: '555', email: 'cy@x.test', t: { a: 'tg2' }, da: nowS - 100 * day },
    { id: 'd', n: 'Di Ode', cp: 'Acme', t: 'tg2', dnc: true },
    { id: 'e', n: 'Ed', e: '  ', p: '', t: [{ i: 'tg1' }, { id: 'tg2' }], da: local(2026, 1, 2) / 1000, dnc: 0 },
  ];
  const ids = (f: Partial<AudienceFilter>) => filterAudience(book, { ...emptyFilter(), ...f }, now).map((c) => c.id);

  it.each([
    ['nothing', {}, ['a', 'b', 'c', 'd', 'e']],
    ['exclude DNC (1, "1", true)', { excludeDnc: true }, ['a', 'c', 'e']],
    ['has phone (p or phone, trimmed)', { completeness: 'has_phone' }, ['a', 'c']],
    ['has e-mail', { completeness: 'has_email' }, ['b', 'c']],
    ['has both', { completeness: 'has_both' }, ['c']],
    ['any of two tags', { tags: ['tg1', 'tg2'], tagMode: 'any' }, ['a', 'b', 'c', 'd', 'e']],
    ['all of two tags, in every stored form', { tags: ['tg1', 'tg2'], tagMode: 'all' }, ['b', 'e']],
    ['7 days', { range: '7' }, ['a']],
    ['30 days (ms dates too)', { range: '30' }, ['a', 'b']],
    ['90 days', { range: '90' }, ['a', 'b']],
    ['this year: undated contacts pass', { range: 'year' }, ['a', 'b', 'c', 'd', 'e']],
    ['search: first + last, company', { search: 'cy ng' }, ['c']],
    ['search: company', { search: 'ACME' }, ['d']],
  ] as Array<[string, Partial<AudienceFilter>, string[]]>)('%s', (_name, f, want) => {
    expect(ids(f)).toEqual(want);
  });
});

describe('cells', () => {
  it.each([
    ['tag names from every form', { t: 'tg1||tg3||zz' }, 't', 'VIP, Smith; Jones, Ltd, zz'],
    ['tag objects', { t: [{ i: 'tg2' }] }, 't', 'Lead'],
    ['DNC yes', { dnc: '1' }, 'dnc', 'Yes (Blocked)'],
    ['DNC no', { dnc: 0, ds: 99 }, 'dnc', 'No'],
    ['name from first + last', { f: 'Ann', l: 'Lee' }, 'n', 'Ann Lee'],
    ['first from the name', { n: 'Ann Marie Lee' }, 'f', 'Ann'],
    ['last from the name', { n: 'Ann Marie Lee' }, 'l', 'Marie Lee'],
    ['comment, else nt', { nt: 'call back' }, 'cm', 'call back'],
    ['stage, else stageId, else ls', { ls: 'Won' }, 'stg', 'Won'],
    ['company field', { company: 'Acme' }, 'cp', 'Acme'],
    ['object with label', { cf: { label: 'Large', value: 3 } }, 'cf', 'Large'],
    ['object with value', { cf: { value: 3 } }, 'cf', '3'],
    ['other object', { cf: { x: 1 } }, 'cf', '{"x":1}'],
    ['a list', { cf: ['a', 'b'] }, 'cf', '["a","b"]'],
    ['missing', {}, 'a', ''],
    ['opt-in text', { od: '2025/01/02' }, 'od', '2025/01/02'],
  ] as Array<[string, ContactRecord, string, string]>)('%s', (_name, c, key, want) => {
    expect(cellValue(c, key, names)).toBe(want);
  });

  it('dates added in seconds and in milliseconds near midnight print the same local day', () => {
    const justAfter = local(2025, 3, 9, 0, 1);
    const justBefore = local(2025, 3, 8, 23, 59);
    expect(cellValue({ da: justAfter }, 'da', names)).toBe('2025-03-09');
    expect(cellValue({ da: justAfter / 1000 }, 'da', names)).toBe('2025-03-09');
    expect(cellValue({ cd: String(justBefore / 1000) }, 'da', names)).toBe('2025-03-08');
    expect(cellValue({ created_at: justBefore }, 'da', names)).toBe('2025-03-08');
    expect(cellValue({ od: justBefore / 1000 }, 'od', names)).toBe('2025-03-08');
    expect(dayOf('not a date')).toBe('');
  });
});

describe('writers', () => {
  const columns = [
    { key: 'n', label: 'Full Name' },
    { key: 'p', label: 'Phone (Mobile)' },
    { key: 'cm', label: 'Notes / Comments' },
  ];
  const contacts: ContactRecord[] = [
    { n: 'Ann "Ace" Lee', p: '+1 415-555-0101', cm: 'line1\nline2' },
    { n: '=HYPERLINK("x")', p: '-2+3', cm: '@SUM(A1)' },
  ];
  const text = (parts: string[]) => parts.join('');

  it('CSV: BOM, every cell quoted with doubled quotes, CR LF, formulas defused', () => {
    expect(text(writeParts('csv', { contacts, columns, tags: TAGS }))).toBe(
      '\uFEFF"Full Name","Phone (Mobile)","Notes / Comments"\r\n' +
        '"Ann ""Ace"" Lee","+1 415-555-0101","line1\nline2"\r\n' +
        '"\'=HYPERLINK(""x"")","\'-2+3","\'@SUM(A1)"',
    );
  });

  it('TSV: tabs and line breaks in values become spaces', () => {
    const out = text(writeParts('tsv', { contacts: [{ n: 'A\tB', p: '4155550101', cm: 'x\r\ny' }], columns, tags: [] }));
    expect(out).toBe('\uFEFFFull Name\tPhone (Mobile)\tNotes / Comments\r\nA B\t4155550101\tx  y');
  });

  it('JSON: objects keyed by label, indented by 2', () => {
    const out = text(writeParts('json', { contacts, columns, tags: [] }));
    expect(JSON.parse(out)).toEqual([
      { 'Full Name': 'Ann "Ace" Lee', 'Phone (Mobile)': '+1 415-555-0101', 'Notes / Comments': 'line1\nline2' },
      { 'Full Name': '=HYPERLINK("x")', 'Phone (Mobile)': '-2+3', 'Notes / Comments': '@SUM(A1)' },
    ]);
    expect(out).toBe(JSON.stringify(JSON.parse(out), null, 2));
    expect(text(writeParts('json', { contacts: [], columns, tags: [] }))).toBe('[]');
  });

  it.each([
    ['=1+1', "'=1+1"],
    ['@cmd', "'@cmd"],
    ['+1 415-555-0101', '+1 415-555-0101'],
    ['-5', '-5'],
    ['+(415) 555 0101', '+(415) 555 0101'],
    ['+SUM(1)', "'+SUM(1)"],
    ['-cmd', "'-cmd"],
    ['plain', 'plain'],
    ['', ''],
  ])('formula rule: %s', (v, want) => {
    expect(defuseFormula(v)).toBe(want);
  });

  it('vCard: escaping, no ADR without an address, CATEGORIES, NOTE on one line', () => {
    const card = vcard({ n: 'Smith; Jones', f: 'Jo', l: 'Smith; Jones', cp: 'Acme, Inc.', p: '+1 415', e: 'jo@x.test', t: ['tg3', 'tg1'], nt: 'a\\b\nc' }, names);
    expect(card.split('\r\n')).toEqual([
      'BEGIN:VCARD',
      'VERSION:3.0',
      'FN:Smith\\; Jones',
      'N:Smith\\; Jones;Jo;;;',
      'ORG:Acme\\, Inc.',
      'TEL;TYPE=CELL:+1 415',
      'EMAIL;TYPE=INTERNET:jo@x.test',
      'CATEGORIES:Smith\\; Jones\\, Ltd,VIP',
      'NOTE:a\\\\b c',
      'END:VCARD',
    ]);
    const withAddress = vcard({ a: '1 Main St', c: 'Lyon', p2: '555 1234567' }, names).split('\r\n');
    expect(withAddress).toContain('ADR;TYPE=HOME:;;1 Main St;Lyon;;;');
    expect(withAddress).toContain('TEL;TYPE=WORK:555 1234567');
    expect(withAddress).toContain('FN:Contact');
  });

  // The card reads its fields straight from the record: the same fallbacks as the export's cells.
  it.each([
    [{ n: '  Ann  Marie Lee ' }, ['FN:Ann  Marie Lee', 'N:Marie Lee;Ann;;;']],
    [{ n: 'Ann Lee', f: 'Annie' }, ['FN:Ann Lee', 'N:Lee;Annie;;;']],
    [{ f: 'Jo', l: 'Ng', company: 'Ng, Co' }, ['FN:Jo Ng', 'N:Ng;Jo;;;', 'ORG:Ng\\, Co']],
    [{ l: 'Ng', p: 4155550101, email: ' b@x.test ' }, ['FN:Ng', 'N:Ng;;;;', 'TEL;TYPE=CELL:4155550101', 'EMAIL;TYPE=INTERNET:b@x.test']],
    [{ p: { label: 'Desk; 2' }, p2: { value: 7 }, note: 'n', z: 69001 }, ['FN:Contact', 'N:;;;;', 'TEL;TYPE=CELL:Desk\\; 2', 'TEL;TYPE=WORK:7', 'ADR;TYPE=HOME:;;;;;69001;', 'NOTE:n']],
    [{ n: 'X', t: 'tg2||gone', cm: ' ', nt: 'kept' }, ['FN:X', 'N:;X;;;', 'CATEGORIES:Lead,gone', 'NOTE:kept']],
  ] as Array<[ContactRecord, string[]]>)('vCard fields of %j', (c, want) => {
    const lines = vcard(c, names).split('\r\n');
    expect(lines.slice(2, -1)).toEqual(want);
  });

  it('cards are joined by CR LF', () => {
    const out = text(writeParts('vcf', { contacts: [{ n: 'A' }, { n: 'B' }], columns, tags: [] }));
    expect(out.match(/END:VCARD\r\nBEGIN:VCARD/g)).toHaveLength(1);
  });
});

describe('file, size and refusals', () => {
  const now = new Date(2026, 0, 5);
  it.each([
    ['sms_outreach', 'csv', '', 'quillmere_contacts_sms-outreach_2026-01-05.csv'],
    ['crm_backup', 'vcf', '', 'quillmere_contacts_crm-backup_2026-01-05.vcf'],
    ['custom', 'tsv', ' my list ', 'my list.tsv'],
    ['custom', 'json', 'book.json', 'book.json'],
  ] as const)('%s as %s named %j', (preset, format, typed, want) => {
    expect(exportFileName(preset, format, typed, now)).toBe(want);
  });

  it.each([
    [0, 5, '1 KB'],
    [100, 10, '18 KB'],
    [50000, 20, '17.2 MB'],
  ])('%i rows × %i columns ≈ %s', (rows, cols, want) => {
    expect(sizeEstimate(rows, cols)).toBe(want);
  });

  it.each([
    [false, 10, 3, 'You do not have permission to export CRM contacts.'],
    [true, 0, 3, 'No contacts match the selected filters to export.'],
    [true, 10, 0, 'Please select at least one column to export.'],
    [true, 10, 3, ''],
  ])('refusal (may export %s, %i rows, %i columns)', (can, rows, cols, want) => {
    expect(exportRefusal(can, rows, cols)).toBe(want);
  });

  it('custom fields form their own group, without archived or known keys', () => {
    const groups = columnGroups([{ n: 'cf_size', l: 'Size' }, { n: 'p', l: 'Phone' }, { n: 'cf_old', del: true }, { n: 'i' }]);
    expect(groups.at(-1)).toEqual({ title: 'Custom CRM Fields', columns: [{ key: 'cf_size', label: 'Size' }] });
    expect(columnGroups([]).map((g) => g.title)).not.toContain('Custom CRM Fields');
  });
});
