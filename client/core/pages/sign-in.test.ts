import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  MESSAGES,
  arrivedBySignOut,
  canSubmit,
  checkEmail,
  checkPassword,
  isPhoneOrTablet,
  recordRefusal,
  requestSignIn,
  signInBody,
  signInDigest,
} from './sign-in';
import { fakeFetch } from '../stores/fake-fetch';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('field rules', () => {
  it.each([
    ['', MESSAGES.emailRequired],
    ['ada', MESSAGES.emailInvalid],
    ['ada@acme', MESSAGES.emailInvalid],
    ['ada@@acme.test', MESSAGES.emailInvalid],
    ['ada lovelace@acme.test', MESSAGES.emailInvalid],
    ['@acme.test', MESSAGES.emailInvalid],
    ['ada@acme.', MESSAGES.emailInvalid],
    ['ada@acme.test', true],
    ['Ada.L+tag@mail.acme.test', true],
  ])('e-mail %j → %s', (value, want) => {
    expect(checkEmail(value)).toBe(want);
  });

  it('password is required, any content otherwise', () => {
    expect(checkPassword('')).toBe(MESSAGES.passwordRequired);
    expect(checkPassword(' ')).toBe(true);
  });

  it.each([
    ['ada@acme.test', 'pw', false, true],
    ['   ', 'pw', false, false],
    ['ada@acme.test', '', false, false],
    ['ada@acme.test', 'pw', true, false],
  ])('the button with %j / %j / busy %s is enabled: %s', (email, pw, busy, want) => {
    expect(canSubmit(email, pw, busy)).toBe(want);
  });
});

describe('the sign-in digest', () => {
  // Vectors computed independently (Python hashlib) over e-mail + password + salt.
  it.each([
    ['  Ada@ACME.test ', 'S3cret!', 'a91a5f08d6b622377402b0bc2bd7fb55b2a5eefdb5ed0db9309fe0480233787c3f70446e7a7328bcb32af2cf0eda166357b6ff6166830867d0abbd8ba0ccef67'],
    ['zoë@acme.test', 'päss', '67b91dc31e49da2548d3ea6d2b30efc684d65d5f2da210e353ca822323ef3e9b839a4347c73e7bbe212afc792cbdc564eb447e228326e0629f7ceec0ae38ecdf'],
  ])('%j + %j', async (email, pw, want) => {
    expect(await signInDigest(email, pw, 'QUILLMERE')).toBe(want);
  });

  it('the body carries the normalised e-mail, the password as typed and the digest', async () => {
    const body = await signInBody(' Ada@Acme.Test ', ' pw ');
    expect(body).toMatchObject({ a: 'signin', e: 'ada@acme.test', la: 'en', p: ' pw ' });
    expect(body.p3).toMatch(/^[0-9a-f]{128}$/);
  });
});

describe('requestSignIn', () => {
  it('posts JSON with credentials to the sign-in endpoint and returns the token', async () => {
    const f = fakeFetch({ '/api/signinup': { ok: true, s: 'tok-1' } });
    expect(await requestSignIn('ada@acme.test', 'pw')).toEqual({ ok: true, token: 'tok-1' });
    const call = f.calls[0];
    expect(call.init.method).toBe('POST');
    expect(call.init.credentials).toBe('include');
    expect(f.headersOf(call).get('content-type')).toBe('application/json');
    expect(JSON.parse(String(call.init.body)).e).toBe('ada@acme.test');
  });

  it.each([
    ['the token under "token"', { ok: true, token: 'tok-2' }, { ok: true, token: 'tok-2' }],
    ['no token at all (cookie session)', { ok: true }, { ok: true, token: '' }],
    ['the platform message', { ok: false, msg: 'Wrong password for ada' }, { ok: false, message: 'Wrong password for ada' }],
    ['no message', { ok: false }, { ok: false, message: MESSAGES.refused }],
    ['an empty message', { ok: false, msg: '  ' }, { ok: false, message: MESSAGES.refused }],
    ['an HTML error page', '<html><h1>502</h1></html>', { ok: false, message: MESSAGES.connection }],
    ['malformed JSON', '{"ok":', { ok: false, message: MESSAGES.connection }],
    ['an empty body', '', { ok: false, message: MESSAGES.connection }],
    ['a network failure', new TypeError('Failed to fetch'), { ok: false, message: MESSAGES.connection }],
  ])('%s', async (_name, answer, want) => {
    fakeFetch({ '/api/signinup': answer });
    await expect(requestSignIn('ada@acme.test', 'pw')).resolves.toEqual(want);
  });
});

describe('page helpers', () => {
  it.each([
    [{ ok: true }, null],
    [{}, null],
    [{ ok: false, err: 'Account locked', msg: 'x' }, 'Account locked'],
    [{ ok: false, msg: 'Org disabled' }, 'Org disabled'],
    [{ ok: false }, MESSAGES.sessionFailed],
  ])('a record %j refuses with %s', (rec, want) => {
    expect(recordRefusal(rec)).toBe(want);
  });

  it.each([
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 5, true],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 5, true],
    ['Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X)', 5, true],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 5, true],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 0, false],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 0, false],
  ])('%s with %i touch points is a phone or tablet: %s', (ua, touch, want) => {
    expect(isPhoneOrTablet(ua, touch)).toBe(want);
  });

  it.each([
    [true, '', '', true],
    [false, '?loggedout=1', '', true],
    [false, '', '#/signin?loggedout=1', true],
    [false, '?reason=inactivity', '#/signin', false],
  ])('signing out %s, search %j, hash %j → %s', (flag, search, hash, want) => {
    expect(arrivedBySignOut(flag, search, hash)).toBe(want);
  });
});
