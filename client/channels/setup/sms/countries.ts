// The country directory of the SMS set-up: the built-in list used when the
// platform's is unavailable, badges, search and order, and summaries.

export interface SmsCountry {
  iso: string;
  name: string;
  dial_code: string;
  flag?: string;
  capabilities: string[];
  number_types: string[];
  regulatory_type: string;
  outbound_only?: boolean;
  pinned?: boolean;
  badges?: string[];
  national_id_required?: boolean;
  sender_id_required?: boolean;
  mobile_sms_only?: boolean;
}

const flagOf = (iso: string) => String.fromCodePoint(...[...iso].map((c) => 0x1f1e6 + c.charCodeAt(0) - 65));
const row = (iso: string, name: string, dial: string, caps: string, types: string, reg: string, outbound = false): SmsCountry => ({
  iso,
  name,
  dial_code: dial,
  flag: flagOf(iso),
  capabilities: caps.split(','),
  number_types: types.split(','),
  regulatory_type: reg,
  ...(outbound ? { outbound_only: true } : {}),
  ...(iso === 'US' ? { pinned: true } : {}),
});

export const FALLBACK_COUNTRIES: readonly SmsCountry[] = [
  row('US', 'United States', '+1', 'SMS,MMS,Voice', 'local,toll_free', 'tcr_10dlc'),
  row('CA', 'Canada', '+1', 'SMS,MMS,Voice', 'local,toll_free', 'tcr_10dlc'),
  row('GB', 'United Kingdom', '+44', 'SMS,MMS,Voice', 'mobile,local,toll_free', 'identity_bundle'),
  row('AU', 'Australia', '+61', 'SMS,MMS,Voice', 'mobile,local', 'identity_bundle'),
  row('DE', 'Germany', '+49', 'SMS,Voice', 'mobile,local', 'local_address_required'),
  row('FR', 'France', '+33', 'SMS,Voice', 'mobile,local', 'local_address_required'),
  row('IN', 'India', '+91', 'SMS,Voice', 'mobile,local', 'identity_bundle', true),
  row('AR', 'Argentina', '+54', 'SMS,Voice', 'local', 'identity_bundle', true),
  row('BR', 'Brazil', '+55', 'SMS,Voice', 'local', 'identity_bundle', true),
  row('MX', 'Mexico', '+52', 'SMS,Voice', 'local', 'identity_bundle', true),
  row('JP', 'Japan', '+81', 'SMS,Voice', 'local', 'local_address_required'),
  row('IE', 'Ireland', '+353', 'SMS,Voice', 'mobile,local', 'identity_bundle'),
  row('NL', 'Netherlands', '+31', 'SMS,Voice', 'mobile,local', 'identity_bundle'),
  row('SG', 'Singapore', '+65', 'SMS,Voice', 'mobile,local', 'identity_bundle'),
  row('ES', 'Spain', '+34', 'SMS,Voice', 'mobile,local', 'local_address_required'),
  row('IT', 'Italy', '+39', 'SMS,Voice', 'mobile,local', 'local_address_required'),
  row('NZ', 'New Zealand', '+64', 'SMS,Voice', 'mobile,local', 'identity_bundle'),
];

export const POPULAR_ISOS = ['US', 'CA', 'GB', 'AU', 'DE', 'FR'] as const;
export const OUTBOUND_ONLY_ISOS = ['IN', 'AR', 'EG', 'SA', 'AE', 'VN', 'ID', 'TR', 'MY', 'BR', 'MX'];

const list = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/**
 * The platform's directory read into entries: rows without a two-letter iso or
 * a name are dropped, lists default to empty. A list that leaves nothing gives
 * the built-in directory.
 */
export function readDirectory(answer: unknown): { countries: SmsCountry[]; fallback: boolean } {
  const raw = answer && typeof answer === 'object' ? (answer as Record<string, unknown>).countries : undefined;
  const rows = Array.isArray(raw) ? raw : [];
  const countries: SmsCountry[] = [];
  for (const r of rows) {
    if (!r || typeof r !== 'object') continue;
    const o = r as Record<string, unknown>;
    const iso = text(o.iso).trim().toUpperCase();
    const name = text(o.name).trim();
    if (!/^[A-Z]{2}$/.test(iso) || !name || countries.some((c) => c.iso === iso)) continue;
    countries.push({
      iso,
      name,
      dial_code: text(o.dial_code),
      flag: text(o.flag),
      capabilities: list(o.capabilities),
      number_types: list(o.number_types),
      regulatory_type: text(o.regulatory_type),
      outbound_only: o.outbound_only === true,
      pinned: o.pinned === true,
      ...(Array.isArray(o.badges) ? { badges: list(o.badges) } : {}),
      national_id_required: o.national_id_required === true,
      sender_id_required: o.sender_id_required === true,
      mobile_sms_only: o.mobile_sms_only === true,
    });
  }
  return countries.length ? { countries, fallback: false } : { countries: FALLBACK_COUNTRIES.map((c) => ({ ...c })), fallback: true };
}

export interface Badge {
  id: string;
  label: string;
  tip: string;
}

export const BADGES: Record<string, { label: string; tip: string; isos: string[]; test: (c: SmsCountry) => boolean }> = {
  outbound_only: {
    label: 'Outbound Only',
    tip: 'Inbound SMS is not supported by local carriers in this country. Phone numbers can only send outbound messages.',
    isos: OUTBOUND_ONLY_ISOS,
    test: (c) => !!c.outbound_only,
  },
  local_address: {
    label: 'Local Address Req.',
    tip: 'Telecom regulations require proof of a physical or registered business address within this country or area code.',
    isos: ['DE', 'FR', 'ES', 'IT', 'AT', 'CH', 'BE', 'GR', 'PT', 'JP', 'LU'],
    test: (c) => c.regulatory_type === 'local_address_required',
  },
  national_id: {
    label: 'National ID Req.',
    tip: 'Carrier regulations mandate a government-issued national photo ID or passport of an authorized company director.',
    isos: ['AU', 'SG', 'DE', 'FR', 'JP', 'HK', 'PH', 'TR', 'MY'],
    test: (c) => !!c.national_id_required,
  },
  sender_id: {
    label: 'Sender ID Approval',
    tip: 'Carriers require brand sender ID and message templates to be pre-registered with national telecom authorities before traffic can flow.',
    isos: ['SG', 'IN', 'PH', 'AE', 'SA', 'VN'],
    test: (c) => !!c.sender_id_required,
  },
  mobile_sms_only: {
    label: 'Mobile SMS Only',
    tip: 'Two-way SMS is only supported on mobile numbers in this country. Geographic landline numbers support voice only.',
    isos: ['GB', 'AU', 'FR', 'DE', 'NL', 'SE', 'NO', 'DK', 'FI', 'NZ'],
    test: (c) => !!c.mobile_sms_only,
  },
  mms: {
    label: 'MMS Capable',
    tip: 'Full MMS capability supported: send and receive picture messages, images, audio clips, and vCards.',
    isos: ['US', 'CA', 'GB', 'AU'],
    test: (c) => c.capabilities.includes('MMS'),
  },
  tcr_10dlc: {
    label: '10DLC / TCR',
    tip: 'Requires 10DLC Brand & Campaign registration with The Campaign Registry for delivery across tier-1 mobile networks.',
    isos: ['US', 'CA'],
    test: (c) => c.regulatory_type === 'tcr_10dlc',
  },
  toll_free: {
    label: 'Toll-Free',
    tip: 'Toll-free numbers (e.g. 800, 888, 0800) are available for customer support messaging and calling.',
    isos: ['US', 'CA', 'GB'],
    test: (c) => c.number_types.includes('toll_free'),
  },
  sms_ready: { label: 'SMS Ready', tip: 'Standard two-way business SMS messaging supported.', isos: [], test: () => false },
};

/** A country's badges: its own list when it has one, else the computed table ("SMS Ready" when nothing applies). */
export function badgesOf(c: SmsCountry): Badge[] {
  const ids = Array.isArray(c.badges)
    ? c.badges.filter((id) => Object.prototype.hasOwnProperty.call(BADGES, id))
    : Object.keys(BADGES).filter((id) => id !== 'sms_ready' && (BADGES[id].test(c) || BADGES[id].isos.includes(c.iso)));
  const out = ids.length || Array.isArray(c.badges) ? ids : ['sms_ready'];
  return out.map((id) => ({ id, label: BADGES[id].label, tip: BADGES[id].tip }));
}

/** "Name (+dial): label • label". */
export function tooltipSummary(c: SmsCountry): string {
  return `${c.name} (${c.dial_code}): ${badgesOf(c)
    .map((b) => b.label)
    .join(' • ')}`;
}

/** Outbound-only for the wizard: the iso is in the outbound list, or the regulations say so. */
export function isOutboundOnly(iso: string, regulations?: { outbound_only?: unknown } | null): boolean {
  return OUTBOUND_ONLY_ISOS.includes(iso) || regulations?.outbound_only === true;
}

/** Search (name or iso, lower-cased, or the dial code) and order: US first, then by name. */
export function searchCountries(countries: readonly SmsCountry[], query: string): SmsCountry[] {
  const q = query.trim().toLowerCase();
  const hits = q ? countries.filter((c) => c.name.toLowerCase().includes(q) || c.iso.toLowerCase().includes(q) || c.dial_code.includes(q)) : [...countries];
  return hits.sort((a, b) => (a.iso === 'US' ? -1 : b.iso === 'US' ? 1 : a.name.localeCompare(b.name)));
}

export function popularCountries(countries: readonly SmsCountry[]): SmsCountry[] {
  return POPULAR_ISOS.map((iso) => countries.find((c) => c.iso === iso)).filter((c): c is SmsCountry => !!c);
}

/** The summary line under the selected country. */
export function countrySummary(c: SmsCountry, outboundOnly: boolean): string {
  if (c.iso === 'US') return 'North American 10DLC & Hosted LOA Workflow';
  if (outboundOnly) return 'Outbound SMS Only (Inbound SMS not supported by local carriers)';
  if (c.regulatory_type === 'local_address_required') return 'Requires In-Country Registered Address & Identity Verification';
  return 'Requires Carrier Telecom Regulatory Verification';
}
