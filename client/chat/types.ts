// Record types of the chat workspace, as the platform sends them and the
// client keeps them. Every field is optional: the platform omits fields freely
// and the client must tolerate any of them missing. Unknown fields are kept.

/** One customer conversation as the list endpoint returns it. */
export interface ConversationRow {
  /** Conversation id: 24 hex characters, or a client-made "gm-"/"sig-"/"rcs-"/"ch-" id until the platform answers. */
  id?: string;
  _id?: string;
  i?: string;
  /** Channel code. */
  c?: string;
  /** The organisation's own handle on the channel. */
  oc?: string;
  /** The customer's handle. */
  tc?: string;
  /** Customer display name. */
  n?: string;
  /** Second name field. */
  l?: string;
  /** Preview of the last message (possibly percent-encoded). */
  b?: string;
  /** Last activity, Unix seconds (above 1e11: milliseconds). */
  d?: number;
  /** Unread count; any other truthy value counts as 1. */
  ur?: number | boolean | string;
  /** Inbox id or ids. */
  g?: string | string[];
  /** Visibility list: inbox and user ids. */
  gr?: string[];
  /** Disposition: 1 open, 2 pending, 3 ignored, 4 closed, 99 do not call. */
  ds?: number;
  status?: string;
  /** Contact id, or "t-" + conversation id when there is no contact yet. */
  x?: string;
  p?: string;
  av?: boolean;
  sub?: string;
  subject?: string;
  tid?: string;
  u?: string;
  s?: string;
  tags?: string[];
  t?: string[];
  lang?: string;
  last_customer_msg_at?: number;
  online?: boolean;
  o?: boolean;
  post_context?: unknown;
  ai_suggestions?: unknown;
  ai_suggestions_timestamp?: number;
  ai_suggestions_d?: number;
  _h?: unknown;
  /** Last-modified time, when the platform sends one (milliseconds). */
  lm?: number;
  lastModified?: number;
  /** Client: unsent composer text of this conversation. */
  nm?: string;
  /** Client: ids of the e-mail conversations merged into this row. */
  _constituentIds?: string[];
  urgency?: number | string;
  sentiment?: string;
  isHotLead?: boolean;
  urgencyLabel?: string;
  urgencyColor?: string;
  urgencyIcon?: string;
  urgencyReason?: string;
  [key: string]: unknown;
}

/** Delivery states a bubble can show. */
export type MessageStatus = 'sending' | 'sent' | 'delivered' | 'read' | 'failed';

/** One message as the platform returns it, the socket delivers it, or the client creates it. */
export interface MessageRecord {
  /** Message id; "tmp-" + 28 random characters until the platform returns the real one. */
  id?: string;
  i?: string;
  _id?: string;
  /** Provider message id. */
  mi?: string;
  /** Conversation id (socket messages). */
  c?: string;
  /** Text body (possibly percent-encoded, markdown). */
  b?: string;
  /** Time, Unix seconds (above 1e11: milliseconds). */
  d?: number;
  /** Sender. */
  s?: string;
  f?: string;
  /** Organisation of the message. */
  os?: string;
  oc?: string;
  /** Target (internal chat: user or topic id). */
  t?: string | number;
  me?: string;
  th?: string;
  h?: unknown;
  meta_type?: string;
  meta_template?: unknown;
  meta_product?: unknown;
  meta_quick_replies?: unknown;
  meta_tag?: string;
  meta_data?: unknown;
  tr?: string | Record<string, string>;
  tr_status?: string;
  tr_lang?: string;
  tr_en?: string;
  lang?: string;
  st?: MessageStatus | string;
  std?: number;
  err?: string;
  status?: string;
  /** "queued" while the message waits in the outbox. */
  deliveryStatus?: string;
  _error?: boolean;
  _errorMsg?: string;
  /**
   * A reply the platform refused or that could not leave, which the bubble
   * offers to send again: "outbox" (kept in the outbox as failed) or "socket"
   * (an assistant message sent again over the socket) or "upload" (a file
   * whose upload or send failed, kept on the page to be sent again).
   */
  _retry?: 'outbox' | 'socket' | 'upload';
  /** Share of a file upload sent so far (0 to 1), while it is under way. */
  _progress?: number;
  _sent?: boolean;
  seq?: number;
  _order?: number;
  sub?: string;
  ty?: string;
  payment?: unknown;
  /** Payment id and description when the card's record lacks them. */
  pid?: string;
  desc?: string;
  /** Alternative body fields some senders use. */
  body?: string;
  text?: string;
  content?: string;
  /** Alternative transcript field. */
  transcript?: string;
  /** Client: set on messages that arrived on the socket (unread until the thread is read). */
  ur?: number | boolean;
  /** Socket messages: the sender's display name and the channel code. */
  n?: string;
  chan?: string;
  [key: string]: unknown;
}
