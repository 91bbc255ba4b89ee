'use strict';
// Identity verification and payment requests: the deep phone lookup, the two
// IP sources, the card-payment integration's status and payment creation,
// and the payment message an agent's page announces on the socket.

const crypto = require('node:crypto');
const { httpError, requireUser } = require('../router');
const { canSee } = require('../access');
const { nowSec } = require('../state');

const digits = (v) => String(v ?? '').replace(/\D/g, '');
const normal = (v) => (digits(v).length === 10 ? '1' + digits(v) : digits(v));

// Deep lookups of the demo phones: owners with addresses in both forms, property and area data.
const DEEP = {
  // Camila Reyes's line: a second number and an address as text.
  14155554101: {
    is_valid: true,
    line_type: 'Mobile',
    carrier: 'Pacific Wireless',
    country_calling_code: '1',
    phone: '+14155554101',
    owners: [
      {
        firstname: 'Camila',
        lastname: 'Reyes',
        gender: 'Female',
        age_range: '30-34',
        current_addresses: [{ street_line_1: '2150 Harbor View Dr', street_line_2: 'Apt 4', city: 'San Diego', state_code: 'CA', postal_code: '92101' }],
        past_addresses: ['88 Ocean Ave, Santa Cruz, CA 95060'],
        alternate_phones: ['14155559876', { phoneNumber: '14155554101' }],
        emails: ['camila.reyes@example.com', { emailAddress: 'c.reyes@mail.example' }],
      },
    ],
    property: { formattedAddress: '2150 Harbor View Dr, San Diego, CA 92101', propertyType: 'Condo', price: 685000, lastSalePrice: 612000, lastSaleDate: '2021-06-14', yearBuilt: 2004, squareFootage: 1120, bedrooms: 2, bathrooms: 2 },
    area_insights: { zip_code: '92101', credit_tier: 'Good (670-739)', avg_income: '$84,000', crime_risk: 'Moderate' },
  },
  // Olivia Hartley's line: owner by full name, address objects of the property kind.
  14155551000: {
    is_valid: true,
    line_type: 'Landline',
    carrier: 'Bay Telecom',
    country_calling_code: '1',
    phone: '+14155551000',
    owners: [
      {
        name: 'Olivia Hartley',
        current_addresses: [{ addressLine1: '41 Juniper St', addressLine2: 'Unit B', city: 'San Francisco', state: 'CA', zipCode: '94103' }],
        alternate_phones: [],
        emails: [{ email: 'olivia.h@mail.example' }],
      },
    ],
    propertyData: { addressLine1: '41 Juniper St', city: 'San Francisco', state: 'CA', zipCode: '94103', propertyType: 'Townhouse', price: 1350000 },
  },
  // Markup where names and addresses go: shown as text by the client.
  14155552008: {
    is_valid: false,
    line_type: '<b>VoIP</b>',
    carrier: '<img src=x onerror=alert(1)>',
    owners: [{ name: '<img src=x onerror=alert(1)> Vic', current_addresses: ['<script>alert(1)</script> 1 Main St'], alternate_phones: [42, null], emails: [{}] }],
    area_insights: 'not an object',
  },
};

// TEST-NET addresses. The platform's source knows some, the second source others.
const IP = {
  '203.0.113.10': { city: 'Austin', regionName: 'Texas', region: 'TX', country: 'United States', countryCode: 'US', zip: '78701', lat: 30.2672, lon: -97.7431, timezone: 'America/Chicago', isp: 'Lone Star Fiber', org: 'Lone Star Fiber LLC', as: 'AS64500 Lone Star Fiber' },
  '198.51.100.7': { city: 'London', regionName: 'England', region: 'ENG', country: 'United Kingdom', countryCode: 'GB', zip: 'EC1A', lat: 51.5074, lon: -0.1278, timezone: 'Europe/London', isp: 'Thames Broadband', org: 'Thames Broadband Ltd', as: 'AS64501 Thames Broadband' },
  '203.0.113.99': { city: '<img src=x onerror=alert(1)>', regionName: 7, country: ['x'], countryCode: 42, lat: 'north', lon: null, timezone: 'Not/AZone', isp: { x: 1 }, org: '<b>org</b>', as: '' },
};
const SECOND_SOURCE_ONLY = new Set(['198.51.100.7']);
const FAILING = new Set(['192.0.2.66']);

function ipAnswer(ip, source) {
  if (FAILING.has(ip)) return { status: 'fail', message: 'reserved range', query: ip };
  const known = IP[ip];
  if (!known || (source === 'platform' && SECOND_SOURCE_ONLY.has(ip))) return { ok: true };
  return { status: 'success', query: ip, ...known };
}

function register(router, sim) {
  const state = () => sim.state;
  // The card-payment integration as a test set it (POST /__sim/integrations).
  let integration = { connected: true, currency: 'USD', auto_update_stage: 's5' };
  const payments = new Map(); // id -> payment record, until reset
  const reset = sim.reset;
  sim.reset = () => {
    reset();
    integration = { connected: true, currency: 'USD', auto_update_stage: 's5' };
    payments.clear();
  };

  router.add('GET', '/proc2/contacts?a=deeplookup', 'query', (ctx) => {
    const user = requireUser(ctx);
    let phone = normal(ctx.query.p);
    const id = String(ctx.query.i || '');
    if (phone.length < 11 && id) {
      const contact = state().contacts.find((c) => c.id === id);
      const row = state().conversations.get(id);
      if (contact) phone = normal(contact.p);
      else if (row && canSee(state(), user, row)) phone = normal(row.tc);
    }
    const deep = DEEP[phone];
    return deep ? { ok: true, deep } : { ok: true };
  });

  router.add('GET', '/proc2/contacts?a=ip', 'query', (ctx) => {
    requireUser(ctx);
    return ipAnswer(String(ctx.query.ip || ''), 'platform');
  });
  router.add('GET', '/proc/super?a=ip', 'query', (ctx) => {
    requireUser(ctx);
    return ipAnswer(String(ctx.query.ip || ''), 'second');
  });

  router.add('GET', '/proc/integrations?a=get', 'query', (ctx) => {
    requireUser(ctx);
    return { ok: true, integrations: { stripe: { ...integration } } };
  });

  // { connected, currency, auto_update_stage }: the integration's state until the next reset.
  router.add('POST', '/__sim/integrations', async (ctx) => {
    const body = await ctx.body();
    if (typeof body.connected === 'boolean') integration.connected = body.connected;
    if (typeof body.currency === 'string') integration.currency = body.currency;
    if (typeof body.auto_update_stage === 'string') integration.auto_update_stage = body.auto_update_stage;
    return { ok: true, stripe: { ...integration } };
  });

  router.add('POST', '/proc/integrations?a=create_payment_request', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const b = await ctx.body();
    if (typeof b.amount !== 'number' || !Number.isFinite(b.amount) || b.amount <= 0) return { ok: false, err: 'Amount must be a number above 0' };
    if (typeof b.description !== 'string' || !b.description.trim()) return { ok: false, err: 'A description is required' };
    const row = state().conversations.get(String(b.chat_id || ''));
    if (!row || !canSee(state(), user, row)) throw httpError(404, 'Conversation not found');
    const id = `pay_${crypto.randomBytes(6).toString('hex')}`;
    const origin = `http://${ctx.req.headers.host || '127.0.0.1'}`;
    const payment = {
      id,
      amount: Math.round(b.amount * 100) / 100,
      currency: typeof b.currency === 'string' && b.currency ? b.currency : integration.currency,
      description: b.description.trim(),
      status: 'pending',
      payment_method: '',
      paid_at: 0,
      shortlink: `${origin}/p/${id.slice(4)}`,
      chat_id: row.id,
      target_stage: String(b.target_stage || ''),
    };
    payments.set(id, payment);
    return { ok: true, payment };
  });

  // The lead of a conversation whose customer booked a proposed slot (form:
  // `id` the conversation id, `stage`, `stage_name`): kept on the row.
  router.add('POST', '/proc/contacts?a=update_stage', ['form', 'multipart'], async (ctx) => {
    const user = requireUser(ctx);
    const b = await ctx.body();
    const row = state().conversations.get(String(b.id || ''));
    if (!row || !canSee(state(), user, row)) throw httpError(404, 'Conversation not found');
    if (typeof b.stage !== 'string' || !b.stage) throw httpError(400, 'stage is required');
    Object.assign(row, { stage: b.stage, stage_name: typeof b.stage_name === 'string' ? b.stage_name : '' });
    return { ok: true };
  });

  // `r` "msg" with `ty` "payment" from an agent's page: the payment message joins the thread.
  sim.clientMessageFrame = (client, frame) => {
    if (frame.ty !== 'payment' || !frame.payment || typeof frame.payment !== 'object') return false;
    const made = payments.get(String(frame.payment.id || ''));
    const row = state().conversations.get(String(frame.cid || ''));
    const user = state().users.find((u) => u.id === client.uid);
    if (!made || !row || !user || made.chat_id !== row.id || !canSee(state(), user, row)) {
      sim.log(`payment frame for an unknown payment or conversation dropped (user ${client.uid})`);
      return true;
    }
    const list = state().messages.get(row.id) || [];
    if (list.some((m) => m.id === made.id)) return true;
    const d = nowSec();
    const b = typeof frame.b === 'string' ? frame.b : '';
    list.push({ id: made.id, c: row.id, b, d, os: state().org.id, oc: row.c, s: client.uid, f: client.uid, st: 'delivered', status: 'delivered', ty: 'payment', payment: made });
    state().messages.set(row.id, list);
    Object.assign(row, { b, d, s: client.uid });
    return true;
  };
}

module.exports = { register, DEEP, IP };
