// Connecting a mailbox or a relay: the checks, the platform call, and what the
// user is told on each outcome. The environment (request, notices, pop-ups) is
// passed in so tests give fakes; passwords travel only in the connect calls.

import { readAnswer, type PlatformAnswer } from '../../../core/api/answer';
import {
  EMAIL_SETTINGS,
  POPUP_FEATURES,
  googleAuthAddress,
  imapAddress,
  imapProblem,
  o365Address,
  relayBody,
  relayProblem,
  type ImapForm,
  type RelayForm,
} from './emailRules';

export type NoticeKind = 'positive' | 'negative' | 'warning' | 'info';

export interface ErrorPanel {
  show: boolean;
  title: string;
  message: string;
  details: string;
}

export interface EmailConnectEnv {
  fetch: typeof fetch;
  /** The translation function. */
  t: (text: string) => string;
  /** A short notice, already translated. */
  notify: (kind: NoticeKind, message: string, timeout: number) => void;
  /** A notice with a spinner that stays until the returned function dismisses it. */
  persistent: (message: string) => () => void;
  /** Opens the error panel; title and message translated, details as the server gave them. */
  showPanel: (panel: Omit<ErrorPanel, 'show'>) => void;
  openWindow: (address: string, name: string, features: string) => Window | null;
}

const str = (v: unknown) => (typeof v === 'string' ? v : '');
/** The platform's own error text: `err`, else `error`, else `msg`. */
const errOf = (a: PlatformAnswer | null) => str(a?.err) || str(a?.error) || str(a?.msg);
const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');

export type ConnectOutcome = 'invalid' | 'connected' | 'refused' | 'failed';

export async function connectImap(env: EmailConnectEnv, form: ImapForm, inbox: string): Promise<ConnectOutcome> {
  const problem = imapProblem(form, inbox);
  if (problem) {
    env.notify('warning', env.t(problem), 3000);
    return 'invalid';
  }
  let answer: PlatformAnswer | null;
  try {
    const res = await env.fetch(imapAddress(form, inbox), { headers: { Accept: 'application/json' } });
    answer = await readAnswer(res);
  } catch (e) {
    env.notify('negative', env.t('Network or server error connecting IMAP/SMTP. Please try again.'), 6000);
    env.showPanel({
      title: env.t('IMAP/SMTP Connection Error'),
      message: env.t('A network or server error occurred while connecting to the IMAP/SMTP server. Please check your connection and try again.'),
      details: errorText(e) || 'Connection failed',
    });
    return 'failed';
  }
  if (answer?.ok === true) {
    env.notify('positive', env.t('IMAP/SMTP Mailbox connected successfully!'), 2500);
    return 'connected';
  }
  const err = errOf(answer) || env.t('Please check your server host, port, and credentials.');
  env.notify('negative', env.t('Error connecting IMAP/SMTP channel: ') + err, 6000);
  env.showPanel({
    title: env.t('IMAP/SMTP Connection Failed'),
    message: env.t('Quillmere could not connect to the specified IMAP/SMTP server:'),
    details: err,
  });
  return 'refused';
}

export async function connectRelay(env: EmailConnectEnv, form: RelayForm, inbox: string): Promise<ConnectOutcome> {
  const problem = relayProblem(form, inbox);
  if (problem) {
    env.notify('warning', env.t(problem), 3000);
    return 'invalid';
  }
  const test = EMAIL_SETTINGS.relayTestAddress;
  const dismiss = env.persistent(env.t('Validating SMTP server and sending test email to {name}... Please wait.').replace('{name}', test));
  let answer: PlatformAnswer | null;
  try {
    const res = await env.fetch('/proc/chan?a=smtpbcadd', {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded', Accept: 'application/json' },
      body: relayBody(form, inbox).toString(),
    });
    answer = await readAnswer(res);
  } catch (e) {
    dismiss();
    env.notify('negative', env.t('Network or server error validating SMTP channel. Please try again.'), 8000);
    env.showPanel({
      title: env.t('SMTP Connection Error'),
      message: env.t('A network or server error occurred while validating the SMTP channel. Please try again.'),
      details: errorText(e),
    });
    return 'failed';
  }
  dismiss();
  if (answer?.ok === true) {
    env.notify('positive', env.t('SMTP verified and connected! Test message was accepted by {name}.').replace('{name}', test), 3500);
    return 'connected';
  }
  const err = errOf(answer) || env.t('Please check your server settings.');
  env.notify('negative', env.t('Error connecting SMTP channel: ') + err, 8000);
  env.showPanel({
    title: env.t('SMTP Verification Failed'),
    message: env
      .t('Quillmere attempted to connect to your SMTP server and send a test message to {name} to verify authentication and deliverability, but the server returned an error:')
      .replace('{name}', test),
    details: err,
  });
  return 'refused';
}

export type PopupProvider = 'gmail' | 'o365';

/** Opens the provider's sign-in pop-up; false (and a notice) when the window could not open. */
export function openMailboxPopup(env: EmailConnectEnv, provider: PopupProvider, inbox: string): boolean {
  const [address, name] = provider === 'gmail' ? [googleAuthAddress(), 'gmailLogin'] : [o365Address(inbox), 'o365Login'];
  let popup: Window | null = null;
  try {
    popup = env.openWindow(address, name, POPUP_FEATURES);
  } catch {
    popup = null;
  }
  if (!popup) {
    env.notify('negative', env.t('The sign-in window could not be opened. Please allow pop-ups for Quillmere and try again.'), 6000);
    return false;
  }
  return true;
}
