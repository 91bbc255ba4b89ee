// The SMS set-up's records and rules: the brand and address records, field
// checks, labels per country, steps and the back button, drafts and resuming,
// the regulations answer and number display.

export interface BrandRecord {
  legalName: string;
  brandName: string;
  entityType: string;
  taxId: string;
  taxIdIssuingCountry: string;
  businessRegNumber: string;
  stockSymbol: string;
  stockExchange: string;
  website: string;
  vertical: string;
  street: string;
  city: string;
  state: string;
  postalCode: string;
  country: string;
  firstName: string;
  lastName: string;
  contactName: string;
  email: string;
  contactEmail: string;
  phone: string;
  contactPhone: string;
  crbid: string;
  hasBrand: boolean;
}

export interface AddressRecord {
  street: string;
  city: string;
  region: string;
  postalCode: string;
  country: string;
}

export function newBrand(): BrandRecord {
  return {
    legalName: '',
    brandName: '',
    entityType: 'PRIVATE_PROFIT',
    taxId: '',
    taxIdIssuingCountry: 'US',
    businessRegNumber: '',
    stockSymbol: '',
    stockExchange: 'NASDAQ',
    website: '',
    vertical: 'RETAIL',
    street: '',
    city: '',
    state: '',
    postalCode: '',
    country: 'US',
    firstName: '',
    lastName: '',
    contactName: '',
    email: '',
    contactEmail: '',
    phone: '',
    contactPhone: '',
    crbid: '',
    hasBrand: false,
  };
}

export const newAddress = (): AddressRecord => ({ street: '', city: '', region: '', postalCode: '', country: 'GB' });

export const ENTITY_TYPES = [
  { value: 'PRIVATE_PROFIT', label: 'Private Profit (LLC, Inc, Partnership)' },
  { value: 'PUBLIC_PROFIT', label: 'Public Profit (Publicly Traded)' },
  { value: 'NON_PROFIT', label: 'Non-Profit (501(c)(3) / Tax-Exempt)' },
  { value: 'GOVERNMENT', label: 'Government (Federal, State, Municipal)' },
  { value: 'SOLE_PROPRIETOR', label: 'Sole Proprietor (Individual / Unregistered)' },
];
export const VERTICALS = [
  { value: 'RETAIL', label: 'Retail / E-Commerce' },
  { value: 'REAL_ESTATE', label: 'Real Estate' },
  { value: 'HEALTHCARE', label: 'Healthcare / Medical' },
  { value: 'PROFESSIONAL_SERVICES', label: 'Professional / Legal / Consulting' },
  { value: 'FINANCIAL', label: 'Financial Services' },
  { value: 'TECHNOLOGY', label: 'Technology / SaaS' },
  { value: 'HOSPITALITY', label: 'Hospitality & Travel' },
  { value: 'AUTOMOTIVE', label: 'Automotive' },
  { value: 'OTHER', label: 'Other' },
];
export const STOCK_EXCHANGES = ['NASDAQ', 'NYSE', 'AMEX', 'TSX', 'LSE', 'OTHER'];
export const BRAND_COUNTRIES = [
  { label: 'United States (US)', value: 'US' },
  { label: 'Canada (CA)', value: 'CA' },
  { label: 'United Kingdom (GB)', value: 'GB' },
  { label: 'Australia (AU)', value: 'AU' },
  { label: 'Germany (DE)', value: 'DE' },
  { label: 'France (FR)', value: 'FR' },
  { label: 'Ireland (IE)', value: 'IE' },
  { label: 'Netherlands (NL)', value: 'NL' },
  { label: 'Singapore (SG)', value: 'SG' },
  { label: 'Spain (ES)', value: 'ES' },
  { label: 'Italy (IT)', value: 'IT' },
  { label: 'New Zealand (NZ)', value: 'NZ' },
  { label: 'Other International', value: 'OTHER' },
];

/** A field rule: true when the value passes, else the message. */
export type Rule = (v: unknown) => true | string;
const s = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const required = (message: string): Rule => (v) => (s(v).trim() ? true : message);

const PO_BOX = /^(p\.?o\.?\s*box|post\s+office\s+box)/i;
export const isPoBox = (street: string) => PO_BOX.test(street.trim());

export const TAX_ID_LABELS: Record<string, string> = {
  US: 'Tax ID / 9-Digit EIN *',
  CA: 'Business Number (BN / NE) *',
  GB: 'Company Reg / VAT Number (CRN) *',
  AU: 'Australian Business Number (ABN / ACN) *',
};
export const taxIdLabel = (country: string) => TAX_ID_LABELS[country] ?? 'Business Reg / Tax ID / VAT Number *';
export const taxIdMask = (country: string) => (country === 'US' ? '##-#######' : undefined);

/** The tax id rule for the issuing country. */
export function taxIdRule(country: string): Rule {
  return (v) => {
    const t = s(v).trim();
    if (country === 'US') return t.replace(/\D/g, '').length === 9 ? true : 'Valid 9-digit US EIN is required';
    if (!t) return 'Business Tax ID / Registration Number is required';
    return t.length >= 4 ? true : 'Valid business registration number is required';
  };
}

export const BRAND_RULES = {
  legalName: [required('Legal Business Name is required')],
  stockSymbol: [required('Stock symbol is required for public companies')],
  website: [required('Website URL is required')],
  street: [(v: unknown) => (s(v).trim() && !isPoBox(s(v)) ? true : 'Physical address required (P.O. Boxes not allowed)')] as Rule[],
  city: [required('City is required')],
  state: [required('State is required')],
  postalCode: [required('Postal code is required')],
  firstName: [required('First name is required')],
  lastName: [required('Last name is required')],
  email: [required('Corporate Email Address is required')],
  phone: [(v: unknown) => (s(v).length >= 10 ? true : 'Valid phone number is required')] as Rule[],
} satisfies Record<string, Rule[]>;

/** The check "Next: Choose Strategy" makes before posting the brand. */
export function brandReady(b: BrandRecord): boolean {
  return [b.legalName, b.street, b.city, b.state, b.postalCode, b.email, b.phone].every((v) => s(v).trim() !== '') && !isPoBox(b.street);
}

export const INTL_REG_LABELS: Record<string, string> = {
  GB: 'Companies House Registration Number (CRN) *',
  DE: 'Commercial Register Number (Handelsregister / HRB) *',
  AU: 'Australian Business Number (ABN / ACN) *',
  FR: 'Numéro SIREN / SIRET *',
  CA: 'Canadian Business Number (BN / NE) *',
};
export const intlRegLabel = (iso: string) => INTL_REG_LABELS[iso] ?? 'Official Business Registration Number *';

export const identityReady = (b: BrandRecord) => [b.legalName, b.businessRegNumber, b.contactName, b.contactEmail].every((v) => s(v).trim() !== '');
export const addressReady = (a: AddressRecord) => [a.street, a.city, a.postalCode].every((v) => s(v).trim() !== '') && !isPoBox(a.street);

// ---- steps ----

export type Step = 0 | 1 | 2 | 3 | 4 | IntlStep;
export const INTL_STEPS = ['intl-identity', 'intl-address', 'intl-docs', 'intl-number', 'intl-billing', 'intl-confirmation'] as const;
export type IntlStep = (typeof INTL_STEPS)[number];
export const US_STEP_LABELS = ['Country', 'Brand Identity', 'Strategy', 'Provision', 'Done'];
export const INTL_STEP_LABELS = ['Identity', 'Address', 'Documents', 'Number', 'Pricing & Billing'];

export const isIntlStep = (step: unknown): step is IntlStep => typeof step === 'string' && (INTL_STEPS as readonly string[]).includes(step);

/** Whether the back button shows, and where it goes. */
export function backTarget(step: Step): Step | null {
  if (step === 0 || step === 4 || step === 'intl-confirmation') return null;
  if (typeof step === 'number') return (step - 1) as Step;
  const i = INTL_STEPS.indexOf(step);
  return i <= 0 ? 0 : INTL_STEPS[i - 1];
}

/** The step header: labels, each marked reached when the current step is at or after it. */
export function stepHeader(step: Step): { label: string; reached: boolean }[] {
  if (isIntlStep(step)) {
    const at = INTL_STEPS.indexOf(step);
    return INTL_STEP_LABELS.map((label, i) => ({ label, reached: at >= i }));
  }
  return US_STEP_LABELS.map((label, i) => ({ label, reached: (step as number) >= i }));
}

// ---- numbers and money ----

/** "+1 (415) 555-0101" for 11 digits beginning with 1; anything else unchanged. */
export function formatNumber(v: unknown): string {
  const t = s(v);
  return /^1\d{10}$/.test(t) ? `+1 (${t.slice(1, 4)}) ${t.slice(4, 7)}-${t.slice(7)}` : t;
}

export const lastFour = (v: unknown) => s(v).replace(/\D/g, '').slice(-4);
export const defaultChannelName = (number: unknown) => `SMS/MMS (${lastFour(number)})`;
export const numberTypeLabel = (t: string) => (t === 'toll_free' ? 'Toll-Free' : t.charAt(0).toUpperCase() + t.slice(1));

/** An international number's label: locality (else the country), then whether it takes replies. */
export function intlNumberLabel(n: { d: string; locality?: string }, countryName: string, outboundOnly: boolean): string {
  return `${n.locality || countryName} • ${outboundOnly ? 'Outbound SMS Only' : 'SMS Enabled'}`;
}

// ---- regulations ----

export interface RequiredDoc {
  doc_type: string;
  title: string;
  description: string;
  required: boolean;
}

export interface Regulations {
  iso: string;
  country_name: string;
  default_card_mask: string;
  recommended_number_type: string;
  number_types_supported: string[];
  outbound_only: boolean;
  address_description: string;
  required_documents: RequiredDoc[];
  activation: number;
  monthly: number;
  outboundRate: number;
  inboundRate: number;
}

const num = (v: unknown, fallback: number) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN;
  return Number.isFinite(n) && n >= 0 ? n : fallback;
};
const obj = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** The regulations answer read defensively; null when it is not a successful answer. */
export function readRegulations(answer: unknown, iso: string): Regulations | null {
  const a = obj(answer);
  if (!answer || a.ok === false) return null;
  const pricing = obj(a.pricing);
  const usage = obj(pricing.usage_rates);
  const docs = Array.isArray(a.required_documents) ? a.required_documents : [];
  return {
    iso: s(a.iso) || iso,
    country_name: s(a.country_name),
    default_card_mask: s(a.default_card_mask),
    recommended_number_type: s(a.recommended_number_type),
    number_types_supported: Array.isArray(a.number_types_supported) ? a.number_types_supported.filter((t): t is string => typeof t === 'string') : [],
    outbound_only: a.outbound_only === true,
    address_description: s(obj(a.address_rules).description),
    required_documents: docs
      .map(obj)
      .filter((d) => s(d.doc_type))
      .map((d) => ({ doc_type: s(d.doc_type), title: s(d.title) || s(d.doc_type), description: s(d.description), required: d.required === true })),
    activation: num(obj(pricing.initial_activation).customer_price, 1.15),
    monthly: num(obj(pricing.monthly_rental).customer_price, 2.3),
    outboundRate: num(obj(usage.outbound_sms).customer, 0.046),
    inboundRate: num(obj(usage.inbound_sms).customer, 0.0086),
  };
}

export const money = (v: number) => v.toFixed(2);
export const rate = (v: number) => v.toFixed(4);

// ---- drafts ----

export interface Draft {
  country: string;
  country_name: string;
  current_step: Step;
  form_data: Record<string, unknown>;
  uploaded_docs: Record<string, unknown>[];
  selected_did: string;
  selected_inbox: string;
  auto_reply: string;
  updated_at?: number;
}

export interface DraftSource {
  country: string;
  step: Step;
  regulationsName: string;
  brand: BrandRecord;
  address: AddressRecord;
  uploadedDocs: Record<string, unknown>[];
  strategy: 'local' | 'tollfree' | 'existing';
  selectedLocal: string;
  selectedTollFree: string;
  existingNumber: string;
  selectedIntl: string;
  inbox: string;
  autoReply: string;
}

/** The draft written by the auto-save. */
export function buildDraft(src: DraftSource): Draft {
  const us = src.country === 'US';
  return {
    country: src.country,
    country_name: src.regulationsName || (us ? 'United States' : src.country),
    current_step: src.step,
    // The road's own record wins where both have a field (street, city, postal code, country).
    form_data: us ? { ...src.address, ...src.brand } : { ...src.brand, ...src.address },
    uploaded_docs: src.uploadedDocs.map((d) => ({ ...d })),
    selected_did: us ? src.selectedLocal || src.selectedTollFree || src.existingNumber : src.selectedIntl,
    selected_inbox: src.inbox,
    auto_reply: src.autoReply,
  };
}

/** Whether the auto-save skips this moment. */
export function skipAutoSave(step: Step, legalName: string): boolean {
  return (step === 0 && !legalName.trim()) || step === 4 || step === 'intl-confirmation';
}

/** The step a resumed draft opens on. */
export function resumeStep(country: string, current: unknown): Step {
  if (country === 'US') return typeof current === 'number' && Number.isInteger(current) && current >= 0 && current <= 4 ? (current as Step) : 1;
  return isIntlStep(current) ? current : 'intl-identity';
}

/** A draft as read from the platform or local storage; null when it is not one. */
export function readDraft(v: unknown): Draft | null {
  let d: unknown = v;
  if (typeof d === 'string') {
    try {
      d = JSON.parse(d);
    } catch {
      return null;
    }
  }
  const o = obj(d);
  if (!d || typeof d !== 'object' || Array.isArray(d)) return null;
  const country = s(o.country).toUpperCase() || 'US';
  return {
    country,
    country_name: s(o.country_name),
    current_step: (o.current_step as Step) ?? 0,
    form_data: obj(o.form_data),
    uploaded_docs: Array.isArray(o.uploaded_docs) ? o.uploaded_docs.map(obj).filter((x) => s(x.doc_type)) : [],
    selected_did: s(o.selected_did),
    selected_inbox: s(o.selected_inbox),
    auto_reply: s(o.auto_reply),
    updated_at: typeof o.updated_at === 'number' ? o.updated_at : undefined,
  };
}

/** Copies the draft's fields onto the brand and address records (only the keys each record has). */
export function applyFormData(form: Record<string, unknown>, brand: BrandRecord, address: AddressRecord): void {
  for (const k of Object.keys(brand) as (keyof BrandRecord)[]) {
    if (!(k in form)) continue;
    const v = form[k];
    if (k === 'hasBrand') brand.hasBrand = v === true;
    else if (typeof v === 'string') brand[k] = v;
  }
  for (const k of Object.keys(address) as (keyof AddressRecord)[]) if (typeof form[k] === 'string') address[k] = form[k] as string;
}

export const draftKey = (slug: string) => `quillmere_sms_draft_${slug}`;
