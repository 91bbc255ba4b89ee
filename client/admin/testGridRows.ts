// Sample rows for the developer grid page (and the grid benchmark): made-up
// contacts whose fields exercise each of the grid's cell rules. The same
// count always gives the same rows.

const FIRST = ['Ada', 'Bo', 'Cyra', 'Dmitri', 'Elena', 'Farid', 'Greta', 'Hiro', 'Ines', 'Jonas', 'Kemi', 'Luca'];
const LAST = ['Okafor', 'Lindqvist', 'Marchetti', 'Brennan', 'Nakamura', 'Silva', 'Haddad', 'Novak', 'Ramos', 'Keller'];
const KINDS = ['sms', 'wa', 'e', 'fb', 'ig', 'tg', 'w', 'rcs'];
const TAGS = ['vip', 'lead', 'partner', 'press', 'wholesale'];
const FLAGS = [[], [], [], ['dnc'], ['ue', 'od'], [], ['dncbe'], []];
const ZONES = ['America/New_York', 'America/Los_Angeles', 'Europe/Berlin', ''];
const DAY = 86_400;
const START = 1_760_000_000; // a fixed moment, so dates do not move between runs

export interface SampleRow {
  id: string;
  nf: string;
  nl: string;
  n: string;
  p: string;
  e: string;
  c: string;
  t: string[];
  d: number;
  stz: string;
  city: string;
  rank: number;
  primary: 'Y' | 'N';
  ip: string;
  flg: string[];
  ow: string[];
  [field: string]: unknown;
}

/** `count` sample contacts; some fields are left empty so missing values show in sorts. */
export function sampleRows(count: number, owners: string[] = []): SampleRow[] {
  const out: SampleRow[] = [];
  for (let i = 0; i < count; i++) {
    const nf = FIRST[i % FIRST.length];
    const nl = LAST[(i * 7) % LAST.length];
    out.push({
      id: `r${i + 1}`,
      nf,
      nl,
      n: `${nf} ${nl}`,
      p: i % 9 === 4 ? '' : `1${415 + (i % 5) * 100}555${String(i % 10000).padStart(4, '0')}`,
      e: `${nf}.${nl}${i}@example.test`.toLowerCase(),
      c: KINDS[i % KINDS.length],
      t: i % 4 === 0 ? [TAGS[i % TAGS.length]] : [],
      d: START - (i % 900) * DAY + (i % 86) * 997,
      stz: ZONES[i % ZONES.length],
      city: i % 6 === 5 ? '' : ['Oakland', 'Berlin', 'Lagos', 'Osaka', 'Lyon'][i % 5],
      rank: (i % 97) + 1,
      primary: i % 10 === 0 ? 'Y' : 'N',
      ip: `203.0.113.${i % 250}`,
      flg: FLAGS[i % FLAGS.length],
      ow: owners.length && i % 3 === 0 ? [owners[i % owners.length]] : [],
    });
  }
  return out;
}
