// Deployment settings of the channel set-ups, read at build time from the
// environment (VITE_ variables). Each falls back to what a development build
// needs: the web-chat script and demo pages come from the live origin.

import { API_BASE_URL } from '../../core/api/config';

const env = (import.meta.env ?? {}) as Record<string, string | undefined>;
const setting = (name: string, fallback: string) => (env[name] && env[name]!.trim() ? env[name]!.trim() : fallback).replace(/\/+$/, '');

/** Origin serving the web-chat widget script ("/live/<id>"). */
export const WEBCHAT_SCRIPT_ORIGIN = setting('VITE_QUILLMERE_WEBCHAT_SCRIPT_ORIGIN', API_BASE_URL);
/** Origin serving the web-chat demo page ("/webchat-demo/<id>"). */
export const WEBCHAT_DEMO_ORIGIN = setting('VITE_QUILLMERE_WEBCHAT_DEMO_ORIGIN', API_BASE_URL);
/** The platform operator named in a letter of authorisation. */
export const OPERATOR_LEGAL_NAME = env.VITE_QUILLMERE_OPERATOR_NAME?.trim() || 'Quillmere LLC';
/** The operator's postal address, one line per "|" in the setting. */
export const OPERATOR_ADDRESS: readonly string[] = (env.VITE_QUILLMERE_OPERATOR_ADDRESS?.trim() || '')
  .split('|')
  .map((l) => l.trim())
  .filter(Boolean);
