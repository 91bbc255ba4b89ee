// Identity verification: the conversation as the panel reads it, when and how
// the deep lookup runs, reading its loosely shaped answer, and formatting.
// Every value from the platform is read defensively: a wrong type reads as
// missing, never as markup.

import { formatPhone } from '../../core/stores/format';
import { isWebChatCode } from '../list/families';
import type { ConversationRow, MessageRecord } from '../types';

export const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
export const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const digitsOf = (v: unknown) => str(v).replace(/\D/g, '');
const first = (...vs: unknown[]) => vs.map(str).find(Boolean) ?? '';

export const VISITOR_FIELDS = ['ip', 'url', 'lang', 'browser', 'os', 'device', 'screen'] as const;
export type VisitorField = (typeof VISITOR_FIELDS)[number];
const VISITOR_SOURCES: Record<VisitorField, string[]> = {
  ip: ['ip', 'pip'],
  url: ['url', 'URL', 'u'],
  lang: ['lang'],
  browser: ['browser'],
  os: ['os'],
  device: ['device'],
  screen: ['screen'],
};
// Rows and messages also use `u` (the assigned user) and `os` (the organisation)
// for platform ids: such a value is never a visitor's page or operating system.
const PLATFORM_ID = /^[0-9a-f]{24}$/i;

export interface VerifyChat extends Record<VisitorField, string> {
  row: ConversationRow;
  channel: string;
  oc: string;
  ourHandle: string;
  tc: string;
  theirHandle: string;
  phone: string;
  billingName: string;
  /** Contact id ('' when none). */
  cid: string;
  /** The conversation's own id. */
  chatId: string;
}

function visitorValue(rec: Record<string, unknown>, field: VisitorField): string {
  for (const key of VISITOR_SOURCES[field]) {
    const v = str(rec[key]);
    if (v && !PLATFORM_ID.test(v)) return v;
  }
  return '';
}

/** The conversation as the panel reads it; `sorted` is the thread, oldest first. */
export function verifyChatObject(row: ConversationRow, sorted: readonly MessageRecord[], ourHandle: (row: ConversationRow) => string): VerifyChat {
  const tc = first(row.tc, row.theirHandle);
  const phone = first(row.p, row.p2, row.phone) || (digitsOf(tc).length >= 10 ? tc : '');
  const visitor = {} as Record<VisitorField, string>;
  for (const f of VISITOR_FIELDS) {
    let v = visitorValue(row as Record<string, unknown>, f);
    for (let k = sorted.length - 1; !v && k >= 0; k--) v = visitorValue(sorted[k] as Record<string, unknown>, f);
    visitor[f] = v;
  }
  return {
    row,
    channel: first(row.channel, row.c) || 'SMS',
    oc: str(row.oc),
    ourHandle: ourHandle(row),
    tc,
    theirHandle: tc,
    phone,
    billingName: str(row.billingName),
    cid: first(row.x, row.cid, row.i, row._id),
    chatId: first(row.id, row._id, row.i),
    ...visitor,
  };
}

export const isWebVisitor = (chat: Pick<VerifyChat, 'channel'>) => isWebChatCode(chat.channel);
export const isTemporaryContact = (id: string) => id.startsWith('t-');

export type LookupPlan = { kind: 'run'; path: string } | { kind: 'none' } | { kind: 'message'; text: string };

/** Whether and how the deep lookup runs for a conversation. */
export function lookupPlan(chat: VerifyChat): LookupPlan {
  const digits = digitsOf(chat.phone);
  const hasPhone = digits.length >= 10;
  if (isWebVisitor(chat) && !hasPhone) return { kind: 'none' };
  if (!hasPhone && !chat.cid) return { kind: 'message', text: 'No valid phone number or contact ID for lookup.' };
  let path = '/proc2/contacts?a=deeplookup';
  if (hasPhone) path += `&p=${digits}`;
  const id = chat.cid && !isTemporaryContact(chat.cid) ? chat.cid : str(chat.row._id);
  if (id) path += `&i=${encodeURIComponent(id)}`;
  return { kind: 'run', path };
}

export type LookupState = 'idle' | 'loading' | 'failed' | 'done';

/** The text the lookup block shows ('' for none). */
export function lookupNotice(state: LookupState, webVisitor: boolean, found: boolean): string {
  if (state === 'loading') return 'Performing deep lookup...';
  if (state === 'failed') return webVisitor ? '' : 'Unable to load deep lookup data for this contact.';
  if (state === 'done' && !found) return 'No deep lookup information available for this number.';
  return '';
}

// ---- the deep lookup answer ------------------------------------------------------------

export interface AddressParts {
  a: string;
  c: string;
  s: string;
  z: string;
}

export interface OwnerView {
  f: string;
  l: string;
  fullName: string;
  gender: string;
  ageRange: string;
  current: Array<{ text: string; parts: AddressParts }>;
  past: Array<{ text: string; parts: AddressParts }>;
  phones: string[];
  emails: string[];
}

export interface DeepView {
  isValid: boolean | null;
  lineType: string;
  carrier: string;
  callingCode: string;
  phone: string;
  owners: OwnerView[];
  property: Record<string, string> | null;
  propertyAddress: string;
  area: { zip: string; credit: string; income: string; crime: string } | null;
  raw: Record<string, unknown>;
}

/** The lookup's record: `deep`, else the answer itself. Null when there is none. */
export function deepRecord(answer: unknown): Record<string, unknown> | null {
  if (!isRecord(answer)) return null;
  if (isRecord(answer.deep)) return answer.deep;
  if (answer.ok === false) return null;
  const { ok: _ok, ...rest } = answer;
  return rest;
}

export function splitName(owner: Record<string, unknown>): { f: string; l: string; fullName: string } {
  const f = str(owner.firstname);
  const l = str(owner.lastname);
  if (f || l) return { f, l, fullName: `${f} ${l}`.trim() };
  const name = str(owner.name).replace(/\s+/g, ' ');
  const [head = '', ...rest] = name.split(' ');
  return { f: head, l: rest.join(' '), fullName: name };
}

/** An address in either form: its display text and its contact parts. */
export function readAddress(v: unknown): { text: string; parts: AddressParts } | null {
  if (typeof v === 'string') {
    const t = v.trim();
    return t ? { text: t, parts: { a: t, c: '', s: '', z: '' } } : null;
  }
  if (!isRecord(v)) return null;
  const street = [first(v.street_line_1, v.addressLine1, v.address), first(v.street_line_2, v.addressLine2)].filter(Boolean).join(', ');
  const parts: AddressParts = { a: street, c: str(v.city), s: first(v.state_code, v.state), z: first(v.postal_code, v.zipCode) };
  const formatted = str(v.formattedAddress);
  const cityLine = [parts.c, [parts.s, parts.z].filter(Boolean).join(' ')].filter(Boolean).join(', ');
  const text = formatted || [street, cityLine].filter(Boolean).join(', ');
  if (!text) return null;
  if (!parts.a && formatted) parts.a = formatted;
  return { text, parts };
}

export const readPhone = (v: unknown): string => (typeof v === 'string' ? v.trim() : isRecord(v) ? str(v.phoneNumber) : '');
export const readEmail = (v: unknown): string => (typeof v === 'string' ? v.trim() : isRecord(v) ? first(v.emailAddress, v.email) : '');

const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const present = <T>(v: T | null): v is T => v !== null;

function readOwner(o: Record<string, unknown>): OwnerView {
  return {
    ...splitName(o),
    gender: str(o.gender),
    ageRange: str(o.age_range),
    current: list(o.current_addresses).map(readAddress).filter(present),
    past: list(o.past_addresses).map(readAddress).filter(present),
    phones: list(o.alternate_phones).map(readPhone).filter(Boolean),
    emails: list(o.emails).map(readEmail).filter(Boolean),
  };
}

const PROPERTY_KEYS = ['propertyType', 'price', 'lastSalePrice', 'lastSaleDate', 'yearBuilt', 'squareFootage', 'bedrooms', 'bathrooms'] as const;

export function readDeep(rec: Record<string, unknown>): DeepView {
  const prop = isRecord(rec.property) ? rec.property : isRecord(rec.propertyData) ? rec.propertyData : null;
  const area = isRecord(rec.area_insights) ? rec.area_insights : null;
  let property: Record<string, string> | null = null;
  if (prop) {
    property = {};
    for (const k of PROPERTY_KEYS) property[k] = str(prop[k]);
  }
  return {
    isValid: typeof rec.is_valid === 'boolean' ? rec.is_valid : null,
    lineType: str(rec.line_type),
    carrier: str(rec.carrier),
    callingCode: str(rec.country_calling_code),
    phone: str(rec.phone),
    owners: list(rec.owners).filter(isRecord).map(readOwner),
    property,
    propertyAddress: prop ? (readAddress(prop)?.text ?? '') : '',
    area: area ? { zip: str(area.zip_code), credit: str(area.credit_tier), income: str(area.avg_income), crime: str(area.crime_risk) } : null,
    raw: rec,
  };
}

/** True when the answer holds anything to show. */
export const hasDeepData = (d: DeepView) =>
  d.isValid !== null || !!d.lineType || !!d.carrier || d.owners.length > 0 || d.property !== null || d.area !== null;

/** "Jun 14, 2021"; text that is not a date stays as it is. */
export function shortDate(v: string): string {
  const t = Date.parse(v);
  if (!v || Number.isNaN(t)) return v;
  return new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC' }).format(t);
}

/** A public map search for an address (URI-encoded). */
export const mapSearchLink = (address: string) => `https://www.google.com/maps/search/?api=1&query=${encodeURIComponent(address)}`;
export const mapPointLink = (lat: number, lon: number) => `https://www.google.com/maps/search/?api=1&query=${encodeURIComponent(`${lat},${lon}`)}`;

// ---- formatting ----------------------------------------------------------------------

/** The summary's phone: the lookup's own number when the conversation's is only its handle. */
export function summaryPhone(chat: Pick<VerifyChat, 'phone' | 'tc'>, deep: DeepView | null): string {
  const phone = chat.phone === chat.tc && deep?.phone ? deep.phone : chat.phone;
  return phone ? String(formatPhone(phone)) : '-';
}

/** The flag emoji of a two-letter country code ('' for anything else). */
export function flagEmoji(code: unknown): string {
  const c = typeof code === 'string' ? code.trim().toUpperCase() : '';
  if (!/^[A-Z]{2}$/.test(c)) return '';
  return String.fromCodePoint(...[...c].map((ch) => 127397 + ch.charCodeAt(0)));
}

/** "French (fr)"; the code alone when the name is unknown. */
export function languageName(code: string): string {
  if (!code) return '';
  try {
    const name = new Intl.DisplayNames(['en'], { type: 'language' }).of(code);
    return name && name !== code ? `${name} (${code})` : code;
  } catch {
    return code;
  }
}

/** The time now in a zone, 12-hour clock with seconds and zone name ('' for an unknown zone). */
export function timeInZone(zone: string, now: Date): string {
  if (!zone) return '';
  try {
    return new Intl.DateTimeFormat('en-US', { timeZone: zone, hour: 'numeric', minute: '2-digit', second: '2-digit', hour12: true, timeZoneName: 'short' }).format(now);
  } catch {
    return '';
  }
}

/** The page's host name ('' when it is not a web address). */
export function hostOf(url: string): string {
  try {
    const u = new URL(url);
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.hostname : '';
  } catch {
    return '';
  }
}

/** Only http(s) pages are linked or opened; anything else is shown as text. */
export const isWebAddress = (url: string) => hostOf(url) !== '';
