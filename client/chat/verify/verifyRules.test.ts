import { describe, expect, it } from 'vitest';
import type { ConversationRow, MessageRecord } from '../types';
import { planAddition } from './addToContact';
import { judgeIpAnswer, publicServiceUrl, readIp } from './ipLookup';
import {
  deepRecord,
  flagEmoji,
  hasDeepData,
  isWebAddress,
  languageName,
  lookupNotice,
  lookupPlan,
  mapSearchLink,
  readAddress,
  readDeep,
  readEmail,
  readPhone,
  splitName,
  summaryPhone,
  timeInZone,
  verifyChatObject,
} from './verifyRules';

const ORG = '68aa00000000000000000001';
const chatOf = (row: ConversationRow, messages: MessageRecord[] = []) => verifyChatObject(row, messages, () => 'ours');

describe('the conversation as the identity panel reads it', () => {
  it('takes each visitor field from the row, else from the newest message that has it', () => {
    const messages: MessageRecord[] = [
      { id: 'a', d: 1, ip: '198.51.100.1', browser: 'Firefox 120', screen: '800x600' },
      { id: 'b', d: 2, pip: '203.0.113.10', URL: 'https://shop.example/cart' },
      { id: 'c', d: 3, os: ORG, b: 'hi' },
    ];
    const chat = chatOf({ id: 'c1', c: 'w', tc: 'visitor-1', browser: 'Chrome 131', lang: 'fr' }, messages);
    expect(chat).toMatchObject({ ip: '203.0.113.10', url: 'https://shop.example/cart', browser: 'Chrome 131', screen: '800x600', lang: 'fr', os: '', device: '' });
  });

  it.each([
    ['`u` as a page address', { u: 'https://harbourpine.example/x' }, 'url', 'https://harbourpine.example/x'],
    ['`u` as the assigned user id is no page', { u: ORG }, 'url', ''],
    ['`os` as an organisation id is no operating system', { os: ORG }, 'os', ''],
    ['a number is read as text', { screen: 1080 }, 'screen', '1080'],
    ['an object is ignored', { browser: { name: 'x' } }, 'browser', ''],
  ])('%s', (_name, fields, key, expected) => {
    expect(chatOf({ id: 'c1', c: 'w', ...fields } as ConversationRow)[key as 'url']).toBe(expected);
  });

  it.each([
    [{ p: '14155550100', tc: 'x' }, '14155550100'],
    [{ p2: '+1 415 555 0101', tc: 'x' }, '+1 415 555 0101'],
    [{ tc: '+1 (415) 555-0102' }, '+1 (415) 555-0102'],
    [{ tc: '555-0102' }, ''],
  ])('phone of %j is %j', (row, phone) => {
    expect(chatOf(row as ConversationRow).phone).toBe(phone);
  });

  it('names the contact by `x`, `cid`, `i` or `_id` and the channel defaults to SMS', () => {
    expect(chatOf({ x: 'k1', _id: 'z' }).cid).toBe('k1');
    expect(chatOf({ _id: 'z' })).toMatchObject({ cid: 'z', channel: 'SMS', ourHandle: 'ours' });
  });
});

describe('the deep lookup', () => {
  it.each([
    ['web chat without a phone: nothing, silently', { c: 'w', tc: 'visitor-1', x: 'k1' }, { kind: 'none' }],
    ['web chat with a phone', { c: 'w', p: '4155550100', x: 'k1' }, { kind: 'run', path: '/proc2/contacts?a=deeplookup&p=4155550100&i=k1' }],
    ['SMS without phone or contact', { c: 'tw', tc: 'abc' }, { kind: 'message', text: 'No valid phone number or contact ID for lookup.' }],
    ['SMS with a temporary contact sends the row id', { c: 'tw', tc: '+1 415 555 0100', x: 't-c9', _id: 'c9' }, { kind: 'run', path: '/proc2/contacts?a=deeplookup&p=14155550100&i=c9' }],
    ['a contact id alone', { c: 'wa', tc: 'abc', x: 'k 1' }, { kind: 'run', path: '/proc2/contacts?a=deeplookup&i=k%201' }],
  ])('%s', (_name, row, plan) => {
    expect(lookupPlan(chatOf(row as ConversationRow))).toEqual(plan);
  });

  it.each([
    ['loading', false, false, 'Performing deep lookup...'],
    ['failed', false, false, 'Unable to load deep lookup data for this contact.'],
    ['failed', true, false, ''],
    ['done', false, false, 'No deep lookup information available for this number.'],
    ['done', true, true, ''],
    ['idle', false, false, ''],
  ] as const)('state %s (web %s, found %s) shows %j', (state, web, found, text) => {
    expect(lookupNotice(state, web, found)).toBe(text);
  });

  it('reads `deep`, else the answer itself; a refusal is none', () => {
    expect(deepRecord({ ok: true, deep: { carrier: 'X' } })).toEqual({ carrier: 'X' });
    expect(deepRecord({ ok: true, carrier: 'Y' })).toEqual({ carrier: 'Y' });
    expect(deepRecord({ ok: false, err: 'no' })).toBeNull();
    expect(deepRecord('<html>')).toBeNull();
    expect(hasDeepData(readDeep({}))).toBe(false);
  });

  it.each([
    [{ firstname: 'Ann', lastname: 'Lee' }, { f: 'Ann', l: 'Lee', fullName: 'Ann Lee' }],
    [{ name: ' Mary  Ann Lee ' }, { f: 'Mary', l: 'Ann Lee', fullName: 'Mary Ann Lee' }],
    [{ name: 7 }, { f: '7', l: '', fullName: '7' }],
    [{ name: ['x'] }, { f: '', l: '', fullName: '' }],
  ])('owner %j is named %j', (owner, name) => {
    expect(splitName(owner)).toEqual(name);
  });

  it.each([
    ['1 Main St, Austin, TX 78701', '1 Main St, Austin, TX 78701', { a: '1 Main St, Austin, TX 78701', c: '', s: '', z: '' }],
    [{ street_line_1: '2150 Harbor View Dr', street_line_2: 'Apt 4', city: 'San Diego', state_code: 'CA', postal_code: '92101' }, '2150 Harbor View Dr, Apt 4, San Diego, CA 92101', { a: '2150 Harbor View Dr, Apt 4', c: 'San Diego', s: 'CA', z: '92101' }],
    [{ addressLine1: '41 Juniper St', addressLine2: 'Unit B', city: 'SF', state: 'CA', zipCode: '94103' }, '41 Juniper St, Unit B, SF, CA 94103', { a: '41 Juniper St, Unit B', c: 'SF', s: 'CA', z: '94103' }],
    [{ formattedAddress: '9 Elm Rd, Reno, NV' }, '9 Elm Rd, Reno, NV', { a: '9 Elm Rd, Reno, NV', c: '', s: '', z: '' }],
  ])('address %j reads as %j', (raw, text, parts) => {
    expect(readAddress(raw)).toEqual({ text, parts });
  });

  it.each([
    [readPhone, '14155550100', '14155550100'],
    [readPhone, { phoneNumber: '14155550101' }, '14155550101'],
    [readPhone, 42, ''],
    [readEmail, { emailAddress: 'a@x.io' }, 'a@x.io'],
    [readEmail, { email: 'b@x.io' }, 'b@x.io'],
    [readEmail, {}, ''],
    [readAddress, null, null],
  ])('%o of %j is %j', (fn, v, expected) => {
    expect((fn as (v: unknown) => unknown)(v)).toEqual(expected);
  });

  it('drops owners, phones and e-mails of the wrong type and keeps markup as plain text', () => {
    const d = readDeep({ is_valid: 'yes', owners: [{ name: '<img src=x onerror=alert(1)> Vic', alternate_phones: [42, null, '14155559876'], emails: [{}] }, 'x'], area_insights: 'bad' });
    expect(d.isValid).toBeNull();
    expect(d.owners).toHaveLength(1);
    expect(d.owners[0]).toMatchObject({ fullName: '<img src=x onerror=alert(1)> Vic', phones: ['14155559876'], emails: [] });
    expect(d.area).toBeNull();
  });
});

describe('formatting', () => {
  it.each([
    [{ phone: '14155550100', tc: 'x' }, null, '+1 (415) 555-0100'],
    [{ phone: '4155550100', tc: 'x' }, null, '(415) 555-0100'],
    [{ phone: '+44 20 7946 0000', tc: 'x' }, null, '+44 20 7946 0000'],
    [{ phone: '', tc: 'x' }, null, '-'],
    [{ phone: '4155550100', tc: '4155550100' }, { phone: '+14155550199' }, '+1 (415) 555-0199'],
  ])('summary phone of %j is %s', (chat, deep, shown) => {
    expect(summaryPhone(chat, deep ? readDeep(deep) : null)).toBe(shown);
  });

  it.each([
    ['US', '🇺🇸'],
    ['gb', '🇬🇧'],
    ['1x', ''],
    [42, ''],
    ['USA', ''],
  ])('flag of %j is %j', (code, flag) => {
    expect(flagEmoji(code)).toBe(flag);
  });

  it('names languages in English with their code, and keeps an unknown code', () => {
    expect(languageName('fr')).toBe('French (fr)');
    expect(languageName('en-US')).toBe('American English (en-US)');
    expect(languageName('not a code!')).toBe('not a code!');
    expect(languageName('')).toBe('');
  });

  it('tells the time in a zone, and nothing for an unknown zone', () => {
    expect(timeInZone('America/Chicago', new Date(Date.UTC(2026, 0, 5, 18, 4, 9)))).toBe('12:04:09 PM CST');
    expect(timeInZone('Not/AZone', new Date())).toBe('');
  });

  it.each([
    ['https://shop.example/a?b=1', true],
    ['http://shop.example', true],
    ['javascript:alert(1)', false],
    ['data:text/html,<b>x</b>', false],
    ['shop.example/page', false],
  ])('page %s is a web address: %s', (url, linked) => {
    expect(isWebAddress(url)).toBe(linked);
  });

  it('encodes the address in map links', () => {
    expect(mapSearchLink('1 Main St #2 & Co')).toMatch(/query=1%20Main%20St%20%232%20%26%20Co$/);
  });
});

describe('IP answers', () => {
  it.each([
    ['success', { status: 'success', query: '203.0.113.10', city: 'Austin' }, 'panel', 'found'],
    ['a city without status, in the panel', { city: 'Austin' }, 'panel', 'found'],
    ['a city without status, in the IP view', { city: 'Austin' }, 'view', 'none'],
    ['fail', { status: 'fail', message: 'reserved range' }, 'view', 'failed'],
    ['an empty answer', { ok: true }, 'panel', 'none'],
    ['not an object', '<html>', 'panel', 'none'],
  ] as const)('%s (%s) is %s', (_name, answer, strictness, kind) => {
    expect(judgeIpAnswer(answer, strictness).kind).toBe(kind);
  });

  it('reads fields of the wrong type as missing', () => {
    const i = readIp({ city: '<b>x</b>', countryCode: 42, lat: 'north', lon: 3, isp: { x: 1 } });
    expect(i).toMatchObject({ city: '<b>x</b>', countryCode: '42', lat: null, lon: 3, isp: '' });
  });

  it.each([
    ['http:', false, 'https://geo.example/{ip}', 'https://geo.example/2001%3Adb8%3A%3A1'],
    ['https:', false, 'https://geo.example/{ip}', ''],
    ['http:', true, 'https://geo.example/{ip}', ''],
    ['http:', false, '', ''],
  ])('public service on a %s page (development %s)', (protocol, dev, template, url) => {
    expect(publicServiceUrl('2001:db8::1', template, protocol, dev)).toBe(url);
  });
});

describe('adding what the lookup found to the contact', () => {
  it.each([
    ['a phone to an empty contact goes to Phone Mobile', {}, { type: 'phone', phone: '14155559876' }, { kind: 'write', changes: { p: '14155559876' }, notice: { text: 'Added phone to Phone Mobile', value: '14155559876' } }],
    ['a second phone goes to Phone 2', { p: '14155550100' }, { type: 'phone', phone: '14155559876' }, { kind: 'write', changes: { p2: '14155559876' }, notice: { text: 'Added phone to Phone 2', value: '14155559876' } }],
    ['the same phone in another form exists', { p: '+1 (415) 555-9876' }, { type: 'phone', phone: '14155559876' }, { kind: 'exists', message: 'Phone number already exists in contact' }],
    ['the same as Phone 2 exists', { p: '1', p2: '4155559876' }, { type: 'phone', phone: '14155559876' }, { kind: 'exists', message: 'Phone number already exists in contact' }],
    ['both phones taken: asks, naming Phone 2', { p: '14155550100', p2: '14155550101' }, { type: 'phone', phone: '14155559876' }, { kind: 'write', changes: { p2: '14155559876' }, notice: { text: 'Added phone to Phone 2', value: '14155559876' }, replaces: { label: 'Phone 2', value: '14155550101' } }],
    ['an e-mail to an empty contact', {}, { type: 'email', email: 'a@x.io' }, { kind: 'write', changes: { e: 'a@x.io' }, notice: { text: 'Added email to contact', value: 'a@x.io' } }],
    ['the same e-mail in another case exists', { e: 'A@X.io' }, { type: 'email', email: 'a@x.io' }, { kind: 'exists', message: 'Email already exists in contact' }],
    ['another e-mail: asks, naming the one replaced', { e: 'old@x.io' }, { type: 'email', email: 'a@x.io' }, { kind: 'write', changes: { e: 'a@x.io' }, notice: { text: 'Added email to contact', value: 'a@x.io' }, replaces: { label: 'Email', value: 'old@x.io' } }],
    ['a name sets first and last', {}, { type: 'name', f: 'Ann', l: 'Lee', fullName: 'Ann Lee' }, { kind: 'write', changes: { f: 'Ann', l: 'Lee' }, notice: { text: 'Updated contact name', value: 'Ann Lee' } }],
    ['an address sets only the parts given', {}, { type: 'address', a: '1 Main St', c: 'Austin', s: '', z: '78701' }, { kind: 'write', changes: { a: '1 Main St', c: 'Austin', z: '78701' }, notice: { text: 'Added address to contact', value: '1 Main St, Austin, 78701' } }],
    ['an empty address does nothing', {}, { type: 'address', a: ' ' }, { kind: 'nothing' }],
  ] as const)('%s', (_name, contact, item, plan) => {
    expect(planAddition(contact, item)).toEqual(plan);
  });
});
