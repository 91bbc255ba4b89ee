// The platform calls the layout makes, each returning what its caller shows.

import { answerError, isOk, readAnswer, type PlatformAnswer } from '../api';
import { ACTIVE_ORG_KEY } from '../stores/global';
import type { Gvars } from '../stores/gvars';
import { isSuperUser, orgId, orgList } from '../stores/gvars';
import { signInDigest } from '../pages/sign-in';
import { switchDecision } from './organisations';

const JSON_HEADERS = { 'Content-Type': 'application/json', Accept: 'application/json' };

async function call(path: string, body?: unknown): Promise<PlatformAnswer | null> {
  const init: RequestInit = body === undefined ? { headers: JSON_HEADERS } : { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify(body) };
  return readAnswer(await fetch(path, init));
}

export interface SwitchDeps {
  clearLocalDatabase: () => Promise<unknown>;
  reload: () => void;
}

/** Switches organisation: stores the choice, clears the local database and reloads. */
export async function switchOrg(target: string, g: Gvars, deps: SwitchDeps): Promise<void> {
  const decision = switchDecision(target, orgId(g), orgList(g), isSuperUser(g));
  if (decision === 'current') return;
  if (decision === 'forbidden') {
    console.error('Org switch forbidden: Not authorized to switch to organization');
    return;
  }
  try {
    const answer = await call('/proc2/org?a=switch', { os: target });
    if (!isOk(answer)) {
      console.error('Org switch failed:', answer?.err);
      return;
    }
    localStorage.setItem(ACTIVE_ORG_KEY, target);
    await deps.clearLocalDatabase();
    deps.reload();
  } catch (e) {
    console.error('Org switch network error:', e);
  }
}

export type Outcome<T = object> = ({ ok: true } & T) | { ok: false; message: string; cooldown?: number };

export async function sendPasswordCode(): Promise<Outcome<{ email?: string }>> {
  try {
    const a = await call('/proc/changepassword', { action: 'send_code' });
    if (isOk(a)) return { ok: true, email: typeof a?.email === 'string' ? a.email : undefined };
    const cooldown = Number(a?.cooldown);
    return {
      ok: false,
      message: answerError(a, 'Could not send verification email. Please try again.', ['msg']),
      cooldown: Number.isFinite(cooldown) && cooldown > 0 ? cooldown : undefined,
    };
  } catch {
    return { ok: false, message: 'Could not send verification email. Please try again.' };
  }
}

/** The password digest the platform checks; empty when it cannot be made. */
async function passwordDigest(email: string, password: string): Promise<string> {
  if (!email.includes('@')) return '';
  try {
    return await signInDigest(email, password);
  } catch {
    return '';
  }
}

export async function changePassword(email: string, code: string, password: string): Promise<Outcome> {
  try {
    const p3 = await passwordDigest(email, password);
    const a = await call('/proc/changepassword', { action: 'change_password', code, password, p3 });
    if (isOk(a)) return { ok: true };
    return { ok: false, message: answerError(a, 'Failed to update password. Please verify the code and try again.', ['msg']) };
  } catch {
    return { ok: false, message: 'An error occurred while updating your password.' };
  }
}

/** Checks the domain's DNS record, then saves the website. */
export async function saveWebsite(domain: string): Promise<Outcome<{ website: string }>> {
  let url = '';
  try {
    const check = await call('/proc2/check-domain?domain=' + encodeURIComponent(domain));
    if (!isOk(check)) {
      return { ok: false, message: answerError(check, "Could not verify DNS 'A' record for this domain. Please verify that the domain is active.", ['error']) };
    }
    url = typeof check?.url === 'string' && check.url ? check.url : 'https://' + domain;
    const saved = await call('/proc2/org-profile', { website: url });
    if (isOk(saved)) return { ok: true, website: url };
    return { ok: false, message: answerError(saved, 'Save failed', ['error']) };
  } catch (e) {
    const msg = e instanceof Error && e.message ? e.message : 'Failed to save website. Please try again.';
    return { ok: false, message: msg };
  }
}

/** Records that the organisation has no website. */
export async function declineWebsite(): Promise<boolean> {
  try {
    return isOk(await call('/proc2/org-profile', { website: 'na' }));
  } catch {
    return false;
  }
}
