// Sender channels of a broadcast: classed by their normalised kind codes, and
// the rules that keep a broadcast's channel selection consistent.

export interface SenderChannel {
  id?: unknown;
  _id?: unknown;
  n?: unknown;
  oc?: unknown;
  c?: unknown;
  t?: unknown;
  type?: unknown;
  email?: unknown;
  from_email?: unknown;
  smtp_host?: unknown;
  [key: string]: unknown;
}

export type ChannelType = 'sms' | 'email' | 'meta';

const EMAIL_CODES = new Set(['e', 'email', 'gm', 'g', 'gmail', 'o', 'outlook', 'o365', 'smtp', 'smtpb', 'smtpbc', 'imap']);
const SMS_CODES = new Set(['s', 'sms', 'mms', 'tw', 'tx', 'cd', 'z', 'bw', 'sw', '10dlc', 'tfn']);
const NOT_SMS = new Set(['sig', 'signal', 'va', 'voice']);
const META_BROADCAST = new Set(['f', 'fb', 'facebook', 'messenger', 'ig', 'ins', 'instagram']);

const str = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));

/** "s" is "sms", "e" is "email", "v" is "va"; other codes pass unchanged (lower-cased). */
export function normaliseKind(code: unknown): string {
  const c = str(code).trim().toLowerCase();
  return c === 's' ? 'sms' : c === 'e' ? 'email' : c === 'v' ? 'va' : c;
}

export function channelId(ch: SenderChannel): string {
  return str(ch.id ?? ch._id);
}

export function isEmailSender(ch: SenderChannel): boolean {
  const kind = normaliseKind(ch.c);
  const type = normaliseKind(ch.t);
  if (EMAIL_CODES.has(kind) || EMAIL_CODES.has(type)) return true;
  if (str(ch.email) || str(ch.from_email) || str(ch.smtp_host)) return true;
  return str(ch.type).toLowerCase() === 'email';
}

export function isSmsSender(ch: SenderChannel): boolean {
  if (isEmailSender(ch)) return false;
  const kind = normaliseKind(ch.c);
  const type = normaliseKind(ch.t);
  if (NOT_SMS.has(kind) || NOT_SMS.has(type)) return false;
  if (SMS_CODES.has(kind) || SMS_CODES.has(type)) return true;
  return str(ch.type).toLowerCase() === 'sms';
}

export function channelClass(ch: SenderChannel): ChannelType {
  return isEmailSender(ch) ? 'email' : isSmsSender(ch) ? 'sms' : 'meta';
}

export function isMetaBroadcastChannel(ch: SenderChannel): boolean {
  return META_BROADCAST.has(normaliseKind(ch.c));
}

export function channelLabel(ch: SenderChannel): string {
  const name = str(ch.n) || normaliseKind(ch.c).toUpperCase() || 'Channel';
  const oc = str(ch.oc);
  return oc ? `${name} (${oc})` : name;
}

export function channelColor(ch: SenderChannel): string {
  const k = normaliseKind(ch.c);
  if (['f', 'fb', 'facebook', 'messenger'].includes(k)) return 'blue-8';
  if (['ig', 'ins', 'instagram'].includes(k)) return 'pink-6';
  if (['wa', 'whatsapp'].includes(k)) return 'positive';
  if (['sig', 'signal'].includes(k)) return 'blue-7';
  if (['gm', 'g', 'gmail'].includes(k)) return 'red-6';
  if (['o', 'outlook', 'o365'].includes(k)) return 'blue-9';
  if (['smtp', 'smtpb', 'smtpbc', 'email', 'imap'].includes(k)) return 'teal-7';
  if (['t', 'twitter', 'x'].includes(k)) return 'black';
  if (['tg', 'telegram', 'tgb', 'telegram_business'].includes(k)) return 'light-blue-7';
  return 'primary';
}

/** The channel records of a "/proc2/chan?a=ro" answer: `ch`, or a bare list. */
export function channelsOf(answer: unknown): SenderChannel[] {
  const list = Array.isArray(answer) ? answer : answer && typeof answer === 'object' && Array.isArray((answer as { ch?: unknown }).ch) ? (answer as { ch: unknown[] }).ch : [];
  return list.filter((c): c is SenderChannel => !!c && typeof c === 'object' && !Array.isArray(c));
}

const byId = (channels: SenderChannel[]) => new Map(channels.map((c) => [channelId(c), c]));

/** The channel type a stored selection implies: e-mail, else Meta when a Meta broadcast channel is in it, else SMS. */
export function typeOfSelection(ids: string[], channels: SenderChannel[]): ChannelType {
  const map = byId(channels);
  const chosen = ids.map((id) => map.get(id)).filter((c): c is SenderChannel => !!c);
  if (chosen.some(isEmailSender)) return 'email';
  if (chosen.some(isMetaBroadcastChannel)) return 'meta';
  return 'sms';
}

/** A selection never mixes e-mail with other channels: when both are there, the e-mail ones go. */
export function unmixed(ids: string[], channels: SenderChannel[]): string[] {
  const map = byId(channels);
  const isMail = (id: string) => {
    const c = map.get(id);
    return !!c && isEmailSender(c);
  };
  const hasMail = ids.some(isMail);
  const hasOther = ids.some((id) => map.has(id) && !isMail(id));
  return hasMail && hasOther ? ids.filter((id) => !isMail(id)) : ids;
}

/**
 * The selection after the channel type changes: e-mail keeps only e-mail
 * channels, the others drop e-mail ones; the first channel of the new class
 * is chosen when none is left.
 */
export function selectionForType(ids: string[], type: ChannelType, channels: SenderChannel[]): string[] {
  const map = byId(channels);
  const kept = ids.filter((id) => {
    const c = map.get(id);
    if (!c) return false;
    return type === 'email' ? isEmailSender(c) : !isEmailSender(c);
  });
  if (kept.length) return kept;
  const first = channels.find((c) => channelClass(c) === type);
  return first ? [channelId(first)] : [];
}

/** The channels a type offers. */
export function channelsForType(type: ChannelType, channels: SenderChannel[]): SenderChannel[] {
  return channels.filter((c) => channelClass(c) === type);
}
