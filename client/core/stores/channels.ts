// The channel-code catalogue and the display helpers built on it.

export interface ChannelIcon {
  /** icon family: "" Material icons, "lab"/"las" Line Awesome brands/solid, "fab" Font Awesome brands */
  i1: string;
  i2: string;
  t: string;
}

interface ChannelKind {
  codes: string[];
  title: string;
  i1: string;
  i2: string;
  /** what `getChannelName` shows */
  name: string;
  /** what `getChannelIcon` gives */
  icon: string;
}

const KINDS: ChannelKind[] = [
  { codes: ['tw', 'tx', 'cd', 'z', 'bw', 'sw'], title: 'SMS', i1: '', i2: 'phone_android', name: 'SMS', icon: 'sms' },
  { codes: ['sms'], title: 'SMS', i1: '', i2: 'sms', name: 'SMS', icon: 'sms' },
  { codes: ['mms'], title: 'MMS', i1: '', i2: 'mms', name: 'MMS', icon: 'mms' },
  { codes: ['wa', 'whatsapp'], title: 'WhatsApp', i1: 'lab', i2: 'whatsapp', name: 'WhatsApp', icon: 'whatsapp' },
  { codes: ['f'], title: 'Facebook Messenger', i1: 'lab', i2: 'facebook-messenger', name: 'Facebook', icon: 'chat_bubble' },
  {
    codes: ['fb', 'facebook'],
    title: 'Facebook Messenger',
    i1: 'lab',
    i2: 'facebook-messenger',
    name: 'Facebook Messenger',
    icon: 'facebook-messenger',
  },
  { codes: ['ig', 'ins', 'instagram'], title: 'Instagram Direct', i1: 'lab', i2: 'instagram', name: 'Instagram Direct', icon: 'instagram' },
  { codes: ['w'], title: 'Webchat', i1: 'las', i2: 'desktop', name: 'Webchat', icon: 'desktop_windows' },
  { codes: ['web'], title: 'Webchat', i1: 'las', i2: 'desktop', name: 'Webchat', icon: 'desktop' },
  { codes: ['gm', 'g', 'gmail'], title: 'Gmail', i1: 'las', i2: 'envelope', name: 'Gmail', icon: 'mail' },
  { codes: ['o', 'outlook'], title: 'Outlook', i1: 'las', i2: 'envelope', name: 'Outlook', icon: 'mail' },
  { codes: ['e', 'email'], title: 'Email', i1: 'las', i2: 'envelope', name: 'Email', icon: 'email' },
  { codes: ['t', 'twitter', 'x'], title: 'X (Twitter)', i1: 'fab', i2: 'x-twitter', name: 'X (Twitter)', icon: 'x-twitter' },
  { codes: ['tg', 'telegram'], title: 'Telegram', i1: 'lab', i2: 'telegram', name: 'Telegram', icon: 'send' },
  {
    codes: ['tgb', 'telegram_business'],
    title: 'Telegram Business',
    i1: 'lab',
    i2: 'telegram',
    name: 'Telegram Business',
    icon: 'send',
  },
  { codes: ['line', 'ln'], title: 'LINE', i1: 'lab', i2: 'line', name: 'LINE', icon: 'chat' },
  { codes: ['wc', 'wechat', 'wx'], title: 'WeChat', i1: 'lab', i2: 'weixin', name: 'WeChat', icon: 'chat' },
  { codes: ['vb', 'viber'], title: 'Viber', i1: 'lab', i2: 'viber', name: 'Viber', icon: 'phone' },
  { codes: ['tt', 'tiktok'], title: 'TikTok DM', i1: 'fab', i2: 'tiktok', name: 'TikTok DM', icon: 'fab fa-tiktok' },
  { codes: ['li', 'linkedin'], title: 'LinkedIn', i1: 'lab', i2: 'linkedin', name: 'LinkedIn', icon: 'chat' },
  { codes: ['inmail'], title: 'LinkedIn InMail', i1: 'lab', i2: 'linkedin', name: 'LinkedIn InMail', icon: 'chat' },
  {
    codes: ['gbp', 'gbm', 'google_business'],
    title: 'Google Business Chat',
    i1: 'lab',
    i2: 'google',
    name: 'Google Business Chat',
    icon: 'chat',
  },
  { codes: ['gbr', 'gr', 'google_reviews'], title: 'Google Reviews', i1: 'lab', i2: 'google', name: 'Google Reviews', icon: 'star' },
  { codes: ['it'], title: 'Internal Chat', i1: '', i2: 'forum', name: 'Internal Chat', icon: 'forum' },
  { codes: ['ai'], title: 'AI Assistant', i1: '', i2: 'assistant', name: 'AI Assistant', icon: 'assistant' },
  {
    codes: ['slack', 'sc'],
    title: 'Slack Connect & Shared Channels',
    i1: 'lab',
    i2: 'slack',
    name: 'Slack Connect & Shared Channels',
    icon: 'lab la-slack',
  },
  { codes: ['sl'], title: 'Slack', i1: 'lab', i2: 'slack', name: 'Slack', icon: 'lab la-slack' },
  {
    codes: ['msteams', 'teams', 'mst', 'mt'],
    title: 'Microsoft Teams External Chat',
    i1: 'lab',
    i2: 'microsoft',
    name: 'Microsoft Teams External Chat',
    icon: 'lab la-microsoft',
  },
  {
    codes: ['smtp', 'smtpb', 'smtpbc'],
    title: 'Custom SMTP Broadcast',
    i1: 'las',
    i2: 'paper-plane',
    name: 'Custom SMTP Broadcast',
    icon: 'paper-plane',
  },
  { codes: ['imap'], title: 'Custom IMAP/SMTP', i1: 'las', i2: 'envelope', name: 'Custom IMAP/SMTP', icon: 'envelope' },
  { codes: ['o365'], title: 'Microsoft 365 Email', i1: 'lab', i2: 'microsoft', name: 'Microsoft 365 Email', icon: 'microsoft' },
  {
    codes: ['sig', 'signal'],
    title: 'Signal Messenger',
    i1: 'fab',
    i2: 'signal-messenger',
    name: 'Signal',
    icon: 'fab fa-signal-messenger',
  },
  { codes: ['va', 'voice', 'voice_agent'], title: 'Voice Agent', i1: 'las', i2: 'headset', name: 'Voice Agent', icon: 'headset' },
  { codes: ['rcs', 'rbm'], title: 'RCS Messaging', i1: '', i2: 'forum', name: 'RCS', icon: 'forum' },
];

const BY_CODE = new Map<string, ChannelKind>();
for (const k of KINDS) for (const c of k.codes) BY_CODE.set(c, k);

/** Channel code → icon family, icon name and title. A fresh copy for each store. */
export function channelIconCatalogue(): Record<string, ChannelIcon> {
  const out: Record<string, ChannelIcon> = {};
  for (const k of KINDS) for (const c of k.codes) out[c] = { i1: k.i1, i2: k.i2, t: k.title };
  return out;
}

const norm = (code: unknown) => (typeof code === 'string' ? code.trim().toLowerCase() : '');

export function getChannelName(code: unknown): string {
  return BY_CODE.get(norm(code))?.name ?? 'SMS';
}

export function getChannelIcon(code: unknown): string {
  return BY_CODE.get(norm(code))?.icon ?? 'sms';
}

const META = new Set(['f', 'fb', 'ig', 'ins', 'instagram', 'facebook']);
const GMAIL = new Set(['gm', 'g', 'gmail']);
const OUTLOOK = new Set(['o', 'outlook', 'o365']);
const PLAIN_EMAIL = new Set(['e', 'email', 'imap']);
const EMAIL = new Set(['gm', 'g', 'gmail', 'o', 'outlook', 'e', 'email']);
/** E-mail kinds as the own-address resolution sees them (Microsoft 365 included). */
const EMAIL_FOR_HANDLE = new Set([...EMAIL, 'o365']);

export const isMetaChannel = (code: unknown) => META.has(norm(code));
export const isEmailChannel = (code: unknown) => EMAIL.has(norm(code));
export const isGmailChannel = (code: unknown) => GMAIL.has(norm(code));

/** A connected channel of the organisation, as "/proc2/chan?a=r" lists it. */
export interface ChannelRecord {
  c?: string;
  oc?: string;
  email?: string;
  g?: string | number;
  [field: string]: unknown;
}

/** The conversation fields that decide which address the organisation uses on it. */
export interface HandleConversation {
  channel?: string;
  c?: string;
  oc?: string;
  ourHandle?: string;
  tc?: string;
  theirHandle?: string;
  g?: string | number;
  gr?: (string | number)[];
  [field: string]: unknown;
}

function family(code: string): Set<string> {
  if (GMAIL.has(code)) return GMAIL;
  if (OUTLOOK.has(code)) return OUTLOOK;
  if (PLAIN_EMAIL.has(code)) return PLAIN_EMAIL;
  return new Set([code]);
}

const address = (ch: ChannelRecord) => (ch.oc || ch.email || '') as string;
const sameInbox = (a: unknown, b: unknown) => a !== undefined && a !== null && a !== '' && String(a) === String(b);

/** The address the organisation uses on a conversation's channel. */
export function resolveOurHandle(conv: HandleConversation | null | undefined, channels: ChannelRecord[]): string {
  if (!conv) return '-';
  const code = String(conv.channel || conv.c || '').toLowerCase();
  const ours = String(conv.oc || conv.ourHandle || '');
  const theirs = String(conv.tc || conv.theirHandle || '');
  const inbox = conv.g !== undefined && conv.g !== null && conv.g !== '' ? conv.g : Array.isArray(conv.gr) ? conv.gr[0] : undefined;
  const isEmail = EMAIL_FOR_HANDLE.has(code);
  const list = Array.isArray(channels) ? channels : [];

  if (list.length && ours) {
    const hit = list.find((ch) => address(ch).toLowerCase() === ours.toLowerCase());
    if (hit) return address(hit);
  }
  const codeOf = (ch: ChannelRecord) => String(ch.c || '').toLowerCase();
  if (isEmail) {
    const fam = family(code);
    const inFamily = list.filter((ch) => fam.has(codeOf(ch)) && address(ch));
    const found =
      (inbox !== undefined && inFamily.find((ch) => sameInbox(ch.g, inbox))) ||
      inFamily[0] ||
      list.find((ch) => (EMAIL_FOR_HANDLE.has(codeOf(ch)) || PLAIN_EMAIL.has(codeOf(ch))) && !!address(ch));
    if (found) return address(found);
    if (!ours || ours.toLowerCase() === theirs.toLowerCase()) return '-';
    return ours;
  }
  const sameCode = list.filter((ch) => codeOf(ch) === code && ch.oc);
  const found = (inbox !== undefined && sameCode.find((ch) => sameInbox(ch.g, inbox))) || sameCode[0];
  if (found) return found.oc as string;
  return ours || '-';
}
