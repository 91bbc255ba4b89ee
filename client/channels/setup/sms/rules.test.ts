// The SMS set-up's rule tables: directory, badges, search and order, field
// rules, steps, drafts and resuming, regulations answers and number display.

import { describe, expect, it } from 'vitest';
import { badgesOf, countrySummary, FALLBACK_COUNTRIES, isOutboundOnly, popularCountries, readDirectory, searchCountries, tooltipSummary, type SmsCountry } from './countries';
import {
  BRAND_RULES,
  backTarget,
  brandReady,
  buildDraft,
  formatNumber,
  intlNumberLabel,
  intlRegLabel,
  money,
  newAddress,
  newBrand,
  numberTypeLabel,
  rate,
  readDraft,
  readRegulations,
  resumeStep,
  skipAutoSave,
  stepHeader,
  taxIdLabel,
  taxIdRule,
  type DraftSource,
  type Step,
} from './rules';

const country = (over: Partial<SmsCountry>): SmsCountry => ({ iso: 'ZZ', name: 'Zedland', dial_code: '+999', capabilities: ['SMS'], number_types: ['mobile'], regulatory_type: 'identity_bundle', ...over });

describe('country directory', () => {
  it.each<[string, unknown]>([
    ['a failed call', null],
    ['an empty list', { ok: true, countries: [] }],
    ['an HTML page', '<html>oops</html>'],
    ['rows without iso or name', { countries: [{ name: 'Nowhere' }, { iso: 'X1', name: 'Bad' }, 'US'] }],
  ])('%s gives the 17 built-in countries, US first', (_, answer) => {
    const dir = readDirectory(answer);
    expect(dir.fallback).toBe(true);
    expect(dir.countries).toHaveLength(17);
    expect(dir.countries[0].iso).toBe('US');
    expect(dir.countries.filter((c) => c.outbound_only).map((c) => c.iso)).toEqual(['IN', 'AR', 'BR', 'MX']);
  });

  it('takes the platform list, with missing lists empty and names kept as text', () => {
    const dir = readDirectory({ countries: [{ iso: 'eg', name: '<b>Egypt</b>', outbound_only: true }] });
    expect(dir.fallback).toBe(false);
    expect(dir.countries).toEqual([expect.objectContaining({ iso: 'EG', name: '<b>Egypt</b>', capabilities: [], number_types: [], outbound_only: true })]);
  });

  it('searches by name, iso or dial code, and sorts US first, then by name', () => {
    const all = FALLBACK_COUNTRIES;
    expect(searchCountries(all, ' UNITED ').map((c) => c.iso)).toEqual(['US', 'GB']);
    expect(searchCountries(all, 'nz').map((c) => c.iso)).toEqual(['NZ']);
    expect(searchCountries(all, '+1').map((c) => c.iso)).toEqual(['US', 'CA']);
    expect(searchCountries(all, '').slice(0, 4).map((c) => c.iso)).toEqual(['US', 'AR', 'AU', 'BR']);
    expect(popularCountries([...all].reverse()).map((c) => c.iso)).toEqual(['US', 'CA', 'GB', 'AU', 'DE', 'FR']);
  });
});

describe('country badges', () => {
  const ids = (c: SmsCountry) => badgesOf(c).map((b) => b.id);
  it.each<[string, Partial<SmsCountry>, string[]]>([
    ['its own list wins', { iso: 'US', badges: ['mms', 'nonsense'] }, ['mms']],
    ['outbound_only flag', { outbound_only: true }, ['outbound_only']],
    ['outbound iso', { iso: 'VN' }, ['outbound_only', 'sender_id']],
    ['local address by type', { regulatory_type: 'local_address_required' }, ['local_address']],
    ['national id flag', { national_id_required: true }, ['national_id']],
    ['sender id flag', { sender_id_required: true }, ['sender_id']],
    ['mobile only flag', { mobile_sms_only: true }, ['mobile_sms_only']],
    ['MMS capability', { capabilities: ['SMS', 'MMS'] }, ['mms']],
    ['10DLC by type', { regulatory_type: 'tcr_10dlc' }, ['tcr_10dlc']],
    ['toll-free numbers', { number_types: ['toll_free'] }, ['toll_free']],
    ['GB by iso', { iso: 'GB', capabilities: [], number_types: [] }, ['mobile_sms_only', 'mms', 'toll_free']],
    ['nothing applies', {}, ['sms_ready']],
  ])('%s', (_, over, want) => {
    expect(ids(country(over))).toEqual(want);
  });

  it('summarises a country in its tooltip and its summary line', () => {
    expect(tooltipSummary(country({ iso: 'DE', name: 'Germany', dial_code: '+49', regulatory_type: 'local_address_required' }))).toBe(
      'Germany (+49): Local Address Req. • National ID Req. • Mobile SMS Only',
    );
    expect(countrySummary(country({ iso: 'US' }), false)).toBe('North American 10DLC & Hosted LOA Workflow');
    expect(countrySummary(country({}), true)).toBe('Outbound SMS Only (Inbound SMS not supported by local carriers)');
    expect(countrySummary(country({ regulatory_type: 'local_address_required' }), false)).toBe('Requires In-Country Registered Address & Identity Verification');
    expect(countrySummary(country({}), false)).toBe('Requires Carrier Telecom Regulatory Verification');
  });

  it('counts a country outside the list as outbound-only when its regulations say so', () => {
    expect(isOutboundOnly('ZZ', null)).toBe(false);
    expect(isOutboundOnly('ZZ', { outbound_only: true })).toBe(true);
    expect(isOutboundOnly('EG', { outbound_only: false })).toBe(true);
  });
});

describe('brand field rules', () => {
  const street = BRAND_RULES.street[0];
  it.each([
    ['P.O. Box 12', false],
    ['post office box 9', false],
    ['PO BOX 3', false],
    ['p.o.box 7', false],
    ['Box Hill Road 3', true],
    ['12 Post Office Road', true],
    ['', false],
  ])('street %j accepted: %s', (v, ok) => {
    expect(street(v) === true).toBe(ok);
  });

  it.each([
    ['US', '12-3456789', true],
    ['US', '123456789', true],
    ['US', '1234567', 'Valid 9-digit US EIN is required'],
    ['CA', '', 'Business Tax ID / Registration Number is required'],
    ['GB', 'AB1', 'Valid business registration number is required'],
    ['GB', '0123', true],
  ])('%s tax id %j → %s', (c, v, want) => {
    expect(taxIdRule(c)(v)).toBe(want);
  });

  it('labels the tax id and the registration number per country', () => {
    expect(['US', 'CA', 'GB', 'AU', 'FR'].map(taxIdLabel)).toEqual([
      'Tax ID / 9-Digit EIN *',
      'Business Number (BN / NE) *',
      'Company Reg / VAT Number (CRN) *',
      'Australian Business Number (ABN / ACN) *',
      'Business Reg / Tax ID / VAT Number *',
    ]);
    expect(['GB', 'DE', 'FR', 'JP'].map(intlRegLabel)).toEqual([
      'Companies House Registration Number (CRN) *',
      'Commercial Register Number (Handelsregister / HRB) *',
      'Numéro SIREN / SIRET *',
      'Official Business Registration Number *',
    ]);
  });

  it('needs the phone at 10 characters, and every listed field before the brand is posted', () => {
    expect(BRAND_RULES.phone[0]('(408) 555-01')).toBe(true);
    expect(BRAND_RULES.phone[0]('(408) 55')).toBe('Valid phone number is required');
    const b = { ...newBrand(), legalName: 'Acme', street: '1 Main St', city: 'X', state: 'CA', postalCode: '9', email: 'a@b.c', phone: '(408) 555-0100' };
    expect(brandReady(b)).toBe(true);
    expect(brandReady({ ...b, street: 'P.O. Box 1' })).toBe(false);
    expect(brandReady({ ...b, state: ' ' })).toBe(false);
  });
});

describe('steps', () => {
  it.each<[Step, Step | null]>([
    [0, null],
    [1, 0],
    [3, 2],
    [4, null],
    ['intl-identity', 0],
    ['intl-docs', 'intl-address'],
    ['intl-billing', 'intl-number'],
    ['intl-confirmation', null],
  ])('back from %j → %j', (from, to) => {
    expect(backTarget(from)).toBe(to);
  });

  it('marks reached steps in the header of each road', () => {
    expect(stepHeader(2).map((h) => [h.label, h.reached])).toEqual([['Country', true], ['Brand Identity', true], ['Strategy', true], ['Provision', false], ['Done', false]]);
    expect(stepHeader('intl-docs').filter((h) => h.reached).map((h) => h.label)).toEqual(['Identity', 'Address', 'Documents']);
  });

  it.each<[string, unknown, Step]>([
    ['US', 3, 3],
    ['US', '3', 1],
    ['US', 'intl-docs', 1],
    ['US', 9, 1],
    ['GB', 'intl-docs', 'intl-docs'],
    ['GB', 2, 'intl-identity'],
    ['GB', undefined, 'intl-identity'],
  ])('resuming %s at %j opens %j', (c, at, want) => {
    expect(resumeStep(c, at)).toBe(want);
  });

  it.each<[Step, string, boolean]>([
    [0, '', true],
    [0, 'Acme', false],
    [2, '', false],
    [4, 'Acme', true],
    ['intl-confirmation', 'Acme', true],
    ['intl-docs', '', false],
  ])('auto-save at step %j with legal name %j skipped: %s', (step, name, skip) => {
    expect(skipAutoSave(step, name)).toBe(skip);
  });
});

describe('drafts', () => {
  const src = (over: Partial<DraftSource>): DraftSource => ({
    country: 'US',
    step: 3,
    regulationsName: '',
    brand: { ...newBrand(), legalName: 'Acme', street: '1 Main St' },
    address: newAddress(),
    uploadedDocs: [],
    strategy: 'local',
    selectedLocal: '',
    selectedTollFree: '',
    existingNumber: '',
    selectedIntl: '',
    inbox: 'i-main',
    autoReply: 'Hi',
    ...over,
  });

  it.each<[string, Partial<DraftSource>, Record<string, unknown>]>([
    ['US with a local number', { selectedLocal: '14085550200', selectedTollFree: '18885550140' }, { country_name: 'United States', selected_did: '14085550200' }],
    ['US with only a toll-free number', { selectedTollFree: '18885550140', existingNumber: '4155550100' }, { selected_did: '18885550140' }],
    ['US hosted', { existingNumber: '(415) 555-0100' }, { selected_did: '(415) 555-0100' }],
    ['GB with regulations', { country: 'GB', step: 'intl-number', regulationsName: 'United Kingdom', selectedIntl: '447700000000', selectedLocal: '14085550200' }, { country_name: 'United Kingdom', selected_did: '447700000000', current_step: 'intl-number' }],
    ['a country without regulations', { country: 'ZZ', step: 'intl-identity' }, { country_name: 'ZZ', selected_did: '' }],
  ])('%s', (_, over, want) => {
    const d = buildDraft(src(over));
    expect(d).toMatchObject({ selected_inbox: 'i-main', auto_reply: 'Hi', ...want });
    expect(d.form_data.legalName).toBe('Acme');
  });

  it('keeps the US brand street over an empty address, and the international address over the brand', () => {
    expect(buildDraft(src({})).form_data).toMatchObject({ street: '1 Main St', country: 'US' });
    const intl = buildDraft(src({ country: 'GB', address: { ...newAddress(), street: '2 High St' } }));
    expect(intl.form_data).toMatchObject({ street: '2 High St', country: 'GB' });
  });

  it.each([
    ['text that does not parse', '{"country":'],
    ['a list', '[1]'],
    ['nothing', null],
  ])('%s is no draft', (_, v) => {
    expect(readDraft(v)).toBeNull();
  });

  it('reads a draft defensively', () => {
    expect(readDraft('{"country":"gb","uploaded_docs":[{"doc_type":"a"},{"x":1}],"form_data":"bad"}')).toMatchObject({ country: 'GB', uploaded_docs: [{ doc_type: 'a' }], form_data: {} });
  });
});

describe('regulations and numbers', () => {
  it('reads an answer with missing fields using the default prices', () => {
    const r = readRegulations({ ok: true, required_documents: [{ doc_type: 'id', title: '<i>ID</i>' }, { title: 'no type' }] }, 'ZZ')!;
    expect(r).toMatchObject({ iso: 'ZZ', activation: 1.15, monthly: 2.3, outboundRate: 0.046, inboundRate: 0.0086, default_card_mask: '' });
    expect(r.required_documents).toEqual([{ doc_type: 'id', title: '<i>ID</i>', description: '', required: false }]);
    expect(readRegulations({ ok: false, err: 'x' }, 'ZZ')).toBeNull();
    expect(readRegulations(null, 'ZZ')).toBeNull();
  });

  it.each([
    ['14155550101', '+1 (415) 555-0101'],
    ['4155550101', '4155550101'],
    ['24155550101', '24155550101'],
    ['447700900123', '447700900123'],
  ])('shows %s as %s', (n, want) => {
    expect(formatNumber(n)).toBe(want);
  });

  it('labels numbers, types and money', () => {
    expect(intlNumberLabel({ d: '1', locality: 'London' }, 'United Kingdom', false)).toBe('London • SMS Enabled');
    expect(intlNumberLabel({ d: '1' }, 'Egypt', true)).toBe('Egypt • Outbound SMS Only');
    expect(['toll_free', 'mobile', 'local'].map(numberTypeLabel)).toEqual(['Toll-Free', 'Mobile', 'Local']);
    expect([money(1.15), money(2.3), rate(0.046), rate(0.0086)]).toEqual(['1.15', '2.30', '0.0460', '0.0086']);
  });
});
