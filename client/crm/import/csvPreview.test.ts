import { describe, expect, it } from 'vitest';
import {
  chooseDelimiter,
  columnsOf,
  defaultTagOf,
  estimateRecords,
  filledLines,
  parseDelimited,
  previewOf,
  readSample,
  sampleCsv,
  SAMPLE_BYTES,
} from './csvPreview';

describe('delimiter', () => {
  it.each([
    ['semicolons with a few commas in values', 'name;city;note\nAnn;Lyon;"a, b"\nBo;Paris;c, d', ';'],
    ['tabs', 'a\tb\tc\n1\t2\t3', '\t'],
    ['commas (ties go to comma)', 'a,b;c\n1,2;3', ','],
    ['commas inside quotes still count as commas', '"a,b,c,d,e";x;y', ','],
    ['nothing to count', 'just one column', ','],
  ])('%s', (_name, text, want) => {
    expect(chooseDelimiter(text)).toBe(want);
  });

  it('looks at the first 1000 characters only', () => {
    expect(chooseDelimiter('a,b\n' + 'x'.repeat(1000) + ';;;;;;;;')).toBe(',');
  });
});

describe('parsing', () => {
  it.each([
    ['doubled quotes', 'a,"say ""hi""",c', [['a', 'say "hi"', 'c']]],
    ['CR LF inside quotes', '"line1\r\nline2",b\r\nc,d', [['line1\r\nline2', 'b'], ['c', 'd']]],
    ['CR, LF and CR LF end rows', 'a\rb\nc\r\nd', [['a'], ['b'], ['c'], ['d']]],
    ['cells are trimmed', '  a  , b ', [['a', 'b']]],
    ['empty rows are skipped', 'a,b\n\n , \n\r\nc,d\n', [['a', 'b'], ['c', 'd']]],
    ['a delimiter inside quotes is text', '"Smith, Jo",x', [['Smith, Jo', 'x']]],
    ['an unquoted tag cell gives an extra cell', 'Ann,TestImport,Batch1', [['Ann', 'TestImport', 'Batch1']]],
  ])('%s', (_name, text, want) => {
    expect(parseDelimited(text, ',')).toEqual(want);
  });

  it('stops after 40 rows', () => {
    const text = Array.from({ length: 100 }, (_, k) => `r${k},x`).join('\n');
    const rows = parseDelimited(text, ',');
    expect(rows).toHaveLength(40);
    expect(rows[39][0]).toBe('r39');
  });

  it('drops the byte-order mark and reads tab files as TSV', () => {
    const p = previewOf('\uFEFFFirst\tEmail\nAnn\tann@x.test', true);
    expect(p).toMatchObject({ delimiter: '\t', format: 'tsv' });
    expect(p.columns.map((c) => c.header)).toEqual(['First', 'Email']);
  });

  it('gives every column of the longest row, with up to 3 non-empty samples below the header', () => {
    const rows = parseDelimited('H1,H2\n,b1\na2,b2\na3,b3,extra\na4,b4\na5', ',');
    expect(columnsOf(rows, true)).toEqual([
      { index: 0, header: 'H1', samples: ['a2', 'a3', 'a4'] },
      { index: 1, header: 'H2', samples: ['b1', 'b2', 'b3'] },
      { index: 2, header: '', samples: ['extra'] },
    ]);
    expect(columnsOf(rows, false)[0]).toEqual({ index: 0, header: '', samples: ['H1', 'a2', 'a3'] });
  });

  it('bad input: empty text, only a header, binary bytes', () => {
    expect(previewOf('', true).columns).toEqual([]);
    expect(previewOf('Email,Phone\r\n', true).columns).toEqual([
      { index: 0, header: 'Email', samples: [] },
      { index: 1, header: 'Phone', samples: [] },
    ]);
    // Arbitrary bytes decode to something; the preview does not throw.
    const binary = new TextDecoder().decode(new Uint8Array([0, 255, 10, 137, 80, 78, 71, 13, 10, 26]));
    expect(() => previewOf(binary, true)).not.toThrow();
  });
});

describe('intake', () => {
  it('reads only the first 2 MiB and decodes a character cut at the end without throwing', async () => {
    const head = 'a'.repeat(SAMPLE_BYTES - 1);
    // "é" is two bytes: its first byte is the sample's last.
    const file = new Blob([head + 'é' + 'tail'.repeat(10)]);
    const text = await readSample(file);
    expect(text.startsWith(head)).toBe(true);
    expect(text.length).toBe(SAMPLE_BYTES); // the cut byte becomes one replacement mark
    expect(text.endsWith('\uFFFD')).toBe(true);
  });

  it.each([
    ['Spring Leads (2025).csv', 'Spring-Leads-2025'],
    ['  q3 export.final.tsv', 'q3-exportfinal'],
    ['Müller_Kunden-Liste.csv', 'Müller_Kunden-Liste'],
    ['pasted-contacts.csv', 'pasted-contacts'],
  ])('default tag of %s', (name, want) => {
    expect(defaultTagOf(name)).toBe(want);
  });

  it.each([
    ['small file: non-empty lines less the header', 'h\r\na\r\n\r\nb\r\n', 100, 2],
    ['small file without a header line to drop', '', 0, 0],
    ['large file: sample lines scaled by size', 'h\na\nb\nc\n', SAMPLE_BYTES * 10, 40],
    ['large file, rounded', 'h\na\nb\n', Math.round(SAMPLE_BYTES * 2.5), 8],
  ])('estimate: %s', (_name, sample, size, want) => {
    expect(estimateRecords(sample, size)).toBe(want);
  });

  it.each([
    ['CR LF, CR and LF all end a line', 'a\r\nb\rc\nd', 4],
    ['lines of white space only, and the empty last line, do not count', ' \t\v\f\r\n  x  \n\r\n\n', 1],
    ['white space beyond ASCII is white space; a lone quote or a cut character is not', '\u00a0\u3000\ufeff\u2028\n"\n\uFFFD', 2],
    ['nothing', '', 0],
  ])('counted lines: %s', (_name, text, want) => {
    expect(filledLines(text)).toBe(want);
  });
});

it('the sample file: the header, two quoted rows joined by CR LF, tags inside one quoted cell', () => {
  const text = sampleCsv();
  const lines = text.split('\r\n');
  expect(lines).toHaveLength(3);
  expect(lines[0]).toBe('"First Name","Last Name","Phone Mobile","Phone Work Other","Email","Address","City","State","Zip","Comment","Tags"');
  const rows = parseDelimited(text, ',');
  expect(rows.every((r) => r.length === 11)).toBe(true);
  expect(rows[1][10]).toContain(',');
});
