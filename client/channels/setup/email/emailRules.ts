// The e-mail set-up's rules as plain functions: provider presets, the IMAP
// user completion, the checks made before any request, and the requests
// themselves (the IMAP query, the relay form body, the Google sign-in address).

import { API_BASE_URL } from '../../../core/api/config';

/** Deployment settings of the e-mail set-up. */
export const EMAIL_SETTINGS = {
  googleAuthEndpoint: __QUILLMERE_GOOGLE_AUTH_ENDPOINT__,
  googleClientId: __QUILLMERE_GOOGLE_CLIENT_ID__,
  /** The public address the platform sends its relay test message to. */
  relayTestAddress: 'deliverability-check@quillmere.io',
  /** Used by "cPanel / Webmail" when the user name has no domain yet. */
  placeholderDomain: 'yourdomain.com',
} as const;

export const GOOGLE_MAIL_SCOPE = 'https://mail.google.com/';
export const POPUP_FEATURES = 'location=0,status=0,width=800,height=700';

export const DEFAULT_EMAIL_REPLY = "Thank you for contacting us via email. We've received your message and will get back to you shortly.";

export interface ImapForm {
  imapHost: string;
  imapPort: string;
  imapUser: string;
  imapPass: string;
  smtpHost: string;
  smtpPort: string;
  smtpUser: string;
  smtpPass: string;
  name: string;
  fr: string;
}

export type RelayEncryption = 'tls' | 'ssl' | 'none';

export interface RelayForm {
  host: string;
  port: string;
  user: string;
  pass: string;
  enc: RelayEncryption;
  fromName: string;
  fromEmail: string;
  fromAddresses: string;
  name: string;
}

export const emptyImapForm = (): ImapForm => ({
  imapHost: '',
  imapPort: '993',
  imapUser: '',
  imapPass: '',
  smtpHost: '',
  smtpPort: '587',
  smtpUser: '',
  smtpPass: '',
  name: '',
  fr: DEFAULT_EMAIL_REPLY,
});

export const emptyRelayForm = (): RelayForm => ({
  host: '',
  port: '587',
  user: '',
  pass: '',
  enc: 'tls',
  fromName: '',
  fromEmail: '',
  fromAddresses: '',
  name: '',
});

export type ImapPresetId = 'yahoo' | 'zoho' | 'fastmail' | 'icloud' | 'cpanel';

/** The mailbox providers' published hosts, and the address domains that pick them. */
export const IMAP_PRESETS: { id: ImapPresetId; label: string; imap: string; smtp: string; domains: string[] }[] = [
  { id: 'yahoo', label: 'Yahoo Mail', imap: 'imap.mail.yahoo.com', smtp: 'smtp.mail.yahoo.com', domains: ['yahoo.com', 'ymail.com'] },
  { id: 'zoho', label: 'Zoho Mail', imap: 'imap.zoho.com', smtp: 'smtp.zoho.com', domains: ['zoho.com'] },
  { id: 'fastmail', label: 'Fastmail', imap: 'imap.fastmail.com', smtp: 'smtp.fastmail.com', domains: ['fastmail.com'] },
  { id: 'icloud', label: 'Apple iCloud', imap: 'imap.mail.me.com', smtp: 'smtp.mail.me.com', domains: ['icloud.com', 'me.com'] },
  { id: 'cpanel', label: 'cPanel / Webmail', imap: '', smtp: '', domains: [] },
];

export type RelayPresetId = 'sendgrid' | 'mailgun' | 'ses' | 'postmark' | 'brevo';

export const RELAY_PRESETS: { id: RelayPresetId; label: string; host: string; user?: string }[] = [
  { id: 'sendgrid', label: 'SendGrid', host: 'smtp.sendgrid.net', user: 'apikey' },
  { id: 'mailgun', label: 'Mailgun', host: 'smtp.mailgun.org' },
  { id: 'ses', label: 'Amazon SES', host: 'email-smtp.us-east-1.amazonaws.com' },
  { id: 'postmark', label: 'Postmark', host: 'smtp.postmarkapp.com' },
  { id: 'brevo', label: 'Brevo (Sendinblue)', host: 'smtp-relay.brevo.com' },
];

export const PORT_CHIPS: { port: string; enc: RelayEncryption }[] = [
  { port: '587', enc: 'tls' },
  { port: '465', enc: 'ssl' },
  { port: '2525', enc: 'tls' },
];

export const ENCRYPTIONS: { value: RelayEncryption; label: string }[] = [
  { value: 'tls', label: 'STARTTLS (Port 587 / 2525)' },
  { value: 'ssl', label: 'SSL / SMTPS (Port 465)' },
  { value: 'none', label: 'None / Plain (Unencrypted)' },
];

const domainOf = (address: string) => {
  const at = address.lastIndexOf('@');
  return at < 0 ? '' : address.slice(at + 1).trim().toLowerCase();
};

/** The form with a provider's hosts and ports set. */
export function applyImapPreset(form: ImapForm, id: ImapPresetId): ImapForm {
  const preset = IMAP_PRESETS.find((p) => p.id === id);
  if (!preset) return form;
  if (id === 'cpanel') {
    const host = 'mail.' + (domainOf(form.imapUser) || EMAIL_SETTINGS.placeholderDomain);
    return { ...form, imapHost: host, imapPort: '993', smtpHost: host, smtpPort: '587' };
  }
  return { ...form, imapHost: preset.imap, imapPort: '993', smtpHost: preset.smtp, smtpPort: '587' };
}

/** Leaving the user-name field: trimmed, copied where still empty, and the provider's preset for a known domain. */
export function completeImapUser(form: ImapForm): ImapForm {
  const user = form.imapUser.trim();
  let next: ImapForm = { ...form, imapUser: user };
  if (!next.smtpUser.trim()) next.smtpUser = user;
  if (!next.name.trim()) next.name = user;
  const domain = domainOf(user);
  const preset = domain ? IMAP_PRESETS.find((p) => p.domains.includes(domain)) : undefined;
  if (preset) next = applyImapPreset(next, preset.id);
  return next;
}

export function applyRelayPreset(form: RelayForm, id: RelayPresetId): RelayForm {
  const preset = RELAY_PRESETS.find((p) => p.id === id);
  if (!preset) return form;
  return { ...form, host: preset.host, port: '587', enc: 'tls', ...(preset.user ? { user: preset.user } : {}) };
}

export const PORT_25_BLOCKED = 'Port 25 is blocked by ISPs and not supported. Please use port 587, 465, or 2525.';
const isPort25 = (port: string) => String(port).trim() === '25';

/** The first failed check of the IMAP form, or null when it may be sent. */
export function imapProblem(form: ImapForm, inbox: string): string | null {
  if (!form.imapHost.trim() || !form.imapUser.trim() || !form.imapPass) return 'Please enter IMAP server host, username, and password';
  if (!inbox) return 'Please select a Team Inbox';
  if (isPort25(form.smtpPort)) return PORT_25_BLOCKED;
  return null;
}

/** The first failed check of the relay form, or null. */
export function relayProblem(form: RelayForm, inbox: string): string | null {
  if (!form.host.trim()) return 'Please enter the SMTP Hostname / Relay';
  if (!form.fromEmail.trim()) return 'Please enter a Default From Email address before saving';
  if (!inbox) return 'Please select a Team Inbox';
  if (isPort25(form.port)) return PORT_25_BLOCKED;
  return null;
}

const orDefault = (v: string, d: string) => (String(v).trim() ? String(v).trim() : d);

/** The IMAP connect address; every value URL-encoded, passwords exactly as typed. */
export function imapAddress(form: ImapForm, inbox: string): string {
  const user = form.imapUser.trim();
  const fields: [string, string][] = [
    ['imap_host', form.imapHost.trim()],
    ['imap_port', orDefault(form.imapPort, '993')],
    ['imap_user', user],
    ['imap_pass', form.imapPass],
    ['smtp_host', form.smtpHost.trim()],
    ['smtp_port', orDefault(form.smtpPort, '587')],
    ['smtp_user', form.smtpUser.trim()],
    ['smtp_pass', form.smtpPass],
    ['n', orDefault(form.name, user)],
    ['g', inbox],
    ['fr', form.fr],
  ];
  return '/proc/chan?a=imapadd&' + fields.map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');
}

/** The relay connect form body (application/x-www-form-urlencoded). */
export function relayBody(form: RelayForm, inbox: string): URLSearchParams {
  const fromEmail = form.fromEmail.trim();
  const host = form.host.trim();
  return new URLSearchParams([
    ['a', 'smtpbcadd'],
    ['smtp_host', host],
    ['smtp_port', orDefault(form.port, '587')],
    ['smtp_user', form.user.trim()],
    ['smtp_pass', form.pass],
    ['smtp_enc', form.enc || 'tls'],
    ['from_name', form.fromName.trim()],
    ['from_email', fromEmail],
    ['from_addresses', form.fromAddresses.trim()],
    ['n', orDefault(form.name, 'SMTP Broadcast - ' + (fromEmail || host))],
    ['g', inbox],
  ]);
}

/** Google's authorisation address for a mailbox: offline access, consent every time, the platform's redirect. */
export function googleAuthAddress(endpoint = EMAIL_SETTINGS.googleAuthEndpoint, clientId = EMAIL_SETTINGS.googleClientId, liveOrigin = API_BASE_URL): string {
  const params = new URLSearchParams({
    client_id: clientId,
    redirect_uri: liveOrigin + '/proc/gmail',
    response_type: 'code',
    scope: ['openid', 'email', 'profile', GOOGLE_MAIL_SCOPE].join(' '),
    access_type: 'offline',
    prompt: 'consent',
  });
  return endpoint + '?' + params.toString();
}

/** The Microsoft 365 sign-in path for an inbox (resolved to the live origin by the request layer where needed). */
export const o365Address = (inbox: string) => '/proc/chan?a=o365oauth&g=' + encodeURIComponent(inbox);
