// Sign-in rules and the sign-in request, kept apart from the page so they can
// be tested without mounting anything.

import { isOk, readAnswer } from '../api/answer';
import { resolveApiUrl } from '../api/resolve';

export const MESSAGES = {
  emailRequired: 'Email is required',
  emailInvalid: 'Invalid email address',
  passwordRequired: 'Password is required',
  refused: 'Invalid email or password. Please try again.',
  sessionFailed: 'Session authorization failed. Please try again.',
  connection: 'Connection error. Please check your network and try again.',
} as const;

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Field rules in the UI framework's form: true, or the message to show. */
export function checkEmail(value: unknown): true | string {
  const v = typeof value === 'string' ? value : '';
  if (!v) return MESSAGES.emailRequired;
  return EMAIL_SHAPE.test(v) ? true : MESSAGES.emailInvalid;
}

export function checkPassword(value: unknown): true | string {
  return typeof value === 'string' && value !== '' ? true : MESSAGES.passwordRequired;
}

export function canSubmit(email: string, password: string, busy: boolean): boolean {
  return email.trim() !== '' && password !== '' && !busy;
}

export const normaliseEmail = (email: string) => email.trim().toLowerCase();

/** Lower-case hex SHA-512 of the UTF-8 text e-mail + password + the platform's salt. */
export async function signInDigest(email: string, password: string, salt: string = __QUILLMERE_AUTH_SALT__): Promise<string> {
  const bytes = new TextEncoder().encode(normaliseEmail(email) + password + salt);
  const hash = await crypto.subtle.digest('SHA-512', bytes);
  return Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('');
}

export interface SignInBody {
  a: 'signin';
  e: string;
  la: 'en';
  p: string;
  p3: string;
}

export async function signInBody(email: string, password: string): Promise<SignInBody> {
  return { a: 'signin', e: normaliseEmail(email), la: 'en', p: password, p3: await signInDigest(email, password) };
}

export type SignInResult = { ok: true; token: string } | { ok: false; message: string };

/** Sends the sign-in request; every failure comes back as the message to show. */
export async function requestSignIn(email: string, password: string): Promise<SignInResult> {
  let res: Response;
  try {
    res = await fetch(resolveApiUrl('/api/signinup'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      credentials: 'include',
      body: JSON.stringify(await signInBody(email, password)),
    });
  } catch {
    return { ok: false, message: MESSAGES.connection };
  }
  const answer = await readAnswer(res);
  // An answer that is not a JSON object (a proxy's error page, an empty body)
  // means the platform was not properly reached.
  if (!answer) return { ok: false, message: MESSAGES.connection };
  if (!isOk(answer)) {
    const msg = typeof answer.msg === 'string' && answer.msg.trim() ? answer.msg : MESSAGES.refused;
    return { ok: false, message: msg };
  }
  const token = [answer.s, answer.token].find((t) => typeof t === 'string' && t !== '') as string | undefined;
  return { ok: true, token: token ?? '' };
}

/** The message for a session record that refused the new session, or null when it is usable. */
export function recordRefusal(record: { ok?: unknown; err?: unknown; msg?: unknown }): string | null {
  if (record.ok !== false) return null;
  for (const t of [record.err, record.msg]) if (typeof t === 'string' && t.trim()) return t;
  return MESSAGES.sessionFailed;
}

/** Phones and tablets (no sign-up link there): iOS, Android, iPad, or a Macintosh with touch. */
export function isPhoneOrTablet(userAgent: string, maxTouchPoints: number): boolean {
  if (/iPhone|iPod|iPad|Android/i.test(userAgent)) return true;
  return /Macintosh/i.test(userAgent) && maxTouchPoints > 1;
}

/** Whether the page was reached by signing out (the flag, or "loggedout" in the address). */
export function arrivedBySignOut(signingOut: boolean, search: string, hash: string): boolean {
  return signingOut || search.includes('loggedout') || hash.includes('loggedout');
}
