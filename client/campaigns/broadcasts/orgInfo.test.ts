import { describe, expect, test } from 'vitest';
import { logoUrl, orgInfo } from './orgInfo';

const live = { pageOrigin: 'https://app.quillmere.test', embedded: false, apiBase: 'https://app.quillmere.test' };
const bundle = { pageOrigin: 'quillmere://bundle.localhost', embedded: true, apiBase: 'https://app.quillmere.test' };

describe('the logo in the organisation details', () => {
  test.each([
    ['profile lo first', { lo: '/img/lo.png', logo: '/img/logo.png' }, {}, '/img/lo.png'],
    ['then logo, then avatar', { avatar: '/img/av.png' }, { ORGLOGO: '/g.png' }, '/img/av.png'],
    ['then the global record', {}, { ORGLOGO: '', ORGAVATAR: '/ga.png' }, '/ga.png'],
    ['then the organisation default', {}, { UOS: 'org9', OS: 'org1' }, '/clientfiles/ua/org9/logo.png'],
  ])('%s', (_name, profile, gvars, path) => {
    expect(logoUrl(profile, gvars, live)).toBe('https://app.quillmere.test' + path);
  });

  test.each([
    ['live page', live, '/img/lo.png', 'https://app.quillmere.test/img/lo.png'],
    ['embedded bundle takes the live platform origin', bundle, '/img/lo.png', 'https://app.quillmere.test/img/lo.png'],
    ['an absolute address stays as it is', bundle, 'https://cdn.example/logo.png', 'https://cdn.example/logo.png'],
    ['a scheme-relative address is not a platform path', live, '//cdn.example/l.png', '//cdn.example/l.png'],
  ])('%s', (_name, ctx, lo, expected) => {
    expect(logoUrl({ lo }, {}, ctx)).toBe(expected);
  });

  test('the details carry the profile without its answer fields', () => {
    expect(orgInfo({ ok: true, name: 'H&P', lo: '/l.png' }, {}, live)).toEqual({ name: 'H&P', lo: '/l.png', logo: 'https://app.quillmere.test/l.png' });
    expect(orgInfo('junk', { UOS: 'o' }, bundle)).toEqual({ logo: 'https://app.quillmere.test/clientfiles/ua/o/logo.png' });
  });
});
