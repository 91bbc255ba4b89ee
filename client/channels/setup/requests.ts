// Which set-up dialog the channel page has open, and with what. The page keeps
// one request at a time; the catalogue, the grid's row actions and provider
// returns all produce one.

export type SetupDialog =
  | 'sms'
  | 'voice'
  | 'signal'
  | 'rcs'
  | 'whatsapp'
  | 'webchat'
  | 'email'
  | 'social'
  | 'telegram'
  | 'workplace'
  | 'google'
  | 'globalApps';

export interface SetupRequest {
  dialog: SetupDialog;
  /** Initial tab of a multi-tab dialog. */
  tab?: string;
  /** The channel record the dialog works on (editing a widget or agent, a number to extend). */
  channel?: Record<string, unknown> | null;
  /** The phone number preselected for Signal, RCS or WhatsApp. */
  phone?: string;
  /** A call to show in the voice agent studio's conversations tab. */
  callId?: string;
}

/** An inbox as the set-up dialogs offer it. */
export interface InboxChoice {
  id: string;
  n: string;
  chanCnt: number;
}

/** The tabs of each multi-tab dialog, in order, with their labels; the first is the default. */
export const SETUP_TABS = {
  email: [
    { id: 'gmail', label: 'Gmail / Workspace' },
    { id: 'o365', label: 'Microsoft 365' },
    { id: 'imap', label: 'Custom IMAP/SMTP' },
    { id: 'broadcast', label: 'SMTP Broadcast' },
  ],
  social: [
    { id: 'meta', label: 'Instagram & FB' },
    { id: 'tiktok', label: 'TikTok DM' },
    { id: 'linkedin', label: 'LinkedIn' },
    { id: 'twitter', label: 'X (Twitter)' },
  ],
  telegram: [
    { id: 'bot', label: 'Telegram Bot' },
    { id: 'business', label: 'Telegram Business' },
  ],
  workplace: [
    { id: 'slack', label: 'Slack Connect' },
    { id: 'teams', label: 'Microsoft Teams' },
  ],
  google: [
    { id: 'chat', label: 'Google Search & Maps Chat' },
    { id: 'reviews', label: 'Google Business Reviews' },
  ],
  globalApps: [
    { id: 'line', label: 'LINE' },
    { id: 'wechat', label: 'WeChat' },
    { id: 'viber', label: 'Viber' },
  ],
  voice: [
    { id: 'config', label: 'Configuration' },
    { id: 'speech', label: 'Speech & Voice' },
    { id: 'deployment', label: 'Phone & Telephony' },
    { id: 'conversations', label: 'Call History' },
    { id: 'insights', label: 'Insights' },
  ],
} as const satisfies Partial<Record<SetupDialog, readonly { id: string; label: string }[]>>;

export type SetupTab = { id: string; label: string };

/** What each catalogue tile opens: the dialog and, for a multi-tab dialog, its tab. */
const BY_CATALOGUE_ID: Record<string, SetupRequest> = {
  sms: { dialog: 'sms' },
  voice: { dialog: 'voice' },
  voice_agent: { dialog: 'voice' },
  va: { dialog: 'voice' },
  signal: { dialog: 'signal' },
  rcs: { dialog: 'rcs' },
  whatsapp: { dialog: 'whatsapp' },
  webchat: { dialog: 'webchat' },
  gmail: { dialog: 'email', tab: 'gmail' },
  o365: { dialog: 'email', tab: 'o365' },
  imap: { dialog: 'email', tab: 'imap' },
  smtp_broadcast: { dialog: 'email', tab: 'broadcast' },
  instagram: { dialog: 'social', tab: 'meta' },
  facebook: { dialog: 'social', tab: 'meta' },
  tiktok: { dialog: 'social', tab: 'tiktok' },
  linkedin: { dialog: 'social', tab: 'linkedin' },
  twitter: { dialog: 'social', tab: 'twitter' },
  telegram: { dialog: 'telegram', tab: 'bot' },
  telegram_business: { dialog: 'telegram', tab: 'business' },
  slack: { dialog: 'workplace', tab: 'slack' },
  msteams: { dialog: 'workplace', tab: 'teams' },
  gbp: { dialog: 'google', tab: 'chat' },
  gbr: { dialog: 'google', tab: 'reviews' },
  line: { dialog: 'globalApps', tab: 'line' },
  wechat: { dialog: 'globalApps', tab: 'wechat' },
  viber: { dialog: 'globalApps', tab: 'viber' },
};

/**
 * The set-up a catalogue choice opens: a new channel, nothing preselected (a
 * new voice agent, a new widget, no number). Null for an id no tile has.
 */
export function setupFor(catalogueId: string): SetupRequest | null {
  const found = Object.prototype.hasOwnProperty.call(BY_CATALOGUE_ID, catalogueId) ? BY_CATALOGUE_ID[catalogueId] : undefined;
  return found ? { ...found } : null;
}

/**
 * The inbox a set-up dialog preselects: the preferred one when it is offered
 * (the inbox of the channel being edited or extended), else the inbox named
 * "Main", else the first; "" when there is none.
 */
export function preselectedInbox(inboxes: readonly InboxChoice[] | null | undefined, preferred?: unknown): string {
  const list = Array.isArray(inboxes) ? inboxes : [];
  if (preferred !== undefined && preferred !== null && preferred !== '') {
    const hit = list.find((i) => String(i.id) === String(preferred));
    if (hit) return String(hit.id);
  }
  const main = list.find((i) => i.n === 'Main');
  return String((main ?? list[0])?.id ?? '');
}

/**
 * Actions the channel cells emit (the grid passes them on as "name,rowId").
 * `add…`: open the set-up of that network for this row's number.
 * `open…`: open the editor of the row's linked channel of that network (its
 * id is the row's `_waChanId`, `_sigChanId`, `_vaChanId` or `_rcsChanId`).
 * `edit`: open this row's own editor (a state that asks for review).
 */
export const CHANNEL_CELL_ACTIONS = {
  addWa: 'addWa',
  addSignal: 'addSignal',
  addVoiceAgent: 'addVoiceAgent',
  addRcs: 'addRcs',
  openWa: 'openWa',
  openSig: 'openSig',
  openVa: 'openVa',
  openRcs: 'openRcs',
  edit: 'edit',
} as const;

export type ChannelCellAction = (typeof CHANNEL_CELL_ACTIONS)[keyof typeof CHANNEL_CELL_ACTIONS];

/** For each `open…` action, the row field holding the linked channel's id. */
export const LINKED_CHANNEL_FIELD = {
  openWa: '_waChanId',
  openSig: '_sigChanId',
  openVa: '_vaChanId',
  openRcs: '_rcsChanId',
} as const;
