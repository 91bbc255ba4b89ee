import { describe, expect, it } from 'vitest';
import { availabilityVerdict, cleanUsername, finishBody, firstNumberWithoutWa, manualAddress, manualAutoReply, manualName, refusedAssignStatus, signupSessionFrom, usernameProblem } from './waRules';

describe('usernames', () => {
  it.each([
    ['@Shop.Name', 'shop.name', null],
    ['@@shop ', '@shop', 'format'],
    ['abc', 'abc', null],
    ['a_b', 'a_b', null],
    ['ab', 'ab', 'format'],
    ['.shop', '.shop', 'format'],
    ['shop.', 'shop.', 'format'],
    ['x'.repeat(35), 'x'.repeat(35), null],
    ['x'.repeat(36), 'x'.repeat(36), 'format'],
    ['shop name', 'shop name', 'format'],
    ['', '', 'idle'],
  ])('%j is cleaned to %j (%s)', (typed, cleaned, status) => {
    expect(cleanUsername(typed)).toBe(cleaned);
    expect(usernameProblem(cleaned)?.status ?? null).toBe(status);
  });

  it('says which rule failed', () => {
    expect(usernameProblem('ab')?.message).toBe('Username must be at least 3 characters.');
    expect(usernameProblem('x'.repeat(36))?.message).toBe('Username cannot exceed 35 characters.');
    expect(usernameProblem('shop.')?.message).toBe('Use lowercase letters, numbers, underscores, or periods. Cannot start or end with a period.');
  });

  it.each([
    [{ available: true, status: 'RESERVED_FOR_YOU' }, { status: 'available', message: '@shop is available!', metaStatus: 'RESERVED_FOR_YOU' }],
    [{ available: true }, { status: 'available', metaStatus: 'reserved' }],
    [{ available: false, reason: 'fb_page_linked' }, { status: 'fb_page_linked', message: 'Associated with an unlinked Facebook Page.', raw: false }],
    [{ available: false, reason: 'rate_limited', err: 'Slow down' }, { status: 'rate_limited', message: 'Slow down', raw: true }],
    [{ available: false, reason: 'format' }, { status: 'format', message: 'Format invalid.' }],
    [{ available: false, err: 'Held by <b>someone</b>' }, { status: 'taken', message: 'Held by <b>someone</b>', raw: true }],
    [null, { status: 'taken', message: '@shop is not available.' }],
  ])('availability answer %j', (answer, verdict) => expect(availabilityVerdict('shop', answer)).toMatchObject(verdict));

  it.each([
    ['Username is reserved for a Facebook Page owner', 'fb_page_linked'],
    ['Meta Rate Limit reached', 'rate_limited'],
    ['changed too many times', 'rate_limited'],
    ['taken', 'taken'],
    ['', 'taken'],
  ])('a refused assignment %j leaves %s', (err, status) => expect(refusedAssignStatus(err)).toBe(status));
});

describe('manual connection', () => {
  const channels = [
    { c: 'tw', oc: '14155550101', fr: 'SMS hello' },
    { c: 'tw', oc: '14155550102', fr: '' },
    { c: 'e', oc: 'x@y', n: '4155550103', fr: 'named by number' },
  ];
  it.each([
    ['typed', '4155550101', 'typed'],
    ['', '4155550101', 'SMS hello'],
    ['', '+1 (415) 555-0101', 'SMS hello'],
    ['', '14155550102', "Hi, thanks for contacting us! We'll review your message and reply soon."],
    ['', '5550101', "Hi, thanks for contacting us! We'll review your message and reply soon."],
  ])('auto-reply %j for %s is %j', (entered, phone, fr) => expect(manualAutoReply(entered, phone, channels)).toBe(fr));

  it.each([
    ['Shop line', '14155550101', 'Shop line'],
    ['', '14155550101', 'WhatsApp (0101)'],
    ['  ', '', 'WhatsApp'],
  ])('name %j for %j is %j', (entered, phone, name) => expect(manualName(entered, phone)).toBe(name));

  it('sends every value encoded, and the organisation when known', () => {
    const url = manualAddress({ phone: ' 14155550101 ', username: '@shop', phoneNumberId: '1', wabaId: '2', token: ' EAAG&x ', name: '' }, 'g1', 'Hi & bye', 'org 1');
    expect(url).toBe('/proc/chan?a=waadd&phone=14155550101&token=EAAG%26x&phone_number_id=1&waba_id=2&username=%40shop&g=g1&n=WhatsApp%20(0101)&fr=Hi%20%26%20bye&s=org%201');
    expect(manualAddress({ phone: '1', username: '', phoneNumberId: '', wabaId: '', token: '', name: 'n' }, 'g', 'f', '')).not.toContain('&s=');
  });

  it('the catalogue preselects the first SMS number without WhatsApp', () => {
    const rows = [{ oc: 'a', _isSms: true, _hasWa: true, _canAddWa: false }, { oc: 'b', _isSms: false }, { oc: 'c', _isSms: true, _canAddWa: true }];
    expect(firstNumberWithoutWa(rows)?.oc).toBe('c');
    expect(firstNumberWithoutWa(rows.slice(0, 2))).toBeNull();
  });
});

describe("Meta's pop-up messages", () => {
  const FB = 'https://www.facebook.com';
  it.each([
    [FB, JSON.stringify({ type: 'WA_EMBEDDED_SIGNUP', event: 'FINISH', data: { phone_number_id: 123, waba_id: '456' } }), { phone_number_id: '123', waba_id: '456' }],
    ['https://web.facebook.com', { type: 'WA_EMBEDDED_SIGNUP', data: { waba_id: '9' } }, { phone_number_id: '', waba_id: '9' }],
    [FB, { event: 'FINISH', phone_number_id: '7' }, { phone_number_id: '7', waba_id: '' }],
    [FB, { type: 'WA_EMBEDDED_SIGNUP', event: 'CANCEL', data: { current_step: 'x' } }, null],
    [FB, { type: 'OTHER', data: { waba_id: '1' } }, null],
    [FB, '{not json', null],
    [FB, 42, null],
    ['https://evil.example', { type: 'WA_EMBEDDED_SIGNUP', data: { waba_id: '1' } }, null],
    ['https://facebook.com', { type: 'WA_EMBEDDED_SIGNUP', data: { waba_id: '1' } }, null],
  ])('from %s: %j', (origin, data, session) => expect(signupSessionFrom(origin, data)).toEqual(session));

  it('the finish body carries the captured ids', () => {
    expect(finishBody('c1', { phone_number_id: 'p', waba_id: 'w' }, 'g', 'fr', 's')).toEqual({ a: 'wa_embedded_finish', code: 'c1', waba_id: 'w', phone_number_id: 'p', g: 'g', fr: 'fr', s: 's' });
  });
});
