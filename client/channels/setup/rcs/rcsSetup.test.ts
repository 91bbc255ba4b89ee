import { describe, expect, it } from 'vitest';
import {
  brandDefaults,
  brandProblem,
  defaultRcsName,
  hasRegistryProfile,
  isDefaultRcsName,
  livePlatform,
  normalizeLogo,
  normalizeUrl,
  orgKey,
  previewLink,
  rcsInbox,
  rcsOpeningNumber,
  rcsSubmitBody,
  readKiosk,
  withProfile,
  type RcsForm,
} from './rcsSetup';

const LIVE = livePlatform('https://app.quillmere.io');

describe('address normalisation', () => {
  it.each([
    ['', ''],
    ['na', ''],
    ['NA', ''],
    ['harbourpine.example', 'https://harbourpine.example'],
    ['harbourpine.example:8443/about', 'https://harbourpine.example/about'],
    ['http://harbourpine.example:80/x?y=1', 'http://harbourpine.example/x?y=1'],
    ['http://localhost:3000/privacy', 'https://app.quillmere.io/privacy'],
    ['https://127.0.0.1:8787', 'https://app.quillmere.io'],
    ['  https://hp.example/  ', 'https://hp.example'],
    ['javascript:alert(1)', 'javascript:alert(1)'],
  ])('website %j → %j', (raw, out) => expect(normalizeUrl(raw, LIVE)).toBe(out));

  it.each([
    ['', ''],
    ['na', ''],
    ['hp.example/logo.png', 'https://hp.example/logo.png'],
    ['https://hp.example:8080/logo.png?v=3', 'https://hp.example/logo.png'],
    ['http://localhost/img/logo.png', 'https://app.quillmere.io/img/logo.png'],
    ['/clientfiles/ua/5f1e2d3c4b5a69788796a5b4', 'https://app.quillmere.io/avatars/5f1e2d3c4b5a69788796a5b4.png'],
    ['https://cdn.example/clientfiles/ua/abc123/logo.jpg?x=1', 'https://app.quillmere.io/avatars/abc123.png'],
    ['/clientfiles/avatars/abc123_200.jpg', 'https://app.quillmere.io/avatars/abc123.png'],
    ['https://app.quillmere.io/clientfiles/avatars/abc123-224x224.webp?t=9', 'https://app.quillmere.io/avatars/abc123.png'],
    ['/clientfiles/avatars/abc123.png', 'https://app.quillmere.io/avatars/abc123.png'],
    ['/img/brand.png?cache=1', 'https://app.quillmere.io/img/brand.png'],
    ['//cdn.example/brand.png', 'https://cdn.example/brand.png'],
  ])('logo %j → %j', (raw, out) => expect(normalizeLogo(raw, LIVE)).toBe(out));

  it('links only web addresses in the preview', () => {
    expect([previewLink('https://a.example'), previewLink('http://a'), previewLink('javascript:alert(1)'), previewLink('data:text/html,x'), previewLink('')]).toEqual([
      'https://a.example',
      'http://a',
      '',
      '',
      '',
    ]);
  });
});

describe('organisation defaults', () => {
  const KIOSK_DEFAULT = 'https://app.quillmere.io/kiosk/org1';

  it.each([
    ['UOS first', { UOS: 'u1', OS: 'o1', s: 's1' }, 'u1'],
    ['then OS, os, s', { os: 'lower', s: 's1' }, 'lower'],
    ['else demo', {}, 'demo'],
  ])('organisation key: %s', (_n, g, key) => expect(orgKey(g)).toBe(key));

  it.each([
    [
      'record website and logo; privacy from the website',
      { UOS: 'org1', ORGNAME: 'Harbour & Pine', ORGWEBSITE: 'harbourpine.example', ORGLOGO: '/clientfiles/avatars/ff01_64.png' },
      {},
      { agentName: 'Harbour & Pine', description: 'Official verified communications for Harbour & Pine', website: 'https://harbourpine.example', privacy: 'https://harbourpine.example/privacy', logo: 'https://app.quillmere.io/avatars/ff01.png' },
    ],
    [
      'kiosk privacy and logo when the record has none',
      { UOS: 'org1', ON: 'HP' },
      { privacyUrl: 'hp.example/legal', logoUrl: 'https://hp.example/k.png?x' },
      { agentName: 'HP', website: KIOSK_DEFAULT, privacy: 'https://hp.example/legal', logo: 'https://hp.example/k.png' },
    ],
    [
      "the platform's own privacy page is not the organisation's",
      { UOS: 'org1', website: 'hp.example' },
      { privacyUrl: 'https://app.quillmere.io/privacy' },
      { agentName: '', description: 'Official verified communications for our organization', website: 'https://hp.example', privacy: 'https://hp.example/privacy', logo: '' },
    ],
    ['nothing at all: the kiosk page', { UOS: 'org1' }, {}, { website: KIOSK_DEFAULT, privacy: KIOSK_DEFAULT }],
  ])('%s', (_n, g, kiosk, expected) => expect(brandDefaults(g, kiosk, LIVE)).toMatchObject(expected));

  it('the profile fills only fallbacks; without a logo the organisation avatar is used, except for demo', () => {
    const onKiosk = brandDefaults({ UOS: 'org1' }, {}, LIVE);
    expect(withProfile(onKiosk, { lo: '/clientfiles/ua/abc', website: 'hp.example:81', privacy_url: '' }, LIVE, 'org1')).toMatchObject({
      logo: 'https://app.quillmere.io/avatars/abc.png',
      website: 'https://hp.example',
      privacy: 'https://hp.example/privacy',
    });
    expect(withProfile(onKiosk, { website: 'hp.example', privacy_url: 'hp.example/p' }, LIVE, 'org1').privacy).toBe('https://hp.example/p');
    const own = brandDefaults({ UOS: 'org1', ORGWEBSITE: 'own.example', ORGLOGO: 'own.example/l.png' }, {}, LIVE);
    expect(withProfile(own, { lo: 'x.example/other.png', website: 'other.example' }, LIVE, 'org1')).toMatchObject({ website: 'https://own.example', logo: 'https://own.example/l.png' });
    expect(withProfile(onKiosk, null, LIVE, 'org1').logo).toBe('https://app.quillmere.io/avatars/org1.png');
    expect(withProfile(brandDefaults({}, {}, LIVE), null, LIVE, 'demo').logo).toBe('');
  });

  it('reads the kiosk settings defensively', () => {
    const store = (v: string | null) => ({ getItem: (k: string) => (k === 'quillmere_kiosk_org1' ? v : null) });
    expect(readKiosk(store('{"logoUrl":"a","privacyUrl":"b"}'), 'org1')).toEqual({ logoUrl: 'a', privacyUrl: 'b' });
    expect(readKiosk(store('not json'), 'org1')).toEqual({});
    expect(readKiosk(store('[1]'), 'org1')).toEqual({});
    expect(readKiosk(null, 'org1')).toEqual({});
  });
});

const SMS = { id: 'c1', c: 'tw', n: 'Main', oc: '14155550100', fr: 'Hello from main' };
const SMS2 = { id: 'c2', c: 'tx', n: 'Other', oc: '2125550100', fr: '' };

describe('number and name', () => {
  it.each([
    ['the "+ RCS" row', SMS, '', [SMS, SMS2], { selectedId: 'c1', typed: '' }],
    ['a given phone matching a controlled number', null, '4155550100', [SMS, SMS2], { selectedId: 'c1', typed: '' }],
    ['a phone not controlled is typed without its 1', null, '+1 650 555 0123', [SMS], { selectedId: '', typed: '6505550123' }],
    ['nothing given: the first controlled number', null, '', [SMS2, SMS], { selectedId: 'c2', typed: '' }],
    ['nothing at all', null, '', [], { selectedId: '', typed: '' }],
  ])('opening on %s', (_n, pre, phone, controlled, out) => expect(rcsOpeningNumber(pre, phone, controlled)).toEqual(out));

  it('names after the last four digits while the name keeps that form', () => {
    expect([defaultRcsName('14155550100'), defaultRcsName('')]).toEqual(['RCS (0100)', 'RCS']);
    expect(['RCS (0100)', 'RCS', '', 'Front desk RCS', 'RCS (01)'].map(isDefaultRcsName)).toEqual([true, true, true, false, false]);
  });

  it('picks the inbox named main in any case, else the first', () => {
    expect(rcsInbox([{ id: 'a', n: 'Sales' }, { id: 'b', n: ' MAIN ' }])).toBe('b');
    expect(rcsInbox([{ id: 'a', n: 'Sales' }])).toBe('a');
    expect(rcsInbox([])).toBe('');
  });

  it.each([
    ['a preselected channel', { selectedId: '', typed: '' }, [], SMS, {}, true],
    ['a selected number', { selectedId: 'c1', typed: '' }, [SMS], null, {}, true],
    ['any controlled number', { selectedId: '', typed: '6505550123' }, [SMS], null, {}, true],
    ['a registry id on the organisation', { selectedId: '', typed: '6505550123' }, [], null, { tcr_campaign_id: 'C1' }, true],
    ['a typed number and nothing else', { selectedId: '', typed: '6505550123' }, [], null, {}, false],
  ])('registry profile with %s', (_n, s, controlled, pre, g, has) => expect(hasRegistryProfile(s, controlled, pre, g)).toBe(has));
});

describe('brand step and submit', () => {
  const form = (extra: Partial<RcsForm> = {}): RcsForm => ({
    n: '', g: 'i-main', rbm_agent_name: 'HP', rbm_description: 'Official', rbm_logo: '/clientfiles/ua/abc', rbm_color: '#00897b', rbm_website: 'hp.example:8080', rbm_privacy_url: 'hp.example/privacy', ...extra,
  });

  it.each([
    [form(), ''],
    [form({ rbm_agent_name: ' ' }), 'Enter the brand name and the privacy policy address.'],
    [form({ rbm_privacy_url: '' }), 'Enter the brand name and the privacy policy address.'],
    [form({ rbm_website: 'javascript:alert(1)' }), 'Website and privacy policy addresses must start with http:// or https://.'],
    [form({ rbm_privacy_url: 'JavaScript:alert(1)' }), 'Website and privacy policy addresses must start with http:// or https://.'],
    [form({ rbm_website: '' }), ''],
  ])('brand step %#', (f, problem) => expect(brandProblem(f)).toBe(problem));

  it.each([
    [
      'the selected number with its auto-reply',
      { selectedId: 'c1', typed: '' },
      null,
      { chan_id: 'c1', p: '14155550100', oc: '14155550100', phone: '14155550100', n: 'RCS (0100)', fr: 'Hello from main' },
    ],
    ['a typed number wins over the selection', { selectedId: 'c1', typed: '6505550123' }, null, { chan_id: 'c1', phone: '6505550123', n: 'RCS (0123)' }],
    ['a short typed number falls back to the preselected channel', { selectedId: '', typed: '65' }, SMS2, { chan_id: 'c2', phone: '2125550100', fr: '' }],
  ])('submit body: %s', (_n, s, pre, expected) => {
    const body = rcsSubmitBody(form(), s, [SMS], pre, LIVE);
    expect(body).toMatchObject({
      a: 'rcsadd',
      g: 'i-main',
      tcr_mode: 'org',
      rbm_agent_name: 'HP',
      rbm_logo: 'https://app.quillmere.io/avatars/abc.png',
      rbm_color: '#00897b',
      rbm_website: 'https://hp.example',
      rbm_privacy_url: 'https://hp.example/privacy',
      ...expected,
    });
  });
});
