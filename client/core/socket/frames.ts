// The realtime message envelope: every frame is a JSON object whose kind sits
// in `a`, `type` or `action` (senders often fill two or three of them). These
// helpers classify incoming frames and build the frames the client sends.

/** A frame as it travels on the socket; only the fields the core reads are named. */
export interface Frame {
  a?: unknown;
  type?: unknown;
  action?: unknown;
  /** sender's user id */
  f?: unknown;
  /** sender: a user id, the user's e-mail, or "s" for the system */
  s?: unknown;
  /** target: "#all#", "#self#" or a user id */
  t?: unknown;
  /** message id (incoming message frames) or the sending window's instance (frames the client sends) */
  i?: unknown;
  /** the sending window's instance id */
  in?: unknown;
  /** conversation id */
  c?: unknown;
  b?: unknown;
  me?: unknown;
  oc?: unknown;
  chan?: unknown;
  gr?: unknown;
  seq?: unknown;
  VC?: unknown;
  presence?: unknown;
  [field: string]: unknown;
}

/** Greeting text the platform expects first on every new socket. */
export const GREETING_TEXT = 'Hello2 from global zizuvad';
export const ALL = '#all#';
export const SELF = '#self#';

/** Whether any of the three kind fields is `kind`. */
export function hasKind(f: Frame, kind: string): boolean {
  return f.a === kind || f.type === kind || f.action === kind;
}

/** A plain JSON object (what a frame must parse to). */
export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** A new message: it names a conversation and a message and carries a body or media. */
export function isNewMessage(f: Frame): boolean {
  return present(f.c) && present(f.i) && ((f.b !== undefined && f.b !== null) || (f.me !== undefined && f.me !== null));
}

export interface Me {
  id: string;
  email: string;
}

/** Sent by this user (any of their windows) or by the system. */
export function isOwnFrame(f: Frame, me: Me): boolean {
  if (f.s === 's') return true;
  if (me.id && (f.s === me.id || f.f === me.id)) return true;
  return !!me.email && (f.s === me.email || f.f === me.email);
}

const CONTROL_KINDS: ReadonlySet<unknown> = new Set(['typing', 'chat:typing', 'chat:viewing', 'msg_status', 'chat_read', 'contacts_merged', 'contact_created']);

/** Signals that look like messages but must never count as unread. */
export function isControlFrame(f: Frame): boolean {
  if (f.seq !== undefined) return true;
  if (f.type === 'channel_membership' || f.type === 'user:presence') return true;
  return CONTROL_KINDS.has(f.a) || CONTROL_KINDS.has(f.type) || CONTROL_KINDS.has(f.action);
}

/** A text field: strings and numbers as text, anything else empty. */
export function textField(v: unknown): string {
  return typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
}

/** A list of ids; anything that is not a list counts as empty, and entries that are no text are skipped. */
export function listField(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  const out: string[] = [];
  for (const x of v) {
    const t = textField(x);
    if (t !== '') out.push(t);
  }
  return out;
}

/** Channels whose customers see a typing indicator (codes compared trimmed and lower-cased). */
export const TYPING_CHANNELS: ReadonlySet<string> = new Set([
  'w', 'web', 'wc', 'webchat', 'it', 'int', 'internal', 'wa', 'whatsapp', 'f', 'fb', 'facebook', 'ig',
  'ins', 'instagram', 'tg', 'telegram', 'tgb', 'telegram_business', 'slack', 'sl', 'sc', 'msteams',
  'teams', 'mst', 'mt', 'sig', 'signal',
]);

/** Typing may be sent for a channel in the list, or when no channel is given. */
export function isChannelTypingSupported(code: unknown): boolean {
  const c = typeof code === 'string' ? code.trim().toLowerCase() : '';
  return c === '' || TYPING_CHANNELS.has(c);
}

// ---- frames the client sends ------------------------------------------------

export interface Sender {
  /** own user id */
  uid: string;
  /** this window's instance id */
  instance: string;
  /** display name for typing and viewing frames */
  name: string;
}

export const greetingFrame = (uid: string, instance: string) => ({ f: uid, i: instance, t: ALL, b: GREETING_TEXT });

export const presenceRequest = (uids: string[]) => ({ a: 'presence', uids });

export function typingFrame(me: Sender, conversation: string, channel: string, typing: boolean) {
  return {
    t: ALL,
    f: me.uid,
    i: me.instance,
    type: 'typing',
    action: 'typing',
    c: conversation,
    s: me.uid,
    name: me.name,
    typing,
    chan: channel,
  };
}

/** "chat:viewing", and "chat:typing" (which repeats `state` as `typing`). */
export function colleagueFrame(me: Sender, kind: 'chat:viewing' | 'chat:typing', conversation: string, on: boolean, now: number) {
  const frame: Record<string, unknown> = {
    t: ALL,
    f: me.uid,
    i: me.instance,
    type: kind,
    action: kind,
    chatId: conversation,
    userId: me.uid,
    userName: me.name,
    state: on,
    ts: now,
  };
  if (kind === 'chat:typing') frame.typing = on;
  return frame;
}

export function contactsMergedFrame(me: Sender, primaryId: string, secondaryId: string) {
  return {
    t: ALL,
    f: me.uid,
    i: me.instance,
    type: 'contacts_merged',
    action: 'reload_chats',
    primaryId,
    secondaryId,
    b: 'reload_chats',
  };
}

export function contactCreatedFrame(me: Sender, org: string, contact: Record<string, unknown>) {
  const id = present(contact.id) ? contact.id : present(contact.i) ? contact.i : '';
  return {
    t: ALL,
    f: me.uid,
    i: me.instance,
    os: org,
    type: 'contact_created',
    action: 'contact_created',
    a: 'contact_created',
    id: String(id),
    contact,
    b: 'contact_created',
  };
}
