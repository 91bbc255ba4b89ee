// The data grid's rules as plain functions over rows: search, sort order,
// paging, and which way each cell is drawn. GridPage.vue only wires them.

export type Row = Record<string, unknown>;
export type Dir = 1 | -1;

// ---- search -------------------------------------------------------------------------------------

/** A field as the search sees it: lists joined, records as JSON, nothing for absent values. */
function fieldText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch {
      return '';
    }
  }
  return String(value);
}

/** The query in effect: the grid's own search text, else the page's. */
export function effectiveQuery(own: string | null | undefined, external: string | null | undefined): string {
  const q = own && own !== '' ? own : (external ?? '');
  return String(q).toLowerCase();
}

/** Whether any field of the row, shown as a column or not, contains the (lower-case) query. */
export function rowMatches(row: Row, query: string): boolean {
  if (query === '') return true;
  for (const key in row) {
    const v = row[key];
    if (v === null || v === undefined) continue;
    if (fieldText(v).toLowerCase().includes(query)) return true;
  }
  return false;
}

export function filterRows(rows: readonly Row[], query: string): Row[] {
  if (query === '') return rows.slice();
  return rows.filter((r) => rowMatches(r, query));
}

export interface SearchPaging {
  page: number;
  /** The page the user was on when the current query started; null while no query runs. */
  saved: number | null;
}

/**
 * Page bookkeeping when the query changes: starting a query remembers the
 * page and goes to page 1; clearing it goes back to the remembered page.
 */
export function searchPaging(state: SearchPaging, before: string, after: string): SearchPaging {
  if (before === '' && after !== '') return { page: 1, saved: state.page };
  if (before !== '' && after === '') return { page: state.saved ?? state.page, saved: null };
  if (after !== '') return { page: 1, saved: state.saved };
  return state;
}

// ---- sort ---------------------------------------------------------------------------------------

/** Absent, null and empty text count as missing. */
export const isMissing = (v: unknown) => v === undefined || v === null || v === '';

/**
 * Ascending comparison of raw field values. Missing values sort together after
 * every present value, so descending (the result times -1) puts them first.
 */
export function compareValues(a: unknown, b: unknown): number {
  const am = isMissing(a);
  const bm = isMissing(b);
  if (am || bm) return am === bm ? 0 : am ? 1 : -1;
  if (a === b) return 0;
  // Raw comparison, as JavaScript orders the two values; values it cannot
  // order either way count as equal so the order stays consistent.
  if ((a as number) > (b as number)) return 1;
  if ((a as number) < (b as number)) return -1;
  return 0;
}

/** The rows ordered by one key; a stable sort, so equal rows keep their order. */
export function sortRows(rows: readonly Row[], key: string | null | undefined, dir: Dir): Row[] {
  const out = rows.slice();
  if (!key) return out;
  out.sort((x, y) => compareValues(x[key], y[key]) * dir);
  return out;
}

export interface SortState {
  key: string | null;
  /** Each column's own direction, kept while other columns are sorted. */
  dirs: Record<string, Dir>;
}

export function initialSort(sortBy?: string | null, sortDesc?: boolean): SortState {
  return { key: sortBy || null, dirs: sortBy ? { [sortBy]: sortDesc ? -1 : 1 } : {} };
}

export const dirOf = (s: SortState, key: string): Dir => s.dirs[key] ?? 1;

/**
 * A header click: the column that is already the sort key, or one left
 * descending, flips its direction; the clicked column becomes the sort key.
 */
export function clickSort(s: SortState, key: string): SortState {
  const dir = dirOf(s, key);
  const flip = s.key === key || dir === -1;
  return { key, dirs: { ...s.dirs, [key]: flip ? ((-dir) as Dir) : dir } };
}

// ---- paging -------------------------------------------------------------------------------------

export function pageCount(total: number, perpage?: number | null): number {
  if (!perpage || perpage <= 0) return 1;
  return Math.max(1, Math.ceil(total / perpage));
}

/** Page Y holds rows (Y−1)×perpage up to Y×perpage; all rows without paging. */
export function pageRows(rows: readonly Row[], page: number, perpage?: number | null): readonly Row[] {
  if (!perpage || perpage <= 0) return rows;
  return rows.slice((page - 1) * perpage, page * perpage);
}

// ---- cells --------------------------------------------------------------------------------------

export type CellKind =
  | 'owners'
  | 'channels'
  | 'channel'
  | 'rtt'
  | 'jitter'
  | 'congestion'
  | 'orDash'
  | 'upper'
  | 'relative'
  | 'details'
  | 'card'
  | 'star'
  | 'date'
  | 'phone'
  | 'map'
  | 'ip'
  | 'domain'
  | 'rank'
  | 'yes'
  | 'no'
  | 'state'
  | 'invoice'
  | 'list'
  | 'text';

/** How a cell is drawn: the first rule that matches the key and value. */
export function cellKind(key: string, value: unknown, gridType?: string): CellKind {
  if (key === 'ow') return 'owners';
  if (key === 'c') return Array.isArray(value) ? 'channels' : 'channel';
  if (key === 'rtt') return 'rtt';
  if (key === 'jitter') return 'jitter';
  if (key === 'congestion') return 'congestion';
  if (key === 'port' || key === 'bn' || key === 'bo') return 'orDash';
  if (key === 'ul') return 'upper';
  if (key === 'last' || key === 'tt') return 'relative';
  if (key === 'oc') return 'details';
  if (key === 'one') return 'card';
  if (key === 'primary') return 'star';
  if (key === 'd') return 'date';
  if (key === 'p' && (gridType === 'contact' || fieldText(value).length >= 7)) return 'phone';
  if (key === 'local') return 'map';
  if (key === 'ip') return 'ip';
  if (key === 'domain') return 'domain';
  if (key === 'rank') return 'rank';
  if (value === true || value === 'true') return 'yes';
  if (value === false || value === 'false') return 'no';
  if (key === 'st') return 'state';
  if (key === 'create_invoice' || key === 'invoice_btn') return 'invoice';
  if (Array.isArray(value)) return 'list';
  return 'text';
}

export type Tone = 'positive' | 'orange' | 'negative';

export interface Measure {
  text: string;
  tone: Tone;
  /** the tooltip's label (translated by the caller) */
  label: string;
  /** shown after the label in the tooltip */
  detail: string;
}

const num = (v: unknown): number | null => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
};

/** Round-trip time in microseconds → milliseconds with a verdict. */
export function rttCell(value: unknown): Measure | null {
  const v = num(value);
  if (v === null) return null;
  const ms = `${Math.round(v / 1000)}ms`;
  const tone: Tone = v <= 80000 ? 'positive' : v <= 170000 ? 'orange' : 'negative';
  const label =
    v <= 30000 ? 'Great' : v <= 80000 ? 'Good' : v <= 110000 ? 'Meh' : v <= 170000 ? 'Slow' : v <= 200000 ? 'Bad' : 'Awful';
  return { text: ms, tone, label, detail: ms };
}

export function jitterCell(value: unknown): Measure | null {
  const v = num(value);
  if (v === null) return null;
  const amount = v < 10000 ? (v / 1000).toFixed(1) : String(Math.round(v / 1000));
  const tone: Tone = v <= 5000 ? 'positive' : v <= 20000 ? 'orange' : 'negative';
  const label = tone === 'positive' ? 'Low jitter' : tone === 'orange' ? 'Moderate jitter' : 'High jitter';
  return { text: `±${amount}ms`, tone, label, detail: '' };
}

export function congestionCell(value: unknown): Measure | null {
  const v = num(value);
  if (v === null) return null;
  const tone: Tone = v >= 10 ? 'positive' : v >= 5 ? 'orange' : 'negative';
  const label = tone === 'positive' ? 'Healthy window' : tone === 'orange' ? 'Moderate window' : 'Throttled / congested';
  return { text: `${v} pkts`, tone, label, detail: '' };
}

const CARD_BRANDS: Record<string, string> = {
  '3': 'amex',
  '4': 'visa',
  '5': 'mc',
  '6': 'discover',
  amex: 'amex',
  visa: 'visa',
  mc: 'mc',
  mastercard: 'mastercard',
  discover: 'discover',
  jcb: 'jcb',
};

/** The card-brand image name for a code or brand name; null shows a plain card icon. */
export function cardBrand(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  return CARD_BRANDS[String(value).trim().toLowerCase()] ?? null;
}

/** "-" for an absent or empty value. */
export const orDash = (v: unknown) => (isMissing(v) ? '-' : fieldText(v));

export const upperOrDash = (v: unknown) => (isMissing(v) ? '-' : fieldText(v).toUpperCase());

/** A list's items joined by ", ". */
export const joinList = (v: unknown[]) => v.map(fieldText).join(', ');

export const cellText = fieldText;

/** A map search for the row's place, `local2` before `local`. */
export function mapLink(row: Row): string {
  const place = !isMissing(row.local2) ? row.local2 : row.local;
  return 'https://www.google.com/maps/search/?api=1&query=' + encodeURIComponent(fieldText(place));
}

// ---- flags --------------------------------------------------------------------------------------

const FLAG_NAMES: Record<string, string> = {
  dnc: 'Do not call',
  dncbe: 'Unsubscribed from Broadcast Email',
  up: 'SMS Undeliverable',
  ue: 'Email Undeliverable',
  od: 'Missing Phone Opt-in',
  ode: 'Missing Email Opt-in',
};

/** The row's flag codes, from a list or text split on commas, bars and blanks. */
export function flagCodes(flg: unknown): string[] {
  if (isMissing(flg)) return [];
  const parts = Array.isArray(flg) ? flg.map(fieldText) : fieldText(flg).split(/[,|\s]+/);
  return parts.map((p) => p.trim()).filter(Boolean);
}

/** Whether a flag code has a name (known codes are translated; others are shown as they are). */
export const knownFlag = (code: string) => code in FLAG_NAMES;

export const flagName = (code: string) => FLAG_NAMES[code] ?? code;

// ---- avatars ------------------------------------------------------------------------------------

const AVATAR_TYPES = new Set(['contact', 'user', 'ses']);

/** The grid's type: the optional one wins. */
export const gridKind = (type?: string, optional?: string) => optional || type || '';

/** Whether the grid shows an avatar column at all. */
export function hasAvatarColumn(kind: string, dataUa?: Record<string, unknown> | null): boolean {
  return AVATAR_TYPES.has(kind) || (!!dataUa && Object.keys(dataUa).length > 0);
}

const firstLetter = (v: unknown) => {
  const s = typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '';
  return s ? [...s][0] : '';
};

/** First letters of first and last name, else of the name or user, else "?". */
export function rowInitials(row: Row): string {
  const both = firstLetter(row.nf) + firstLetter(row.nl);
  if (both) return both.toUpperCase();
  const one = firstLetter(row.n) || firstLetter(row.u);
  return one ? one.toUpperCase() : '?';
}

/**
 * Where the avatar preview goes: 16 px right of and below the pointer, moved
 * back so the whole box stays 16 px inside the window.
 */
export function previewPosition(
  pointer: { x: number; y: number },
  box: { width: number; height: number },
  view: { width: number; height: number },
): { left: number; top: number } {
  const M = 16;
  const left = Math.max(M, Math.min(pointer.x + M, view.width - box.width - M));
  const top = Math.max(M, Math.min(pointer.y + M, view.height - box.height - M));
  return { left, top };
}

// ---- layout -------------------------------------------------------------------------------------

export const ROW_PX = 48;
export const HEAD_PX = 48;
export const FOOT_PX = 32;
export const TOOL_PX = 34;

/**
 * The scroller's maximum height: the window less the space above the grid and
 * the page's bottom area (+30 px), or 85% of the window without a head space.
 */
export function maxGridHeight(windowHeight: number, headSpacePX: number | null | undefined, bottomPX: number): number {
  if (headSpacePX === null || headSpacePX === undefined) return Math.round(windowHeight * 0.85);
  return Math.max(HEAD_PX + FOOT_PX + ROW_PX, windowHeight - headSpacePX - bottomPX - 30);
}

/** The row id as the grid reports it. */
export const rowId = (row: Row) => row.id as string | number;

// ---- channel kinds ------------------------------------------------------------------------------

export interface KindIcon {
  i1: string;
  i2: string;
  t: string;
}

/** The icon name of a catalogue entry: Material by name, Line Awesome "la-", Font Awesome "fa-". */
export function kindIconName(entry: KindIcon | undefined): string {
  if (!entry) return 'chat';
  if (entry.i1 === 'lab' || entry.i1 === 'las') return `${entry.i1} la-${entry.i2}`;
  if (entry.i1) return `${entry.i1} fa-${entry.i2}`;
  return entry.i2;
}
