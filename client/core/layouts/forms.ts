// Rules of the layout's dialogs: the password change, the website prompt.

import type { Gvars } from '../stores/gvars';
import { pick } from '../stores/gvars';

export const PASSWORD_MIN = 10;

/** The code field keeps digits only, at most six. */
export const cleanCode = (text: string) => text.replace(/\D/g, '').slice(0, 6);

export function canUpdatePassword(code: string, password: string, confirm: string, busy: boolean): boolean {
  return /^\d{6}$/.test(code) && password.length >= PASSWORD_MIN && password === confirm && !busy;
}

/** The address the code goes to, as the dialog names it before the platform masks it. */
export function passwordEmail(g: Gvars): string {
  const direct = pick<string>(g, 'UEMAIL', 'e', 'u');
  if (direct) return direct;
  const name = pick<string>(g, 'UNAME');
  return name && name.includes('@') ? name : 'your registered email';
}

/** The bare domain typed into the website field: no scheme, path, query or port. */
export function domainOf(text: string): string {
  let d = text.trim().toLowerCase().replace(/^https?:\/\//, '');
  for (const stop of ['/', '?', ':']) d = d.split(stop)[0];
  return d;
}

const DOMAIN = /^(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,}$/;
export const isValidDomain = (domain: string) => DOMAIN.test(domain);

export const EXAMPLE_DOMAIN = 'example.com';

export type WebsiteCheck = { ok: true; domain: string } | { ok: false; message: string };

/** The domain to check, or the message the prompt shows. */
export function checkWebsite(text: string, translate: (t: string) => string): WebsiteCheck {
  if (!text.trim()) return { ok: false, message: translate('Please enter a website URL.') };
  const domain = domainOf(text);
  if (!isValidDomain(domain)) {
    return { ok: false, message: `${translate('Please enter a valid domain format')} (${EXAMPLE_DOMAIN}).` };
  }
  return { ok: true, domain };
}

const NO_PROMPT_PATHS = ['/signin', '/signup', '/forgot'];

/** Whether the first-run prompt for the organisation's website is due. */
export function websitePromptDue(g: Gvars, loaded: boolean, dismissed: boolean, path: string): boolean {
  if (dismissed || !loaded) return false;
  if (!pick(g, 'UID', 'uid', 'u', 'UEMAIL', 'uemail', 'email', 'e')) return false;
  if (NO_PROMPT_PATHS.includes(path)) return false;
  const site = g.ORGWEBSITE;
  if (site === undefined || site === null) return true;
  return String(site).trim() === '';
}
