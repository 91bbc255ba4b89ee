'use strict';
// SMS number set-up: the country directory and each country's regulations,
// the campaign-registry brand, drafts, portability checks, local and toll-free
// number searches, provisioning (a new `tw` channel, pending while carriers
// propagate its route), hosted-number orders, regulatory documents and the
// international bundle (a channel in "Pending Carrier Verification").

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId, nowSec } = require('../state');

const MAX_DOC_BYTES = 8 * 1024 * 1024;
const DOC_TYPES = /\.(pdf|png|jpe?g)$/i;
const PO_BOX = /^(p\.?o\.?\s*box|post\s+office\s+box)/i;

const C = (iso, name, dial, flag, capabilities, number_types, regulatory_type, extra = {}) => ({ iso, name, dial_code: dial, flag, capabilities, number_types, regulatory_type, ...extra });
const SMV = ['SMS', 'MMS', 'Voice'];
const SV = ['SMS', 'Voice'];
// More than the client's built-in list: Sweden brings its own badges, Egypt is outbound-only.
const COUNTRIES = [
  C('US', 'United States', '+1', '🇺🇸', SMV, ['local', 'toll_free'], 'tcr_10dlc', { pinned: true }),
  C('CA', 'Canada', '+1', '🇨🇦', SMV, ['local', 'toll_free'], 'tcr_10dlc'),
  C('GB', 'United Kingdom', '+44', '🇬🇧', SMV, ['mobile', 'local', 'toll_free'], 'identity_bundle'),
  C('AU', 'Australia', '+61', '🇦🇺', SMV, ['mobile', 'local'], 'identity_bundle'),
  C('DE', 'Germany', '+49', '🇩🇪', SV, ['mobile', 'local'], 'local_address_required'),
  C('FR', 'France', '+33', '🇫🇷', SV, ['mobile', 'local'], 'local_address_required'),
  C('IN', 'India', '+91', '🇮🇳', SV, ['mobile', 'local'], 'identity_bundle', { outbound_only: true }),
  C('BR', 'Brazil', '+55', '🇧🇷', SV, ['local'], 'identity_bundle', { outbound_only: true }),
  C('MX', 'Mexico', '+52', '🇲🇽', SV, ['local'], 'identity_bundle', { outbound_only: true }),
  C('JP', 'Japan', '+81', '🇯🇵', SV, ['local'], 'local_address_required'),
  C('IE', 'Ireland', '+353', '🇮🇪', SV, ['mobile', 'local'], 'identity_bundle'),
  C('NL', 'Netherlands', '+31', '🇳🇱', SV, ['mobile', 'local'], 'identity_bundle'),
  C('SG', 'Singapore', '+65', '🇸🇬', SV, ['mobile', 'local'], 'identity_bundle'),
  C('ES', 'Spain', '+34', '🇪🇸', SV, ['mobile', 'local'], 'local_address_required'),
  C('IT', 'Italy', '+39', '🇮🇹', SV, ['mobile', 'local'], 'local_address_required'),
  C('NZ', 'New Zealand', '+64', '🇳🇿', SV, ['mobile', 'local'], 'identity_bundle'),
  C('AR', 'Argentina', '+54', '🇦🇷', SV, ['local'], 'identity_bundle', { outbound_only: true }),
  C('SE', 'Sweden', '+46', '🇸🇪', SV, ['mobile'], 'identity_bundle', { badges: ['mobile_sms_only', 'national_id'] }),
  C('PL', 'Poland', '+48', '🇵🇱', SV, ['mobile', 'local'], 'identity_bundle'),
  C('ZA', 'South Africa', '+27', '🇿🇦', SV, ['mobile'], 'identity_bundle'),
  C('EG', 'Egypt', '+20', '🇪🇬', SV, ['mobile'], 'identity_bundle', { outbound_only: true }),
];

const DOCS = {
  identity_bundle: [
    { doc_type: 'business_registration', title: 'Certificate of Incorporation', description: 'Company registration certificate issued by the national registry.', required: true },
    { doc_type: 'proof_of_address', title: 'Proof of Business Address', description: 'Utility bill or bank statement from the last 3 months.', required: true },
    { doc_type: 'representative_id', title: 'Representative Photo ID', description: 'Passport or national ID of the authorised representative.', required: false },
  ],
  local_address_required: [
    { doc_type: 'business_registration', title: 'Commercial Register Extract', description: 'Extract from the commercial register, less than 3 months old.', required: true },
    { doc_type: 'local_address', title: 'In-Country Address Proof', description: 'Lease or utility bill showing an address in the country.', required: true },
    { doc_type: 'representative_id', title: 'Director National ID', description: 'Government-issued photo ID of a director.', required: true },
  ],
};

const round = (v, d) => Math.round(v * 10 ** d) / 10 ** d;

function regulations(country) {
  const wholesale = { GB: [1, 2, 0.04, 0.0075], DE: [2, 3.5, 0.08, 0.006], EG: [3, 6, 0.09, 0] }[country.iso] || [1.5, 2.5, 0.05, 0.008];
  const marked = (v) => round(v * 1.15, 4);
  return {
    ok: true,
    iso: country.iso,
    country_name: country.name,
    default_card_mask: 'Visa ending in 4242 (exp 08/29)',
    recommended_number_type: country.number_types.includes('mobile') ? 'mobile' : country.number_types[0],
    number_types_supported: country.number_types,
    outbound_only: !!country.outbound_only,
    address_rules: {
      description:
        country.regulatory_type === 'local_address_required'
          ? `A registered business address inside ${country.name} is required; virtual offices are refused.`
          : `Your registered business address; it need not be in ${country.name}.`,
    },
    required_documents: DOCS[country.regulatory_type] || DOCS.identity_bundle,
    pricing: {
      initial_activation: { customer_price: marked(wholesale[0]) },
      monthly_rental: { customer_price: marked(wholesale[1]) },
      usage_rates: { outbound_sms: { customer: marked(wholesale[2]) }, inbound_sms: { customer: country.outbound_only ? 0 : marked(wholesale[3]) } },
    },
  };
}

const LOCALITIES = { 408: ['San Jose', 'SNJS'], 415: ['San Francisco', 'SNFC'], 212: ['New York', 'NWYRCYZN01'], 512: ['Austin', 'AUSTIN'] };
const digits = (v) => String(v ?? '').replace(/\D/g, '');

function adminOf(ctx) {
  const user = requireUser(ctx);
  if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
  return user;
}

function register(router, sim) {
  const sms = () => (sim.state.sms ||= { brand: null, draft: null, docs: new Map(), orders: [] });
  const get = (action, fn) => router.add('GET', `/proc/chan?a=${action}`, (ctx) => fn(ctx, adminOf(ctx)));
  const post = (action, enc, fn) => {
    const handler = (ctx) => fn(ctx, adminOf(ctx));
    if (enc) router.add('POST', `/proc/chan?a=${action}`, enc, handler);
    else router.add('POST', `/proc/chan?a=${action}`, handler);
  };

  function addNumberChannel({ d, g, n, fr, st }) {
    const { state } = sim;
    const inbox = state.inboxes.find((b) => b.id === g);
    if (!inbox) return null;
    const id = newId();
    const chan = { id, c: 'tw', n: n || `SMS/MMS (${d.slice(-4)})`, oc: d, g: inbox.id, gn: inbox.n, fr: fr || '', d: nowSec() };
    if (st) chan.st = st;
    state.channels.push(chan);
    return chan;
  }
  const taken = (d) => sim.state.channels.some((c) => digits(c.oc) === d);

  get('getSmsCountries', () => ({ ok: true, countries: COUNTRIES }));

  get('getCountryRegulations', (ctx) => {
    const iso = String(ctx.query.iso || '').toUpperCase();
    const country = COUNTRIES.find((c) => c.iso === iso);
    if (!country) return { ok: false, err: `No regulations on file for ${iso || 'this country'}` };
    return regulations(country);
  });

  get('getSmsBrandInfo', () => {
    const { org } = sim.state;
    const b = sms().brand;
    return { ok: true, os: org.slug || 'harbourpine', org: b || { legalName: org.name, website: org.website, phone: digits(org.phone).slice(-10) }, crbid: b ? b.crbid : '', hasBrand: !!b };
  });

  post('saveSmsBrand', 'json', async (ctx) => {
    const b = await ctx.body();
    for (const k of ['legalName', 'street', 'city', 'state', 'postalCode', 'email', 'phone']) {
      if (!String(b[k] ?? '').trim()) return { ok: false, err: `Missing ${k}` };
    }
    if (PO_BOX.test(String(b.street).trim())) return { ok: false, err: 'The Campaign Registry does not accept P.O. boxes.' };
    const crbid = (sms().brand && sms().brand.crbid) || `B${crypto.randomBytes(3).toString('hex').toUpperCase()}`;
    sms().brand = { ...b, crbid, hasBrand: true };
    return { ok: true, crbid };
  });

  get('getSmsDraft', () => {
    const draft = sms().draft;
    return { ok: true, hasDraft: !!draft, draft: draft || null };
  });

  post('saveSmsDraft', 'json', async (ctx) => {
    const body = await ctx.body();
    if (!body || typeof body !== 'object' || Array.isArray(body)) throw httpError(400, 'draft must be a JSON object');
    sms().draft = { ...body, updated_at: nowSec() };
    return { ok: true };
  });

  post('deleteSmsDraft', 'query', () => {
    sms().draft = null;
    return { ok: true };
  });

  // By the number's last digit: 1 a mobile, 9 not portable, else a portable landline.
  get('checkPortability', (ctx) => {
    const d = digits(ctx.query.d);
    if (d.length < 10) return { ok: false, err: 'Enter a 10-digit number' };
    const last = d.slice(-1);
    if (last === '1') return { ok: true, canHost: false, isMobile: true, carrier: 'Verizon Wireless', type: 'mobile' };
    if (last === '9') return { ok: true, canHost: false, isMobile: false, carrier: 'Frontier', type: 'landline' };
    return { ok: true, canHost: true, isMobile: false, carrier: 'AT&T Business', type: 'landline' };
  });

  post('submitHostedNumber', 'multipart', async (ctx) => {
    const b = await ctx.body();
    const d = digits(b.did);
    if (d.length < 10) return { ok: false, err: 'A 10-digit number is required' };
    if (!String(b.adminName || '').trim() || !String(b.jobTitle || '').trim()) return { ok: false, err: 'Signer name and title are required' };
    if (b.bill && typeof b.bill === 'object' && !/\.pdf$/i.test(b.bill.name || '')) return { ok: false, err: 'The phone bill must be a PDF' };
    const did = d.length === 10 ? `1${d}` : d;
    if (taken(did)) return { ok: false, err: 'This number is already a channel' };
    const chan = addNumberChannel({ d: did, g: b.g, n: b.n, fr: b.fr, st: 'Pending Carrier Verification' });
    if (!chan) return { ok: false, err: 'Unknown inbox' };
    sms().orders.push({ id: chan.id, did, signed: String(b.signatureData || '').startsWith('data:image/png;base64,'), bill: b.bill ? b.bill.name : '' });
    return { ok: true, id: chan.id, did };
  });

  // Area code 000 has no numbers left.
  get('getLocalDids', (ctx) => {
    const area = digits(ctx.query.area);
    if (area.length !== 3) return { ok: false, err: 'A 3-digit area code is required' };
    if (area === '000') return { ok: true, dids: [] };
    const [locality, rate_center] = LOCALITIES[area] || ['Springfield', `RC${area}`];
    const dids = [];
    for (let i = 0; dids.length < 4 && i < 20; i++) {
      const d = `1${area}555${String(200 + i).padStart(4, '0')}`;
      if (!taken(d)) dids.push({ d, locality, rate_center });
    }
    return { ok: true, dids };
  });

  get('getAvailDid', () => ({ ok: true, dids: ['18885550140', '18775550141', '18445550142'].filter((d) => !taken(d)).map((d) => ({ d })) }));

  for (const [action, kind] of [['provisionLocal10dlc', 'local'], ['provisionTfn', 'toll-free']]) {
    post(action, 'json', async (ctx) => {
      const b = await ctx.body();
      const d = digits(b.d);
      if (d.length !== 11) return { ok: false, err: `Choose a ${kind} number` };
      if (taken(d)) return { ok: false, err: 'This number was just taken. Search again.' };
      const chan = addNumberChannel({ d, g: b.g, n: b.n, fr: b.fr });
      if (!chan) return { ok: false, err: 'Unknown inbox' };
      return { ok: true, did: d, id: chan.id };
    });
  }

  get('getIntlDids', (ctx) => {
    const iso = String(ctx.query.iso || '').toUpperCase();
    const type = String(ctx.query.type || 'mobile');
    const country = COUNTRIES.find((c) => c.iso === iso);
    if (!country || !country.number_types.includes(type)) return { ok: true, dids: [] };
    // No toll-free numbers are in stock anywhere.
    if (type === 'toll_free') return { ok: true, dids: [] };
    const dial = digits(country.dial_code);
    const localities = { GB: ['London', 'Manchester'], DE: ['Berlin', 'Munich'] }[iso] || [];
    return { ok: true, dids: [0, 1, 2].map((i) => ({ d: `${dial}${type === 'mobile' ? '7' : '2'}${String(700000000 + i * 1111).slice(0, 9)}`, locality: localities[i] || '' })) };
  });

  post('uploadRegulatoryDoc', 'multipart', async (ctx) => {
    const b = await ctx.body();
    const file = b.file;
    if (!file || typeof file !== 'object') return { ok: false, err: 'No file received' };
    if (file.size > MAX_DOC_BYTES) return { ok: false, err: 'File exceeds the 8 MB limit' };
    if (!DOC_TYPES.test(file.name || '')) return { ok: false, err: 'Only PDF, PNG or JPG files are accepted' };
    const docType = String(b.doc_type || '').trim();
    if (!docType) return { ok: false, err: 'doc_type is required' };
    const doc = { ok: true, id: newId(), doc_type: docType, iso: String(b.iso || ''), file_name: file.name, size: file.size };
    sms().docs.set(doc.id, doc);
    return doc;
  });

  post('submitIntlRegulatoryBundle', 'json', async (ctx) => {
    const b = await ctx.body();
    const country = COUNTRIES.find((c) => c.iso === String(b.country || '').toUpperCase());
    if (!country) return { ok: false, err: 'Unknown country' };
    const d = digits(b.phone_number);
    if (!d) return { ok: false, err: 'Choose a number' };
    if (!b.brand || !String(b.brand.legalName || '').trim()) return { ok: false, err: 'The legal company name is required' };
    if (!b.address || PO_BOX.test(String(b.address.street || '').trim())) return { ok: false, err: 'A physical street address is required' };
    const docs = Array.isArray(b.uploaded_docs) ? b.uploaded_docs : [];
    const have = new Set(docs.filter((x) => x && sms().docs.has(x.id)).map((x) => x.doc_type));
    const missing = regulations(country).required_documents.filter((r) => r.required && !have.has(r.doc_type));
    if (missing.length) return { ok: false, err: `Missing document: ${missing[0].title}` };
    if (taken(d)) return { ok: false, err: 'This number is already a channel' };
    const chan = addNumberChannel({ d, g: b.inbox_id, n: b.channel_name, fr: b.auto_reply, st: 'Pending Carrier Verification' });
    if (!chan) return { ok: false, err: 'Unknown inbox' };
    sms().draft = null;
    const price = regulations(country).pricing;
    return { ok: true, id: chan.id, bundle_id: `BU${crypto.randomBytes(4).toString('hex')}`, status: 'pending-review', phone_number: d, activation_fee: price.initial_activation.customer_price, monthly_fee: price.monthly_rental.customer_price };
  });
}

module.exports = { register, COUNTRIES, MAX_DOC_BYTES };
