// Channel codes grouped into the families the list filters, badges and
// look-ups work with.

import { isGmailChannel } from '../../core/stores/channels';

const norm = (code: unknown): string => (typeof code === 'string' ? code.trim().toLowerCase() : '');

export const SMS_CODES = ['tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms'] as const;
export const EMAIL_CODES = ['gm', 'g', 'gmail', 'o', 'outlook', 'e', 'email'] as const;

/** The channel filter's choices: family id, label, and the codes it keeps. */
export const CHANNEL_FILTERS: ReadonlyArray<{ id: string; label: string; codes: readonly string[] }> = [
  { id: 'sms', label: 'SMS / MMS', codes: [...SMS_CODES, 'mms'] },
  // Codes outside the named families must match the row's code exactly.
  { id: 'rcs', label: 'RCS', codes: ['rcs'] },
  { id: 'gm', label: 'Gmail', codes: EMAIL_CODES },
  { id: 'w', label: 'Webchat', codes: ['w', 'web'] },
  { id: 'f', label: 'Facebook', codes: ['f', 'fb', 'facebook'] },
  { id: 'ig', label: 'Instagram', codes: ['ig', 'ins', 'instagram'] },
  { id: 'tg', label: 'Telegram', codes: ['tg', 'telegram', 'tgb', 'telegram_business'] },
  { id: 'whatsapp', label: 'WhatsApp', codes: ['whatsapp', 'wa'] },
  { id: 'sig', label: 'Signal', codes: ['sig', 'signal'] },
];

const FILTER_CODES = new Map(CHANNEL_FILTERS.map((f) => [f.id, new Set(f.codes)]));

/** Whether a row's channel code belongs to one of the selected filter families. */
export function inSelectedFamilies(code: unknown, selected: readonly string[]): boolean {
  const c = norm(code);
  return selected.some((id) => FILTER_CODES.get(id)?.has(c) ?? id === c);
}

const HANDOFF_FAMILY: Record<string, string> = {
  tw: 'tw', tx: 'tw', sms: 'tw', mms: 'tw', cd: 'tw', bw: 'tw',
  wa: 'whatsapp', whatsapp: 'whatsapp',
  sig: 'sig', signal: 'sig',
  ...Object.fromEntries(EMAIL_CODES.map((c) => [c, 'gm'])),
};

/** The family a contact hand-off compares channels by: SMS as "tw", e-mail as "gm", … any other code as itself. */
export function handoffFamily(code: unknown): string {
  const c = norm(code);
  return HANDOFF_FAMILY[c] ?? c;
}

/** Colour of the channel badge on a row. */
export function channelBadgeColor(code: unknown): string {
  const c = norm(code);
  if (isGmailChannel(c)) return 'red';
  if (c === 'sig' || c === 'signal') return 'blue-8';
  if (c === 'rcs' || c === 'rbm') return 'blue-7';
  if (c === 'wa' || c === 'whatsapp') return 'green';
  return 'grey';
}

export const isWebChatCode = (code: unknown): boolean => ['w', 'web'].includes(norm(code));

/** The icon name (Quasar's syntax) of a channel from the store's catalogue entry. */
export function channelIconName(entry: { i1?: string; i2?: string } | undefined): string {
  if (!entry?.i2) return 'sms';
  if (entry.i1 === 'lab' || entry.i1 === 'las') return `${entry.i1} la-${entry.i2}`;
  if (entry.i1 === 'fab') return `fab fa-${entry.i2}`;
  return entry.i2;
}
