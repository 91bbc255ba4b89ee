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
