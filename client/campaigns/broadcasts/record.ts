// The broadcast record as the platform stores it, the list's filters and the
// plain-text previews of its bodies.

export interface Variant {
  id: string;
  name: string;
  text: string;
  me: string;
}

export interface AbConfig {
  sample_pct: number;
  equal_split: boolean;
  metric: string;
  duration_hours: number;
  auto_rollout: boolean;
}

export interface Frequency {
  type: 'daily' | 'weekly' | 'monthly';
  days: string[];
  timeWindow: string;
  startDate: string;
}

export type BroadcastType = 'standard' | 'meta_otn' | 'meta_sponsored';

export interface Broadcast {
  id: string;
  n: string;
  sub: string;
  mjml: string;
  b: string;
  b_alt?: string;
  summary: string;
  me: string;
  tags: string[];
  segs: string[];
  ch: string[];
  re: number;
  stz: string;
  r: number;
  s?: number;
  sdy?: number;
  sdm?: number;
  sdd?: number;
  sth?: number;
  stm?: number;
  stz_strategy: 'stagger' | 'fixed';
  tcpa_guard?: number;
  frequency?: Frequency;
  broadcast_type: BroadcastType;
  sponsored_ad_account_id: string;
  sponsored_page_id: string;
  sponsored_cta_title: string;
  sponsored_cta_url: string;
  notification_topic: string;
  meta_page_filter: string;
  rcs_enabled: number;
  rcs_carrier_fallback: number;
  exclude_unsubscribed: number;
  auto_track_links: boolean;
  link_click_tag: string;
  is_ab_test: boolean;
  variants: Variant[];
  ab_config?: AbConfig;
  sms?: number;
  sme?: string;
  ba?: unknown;
  [key: string]: unknown;
}

export const META_ONLY_FIELDS = [
  'sponsored_ad_account_id',
  'sponsored_page_id',
  'sponsored_cta_title',
  'sponsored_cta_url',
  'notification_topic',
  'meta_page_filter',
] as const;

export const DATE_FIELDS = ['sdy', 'sdm', 'sdd', 'sth', 'stm'] as const;

export const DEFAULT_AB_CONFIG: AbConfig = { sample_pct: 20, equal_split: false, metric: 'reply_rate', duration_hours: 4, auto_rollout: true };

export function defaultVariants(): Variant[] {
  return [
    { id: 'A', name: 'Variant A (Control)', text: '', me: '' },
    { id: 'B', name: 'Variant B (Challenger)', text: '', me: '' },
  ];
}

/** The browser's zone, "America/New_York" when it cannot be read. */
export function browserZone(): string {
  try {
    const z = Intl.DateTimeFormat().resolvedOptions().timeZone;
    return typeof z === 'string' && z ? z : 'America/New_York';
  } catch {
    return 'America/New_York';
  }
}

export function newBroadcast(zone = browserZone()): Broadcast {
  return {
    id: '',
    n: '',
    sub: '',
    mjml: '',
    b: '',
    summary: '',
    me: '',
    tags: [],
    segs: [],
    ch: [],
    re: 0,
    stz: zone,
    r: 0,
    s: 0,
    stz_strategy: 'stagger',
    broadcast_type: 'standard',
    sponsored_ad_account_id: '',
    sponsored_page_id: '',
    sponsored_cta_title: 'Shop Now',
    sponsored_cta_url: '',
    notification_topic: '',
    meta_page_filter: '',
    rcs_enabled: 1,
    rcs_carrier_fallback: 0,
    exclude_unsubscribed: 1,
    auto_track_links: true,
    link_click_tag: '',
    is_ab_test: false,
    variants: defaultVariants(),
    ab_config: { ...DEFAULT_AB_CONFIG },
  };
}

const num = (v: unknown): number | undefined => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : undefined;
};

const strList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x) => x !== null && x !== undefined).map(String) : []);

/** A stored record read defensively into an editable one: missing keys take the editor defaults. */
export function fromStored(raw: unknown, zone = browserZone()): Broadcast {
  const src = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const rec: Broadcast = { ...newBroadcast(zone), ...src } as Broadcast;
  for (const k of ['id', 'n', 'sub', 'mjml', 'b', 'summary', 'me'] as const) rec[k] = typeof src[k] === 'string' ? (src[k] as string) : src[k] == null ? '' : String(src[k]);
  rec.tags = strList(src.tags);
  rec.segs = strList(src.segs);
  rec.ch = strList(src.ch);
  rec.r = num(src.r) === 1 ? 1 : 0;
  rec.s = num(src.s);
  if (typeof src.stz !== 'string' || !src.stz) rec.stz = zone;
  for (const k of DATE_FIELDS) {
    const v = num(src[k]);
    if (v === undefined) delete rec[k];
    else rec[k] = v;
  }
  rec.is_ab_test = src.is_ab_test === true || src.is_ab_test === 1 || src.is_ab_test === '1';
  const variants = Array.isArray(src.variants)
    ? (src.variants as unknown[]).filter((v): v is Record<string, unknown> => !!v && typeof v === 'object').map((v) => ({ id: String(v.id ?? ''), name: String(v.name ?? ''), text: String(v.text ?? ''), me: String(v.me ?? '') }))
    : [];
  rec.variants = variants.length >= 2 ? variants : defaultVariants();
  rec.ab_config = { ...DEFAULT_AB_CONFIG, ...(src.ab_config && typeof src.ab_config === 'object' ? (src.ab_config as Partial<AbConfig>) : {}) };
  return rec;
}

/** The records of a list answer: the body itself when it is a list, else its `data`. */
export function recordsOf(answer: unknown): Record<string, unknown>[] {
  const list = Array.isArray(answer) ? answer : answer && typeof answer === 'object' && Array.isArray((answer as { data?: unknown }).data) ? (answer as { data: unknown[] }).data : [];
  return list.filter((r): r is Record<string, unknown> => !!r && typeof r === 'object' && !Array.isArray(r));
}

export type ListTarget = 'd' | 's' | 'r';

/** Drafts: not ready and not sent; Scheduled: ready and not yet pending; Sent: delivered. */
export function matchesTarget(rec: Record<string, unknown>, target: string): boolean {
  const r = num(rec.r) ?? 0;
  const s = num(rec.s);
  if (target === 'd') return r === 0 && s !== 9;
  if (target === 's') return r === 1 && (s === undefined || s < 3);
  if (target === 'r') return s === 9;
  return true;
}

export function filterBroadcasts<T extends Record<string, unknown>>(records: T[], target: string, search: string): T[] {
  const q = search.trim().toLowerCase();
  return records.filter((rec) => {
    if (!matchesTarget(rec, target)) return false;
    if (!q) return true;
    return ['n', 'b', 'summary'].some((k) => typeof rec[k] === 'string' && (rec[k] as string).toLowerCase().includes(q));
  });
}

export function listTitle(target: string): string {
  return target === 'd' ? 'Draft Broadcasts' : target === 's' ? 'Scheduled Broadcasts' : target === 'r' ? 'Sent Broadcasts' : 'Broadcasts';
}

const pad = (n: number) => String(n).padStart(2, '0');

/** "2026-03-07 09:30", or "N/A" without a stored year. */
export function scheduleText(rec: Record<string, unknown>): string {
  const y = num(rec.sdy);
  if (y === undefined) return 'N/A';
  return `${y}-${pad(num(rec.sdm) ?? 1)}-${pad(num(rec.sdd) ?? 1)} ${pad(num(rec.sth) ?? 0)}:${pad(num(rec.stm) ?? 0)}`;
}

export function isHtmlBody(body: unknown): boolean {
  if (typeof body !== 'string') return false;
  const t = body.trim();
  if (t.startsWith('<')) return true;
  const low = t.toLowerCase();
  return ['<!doctype', '<html', '<table', '<div', '<mjml', '<body'].some((m) => low.includes(m));
}

const ENTITIES: Record<string, string> = { '&nbsp;': ' ', '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };

/**
 * The text of an HTML body for list previews: head, style, script and xml
 * blocks and all tags dropped, the common entities decoded, white space
 * collapsed. The result is shown as text, never as markup, so a decoded
 * "<script>" stays letters on the screen.
 */
export function htmlPreview(html: string): string {
  return html
    .replace(/<(head|style|script|xml)\b[\s\S]*?<\/\1\s*>/gi, ' ')
    .replace(/<[^>]*>/g, ' ')
    .replace(/&(nbsp|amp|lt|gt|quot|#39);/g, (m) => ENTITIES[m] ?? m)
    .replace(/\s+/g, ' ')
    .trim();
}

/** What the list shows of a body: HTML bodies as their text, others as they are. */
export function bodyPreview(rec: Record<string, unknown>): string {
  const b = typeof rec.b === 'string' ? rec.b : '';
  return isHtmlBody(b) ? htmlPreview(b) : b;
}

/** A new draft made from a record: always a draft, whatever the original's state. */
export function copyOf(rec: Record<string, unknown>): Record<string, unknown> {
  const name = typeof rec.n === 'string' && rec.n.trim() ? rec.n : 'Untitled Broadcast';
  const out: Record<string, unknown> = {
    id: '',
    n: `${name} (Copy)`,
    r: 0,
    s: 0,
    stz: typeof rec.stz === 'string' && rec.stz ? rec.stz : 'America/New_York',
  };
  for (const k of ['b', 'summary', 'me', 'ch', 'tags', 'segs', 'ba']) if (rec[k] !== undefined) out[k] = rec[k];
  return out;
}

/** Merge tags offered to the body editors. */
export const TEXT_MERGE_TAGS = [
  { name: 'First Name', tag: '{FIRST}' },
  { name: 'Last Name', tag: '{LAST}' },
  { name: 'Company', tag: '{ORG}' },
  { name: 'Phone', tag: '{PHONE}' },
  { name: 'Email', tag: '{EMAIL}' },
  { name: 'Sender', tag: '{ME}' },
];

export const EMAIL_MERGE_TAGS = [
  { name: 'First Name', tag: '{FIRST}', category: 'Contact' },
  { name: 'Last Name', tag: '{LAST}', category: 'Contact' },
  { name: 'Email Address', tag: '{EMAIL}', category: 'Contact' },
  { name: 'Phone Number', tag: '{PHONE}', category: 'Contact' },
  { name: 'Company / Organization', tag: '{ORG}', category: 'Organization' },
  { name: 'Sender Name', tag: '{ME}', category: 'Sender' },
  { name: 'Unsubscribe Link', tag: '{UNSUBSCRIBE_URL}', category: 'Email' },
];

/** Appends a piece to a body, with a space between unless the body is empty or ends in one. */
export function appendPiece(body: string, piece: string): string {
  if (!body || body.endsWith(' ')) return body + piece;
  return `${body} ${piece}`;
}
