// Export and duplicate scan of 50 000 contacts, each against a floor doing the
// least the same work needs, measured in one run. Prints medians and ratios.

import { performance } from 'node:perf_hooks';
import { findDuplicatesSliced, findDuplicates } from '../../client/crm/duplicates/scan';
import { cellValue, tagNameIndex, writeParts, type ExportColumn } from '../../client/crm/import/exportData';

const N = Number(process.env.QM_BENCH_ROWS || 50_000);
const RUNS = Number(process.env.QM_BENCH_RUNS || 5);

const TAGS = [
  { i: 'tg1', id: 'r1', n: 'VIP' },
  { i: 'tg2', id: 'r2', n: 'Lead' },
  { i: 'tg3', id: 'r3', n: 'Customer' },
];

// 50 000 contacts, 5 % of them copies of another by e-mail, phone or name and company.
function book(): Record<string, unknown>[] {
  const out: Record<string, unknown>[] = [];
  const copies = Math.floor(N * 0.05);
  for (let k = 0; k < N - copies; k++) {
    out.push({
      id: 'c' + k,
      n: `Person ${k}`,
      f: 'Person',
      l: String(k),
      e: `p${k}@bench.example`,
      p: String(13020000000 + k),
      cp: `Company ${k % 5000}`,
      t: k % 2 ? ['tg1', 'tg2'] : 'tg3',
      da: 1_700_000_000 + k,
      nt: k % 7 ? '' : 'called, left a "message"',
    });
  }
  for (let g = 0; g < copies; g++) {
    const k = g * 19;
    const kind = g % 3;
    if (kind === 0) out.push({ id: 'd' + g, n: `Copy ${g}`, e: `P${k}@Bench.example` });
    else if (kind === 1) out.push({ id: 'd' + g, n: `Copy ${g}`, p: `+1 ${String(3020000000 + k)}` });
    else out.push({ id: 'd' + g, n: `person ${k}`, cp: `company ${k % 5000}` });
  }
  return out;
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function time(fn: () => void): number {
  const t = performance.now();
  fn();
  return performance.now() - t;
}

async function main(): Promise<void> {
  const contacts = book();
  const columns: ExportColumn[] = [
    { key: 'n', label: 'Full Name' },
    { key: 'f', label: 'First Name' },
    { key: 'l', label: 'Last Name' },
    { key: 'cp', label: 'Company / Organization' },
    { key: 'p', label: 'Phone (Mobile)' },
    { key: 'e', label: 'Email Address' },
    { key: 't', label: 'Tags' },
    { key: 'da', label: 'Date Added' },
    { key: 'cm', label: 'Notes / Comments' },
  ];
  // Floor for the export: the same cells, already prepared, joined into one string.
  const names = tagNameIndex(TAGS);
  const prepared = contacts.map((c) => columns.map((col) => cellValue(c, col.key, names)));
  const res: Record<string, number[]> = { csv: [], vcf: [], exportFloor: [], scan: [], scanFloor: [], scanLongest: [] };
  let groups = 0;
  for (let r = 0; r < RUNS; r++) {
    res.csv.push(time(() => void new Blob(writeParts('csv', { contacts, columns, tags: TAGS }))));
    res.vcf.push(time(() => void new Blob(writeParts('vcf', { contacts, columns, tags: TAGS }))));
    res.exportFloor.push(time(() => void new Blob([prepared.map((row) => row.join(',')).join('\r\n')])));
    // Floor for the scan: one pass building the same three maps.
    res.scanFloor.push(
      time(() => {
        const byEmail = new Map<string, unknown[]>();
        const byPhone = new Map<string, unknown[]>();
        const byName = new Map<string, unknown[]>();
        const add = (m: Map<string, unknown[]>, k: string, c: unknown) => {
          const l = m.get(k);
          if (l) l.push(c);
          else m.set(k, [c]);
        };
        for (const c of contacts) {
          if (typeof c.e === 'string') add(byEmail, c.e.toLowerCase(), c);
          if (typeof c.p === 'string') add(byPhone, c.p.replace(/\D/g, ''), c);
          if (typeof c.cp === 'string') add(byName, String(c.n).toLowerCase() + '__' + c.cp.toLowerCase(), c);
        }
      }),
    );
    // The sliced scan: its longest synchronous stretch is the longest main-thread task it makes.
    let longest = 0;
    let last = performance.now();
    const start = last;
    const found = await findDuplicatesSliced(contacts, undefined, async () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      await new Promise((r) => setTimeout(r, 0));
      last = performance.now();
    });
    res.scan.push(performance.now() - start);
    res.scanLongest.push(longest);
    groups = found.length;
  }
  void findDuplicates;
  const m = Object.fromEntries(Object.entries(res).map(([k, v]) => [k, median(v)]));
  const f = (x: number) => x.toFixed(1) + ' ms';
  console.log(`contacts: ${contacts.length}, duplicate groups found: ${groups}, runs: ${RUNS}`);
  console.log(`export CSV:   ${f(m.csv)} vs floor ${f(m.exportFloor)} = ${(m.csv / m.exportFloor).toFixed(2)}x (target 2x)`);
  console.log(`export vCard: ${f(m.vcf)} vs floor ${f(m.exportFloor)} = ${(m.vcf / m.exportFloor).toFixed(2)}x (target 2x)`);
  console.log(`scan:         ${f(m.scan)} vs floor ${f(m.scanFloor)} = ${(m.scan / m.scanFloor).toFixed(2)}x (target 2x); longest task ${f(m.scanLongest)} (target 50 ms)`);
}

void main();
