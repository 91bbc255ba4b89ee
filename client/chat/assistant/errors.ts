// When an assistant call failed, what it says, and whether the user is told.

import type { PlatformAnswer } from '../../core/api';

export class AiError extends Error {
  constructor(
    message: string,
    readonly status: number,
    readonly code: unknown,
  ) {
    super(message);
    this.name = 'AiError';
  }
}

/** The message of a failed answer: its `error` or `err`, "Session expired" for code 1, else the status. */
export function aiErrorMessage(status: number, answer: PlatformAnswer | null): string {
  for (const f of ['error', 'err'] as const) {
    const v = answer?.[f];
    if (typeof v === 'string' && v.trim() !== '') return v;
  }
  if (Number(answer?.code) === 1) return 'Session expired';
  return `HTTP ${status}: Failed to process AI request`;
}

const AUTH_MESSAGE = /session expired|expired session|invalid request|missing (?:session )?(?:cookie|token)|no (?:session )?(?:cookie|token)|unauthori[sz]ed|not authori[sz]ed/i;

export function isAuthError(err: unknown): boolean {
  if (err instanceof AiError && (Number(err.code) === 1 || err.status === 401)) return true;
  const message = err instanceof Error ? err.message : String(err ?? '');
  return AUTH_MESSAGE.test(message);
}

/** Background actions whose failures have fallbacks of their own and are never announced. */
export const QUIET_ACTIONS: ReadonlySet<string> = new Set([
  'chat_suggest_reply',
  'suggest_reply_options',
  'extract_crm_entities',
  'crm_extract_fields',
  'email_triage',
]);

/** Whether a failed call shows "AI Error: " + message. */
export function shouldNotify(err: unknown, options: Record<string, unknown>, action: string): boolean {
  if (options.notifyOnError !== true) return false;
  if (options.silent === true || options.suppressNotify === true) return false;
  if (isAuthError(err)) return false;
  return !QUIET_ACTIONS.has(action);
}
