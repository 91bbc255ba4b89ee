// Reading a chosen file or pasted rows far enough to map its columns: the
// size limit, a 2 MiB sample, the delimiter, the first rows, the columns with
// sample values, the default tag and the record estimate. The platform reads
// the whole file itself; the page never holds more than the sample.

export const MAX_IMPORT_BYTES = 104_857_600;
export const SAMPLE_BYTES = 2_097_152;
export const PREVIEW_ROWS = 40;
export const PASTED_FILE_NAME = 'pasted-contacts.csv';

export const TOO_LARGE = 'Sorry, the maximum supported file size is 100MB.';
export const READ_FAILED = 'Failed to read the selected file.';

export type Delimiter = ',' | ';' | '\t';

export interface ImportColumn {
  index: number;
  header: string;
  samples: string[];
}

export interface Preview {
  delimiter: Delimiter;
  format: 'csv' | 'tsv';
  rows: string[][];
  columns: ImportColumn[];
}

/** The text of the file's first 2 MiB; a character cut at the end decodes to a replacement mark instead of failing. */
export async function readSample(file: Blob): Promise<string> {
  const buf = await file.slice(0, SAMPLE_BYTES).arrayBuffer();
  return new TextDecoder('utf-8', { fatal: false }).decode(buf);
}

export const stripBom = (text: string) => (text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);

/** Tab or semicolon when it outnumbers both others in the first 1000 characters, else comma. */
export function chooseDelimiter(text: string): Delimiter {
  const head = text.slice(0, 1000);
  let tabs = 0;
  let commas = 0;
  let semis = 0;
  for (const ch of head) {
    if (ch === '\t') tabs++;
    else if (ch === ',') commas++;
    else if (ch === ';') semis++;
  }
  if (tabs > commas && tabs > semis) return '\t';
  if (semis > commas && semis > tabs) return ';';
  return ',';
}

/**
 * Splits delimited text into trimmed cells: double quotes toggle quoting, two
 * double quotes inside quotes stand for one, CR, LF or CR LF outside quotes end
 * a row, rows whose cells are all empty are skipped, at most `maxRows` rows.
 */
export function parseDelimited(text: string, delimiter: Delimiter, maxRows = PREVIEW_ROWS): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  const endRow = () => {
    row.push(cell.trim());
    cell = '';
    if (row.some((c) => c !== '')) rows.push(row);
    row = [];
  };
  for (let i = 0; i < text.length && rows.length < maxRows; i++) {
    const ch = text[i];
    if (ch === '"') {
      if (quoted && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else quoted = !quoted;
    } else if (quoted) cell += ch;
    else if (ch === delimiter) {
      row.push(cell.trim());
      cell = '';
    } else if (ch === '\r' || ch === '\n') {
      if (ch === '\r' && text[i + 1] === '\n') i++;
      endRow();
    } else cell += ch;
  }
  if (rows.length < maxRows && (cell !== '' || row.length > 0)) endRow();
  return rows;
}

/** One entry per column of the longest row: its header (when the first row holds them) and first 3 non-empty values below. */
export function columnsOf(rows: readonly string[][], hasHeader: boolean): ImportColumn[] {
  const width = rows.reduce((m, r) => Math.max(m, r.length), 0);
  const body = hasHeader ? rows.slice(1) : rows;
  const out: ImportColumn[] = [];
  for (let index = 0; index < width; index++) {
    const samples: string[] = [];
    for (const r of body) {
      const v = r[index] ?? '';
      if (v) samples.push(v);
      if (samples.length === 3) break;
    }
    out.push({ index, header: hasHeader ? (rows[0]?.[index] ?? '') : '', samples });
  }
  return out;
}

/** The preview of a sample text. */
export function previewOf(sample: string, hasHeader: boolean): Preview {
  const text = stripBom(sample);
  const delimiter = chooseDelimiter(text);
  const rows = parseDelimited(text, delimiter);
  return { delimiter, format: delimiter === '\t' ? 'tsv' : 'csv', rows, columns: columnsOf(rows, hasHeader) };
}

/** The file name without extension, only letters, digits, "_", space and "-", trimmed, spaces as "-". */
export function defaultTagOf(fileName: string): string {
  const base = fileName.replace(/\.[^.]*$/, '');
  return base
    .replace(/[^\p{L}\p{N}_ -]/gu, '')
    .trim()
    .replace(/ /g, '-');
}

const WHITE_SPACE = /\s/;

/** White space as `trim` sees it, line breaks included. */
const blank = (text: string, i: number) => {
  const ch = text.charCodeAt(i);
  return ch === 32 || (ch >= 9 && ch <= 13) || (ch >= 128 && WHITE_SPACE.test(text[i]));
};

/**
 * Lines (ended by CR LF, CR or LF) with something besides white space on them.
 * The first such character counts its line and the walk jumps to the line's
 * end: the sample is up to 2 MiB, and splitting it into lines made tens of
 * thousands of strings only to count them.
 */
export function filledLines(text: string): number {
  const len = text.length;
  const next = (ch: string, from: number) => {
    const at = text.indexOf(ch, from);
    return at < 0 ? len : at;
  };
  let lines = 0;
  let lf = next('\n', 0);
  let cr = next('\r', 0);
  let i = 0;
  while (i < len) {
    if (blank(text, i)) {
      i++;
      continue;
    }
    lines++;
    if (lf < i) lf = next('\n', i);
    if (cr < i) cr = next('\r', i);
    i = Math.min(lf, cr);
  }
  return lines;
}

/** Records in the file: the sample's non-empty lines less the header, scaled by size for a file beyond the sample. */
export function estimateRecords(sample: string, fileSize: number, hasHeader = true): number {
  const lines = filledLines(sample);
  if (fileSize <= SAMPLE_BYTES) return Math.max(0, lines - (hasHeader ? 1 : 0));
  return Math.round(lines * (fileSize / SAMPLE_BYTES));
}

/** The sample file: the header and two rows, every value quoted, rows joined by CR LF. */
export function sampleCsv(): string {
  const rows = [
    ['First Name', 'Last Name', 'Phone Mobile', 'Phone Work Other', 'Email', 'Address', 'City', 'State', 'Zip', 'Comment', 'Tags'],
    ['John', 'Doe', '+1 415 555 0101', '+1 415 555 0102', 'john.doe@example.com', '123 Market St', 'San Francisco', 'CA', '94105', 'Met at the trade show', 'TestImport,Batch1'],
    ['Jane', 'Smith', '+1 212 555 0199', '', 'jane.smith@example.com', '45 Park Ave', 'New York', 'NY', '10016', 'Prefers e-mail', 'TestImport,Newsletter'],
  ];
  return rows.map((r) => r.map((v) => `"${v.replace(/"/g, '""')}"`).join(',')).join('\r\n');
}
