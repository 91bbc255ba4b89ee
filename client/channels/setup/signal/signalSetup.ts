// The Signal registration rules as plain functions: which number the dialog
// opens on, when the first step may continue, how pasted challenge links and
// codes are cleaned, what the register call answered, and the poller that
// waits for a code the platform captures on its own SMS numbers.

import type { ChannelRow } from '../../channelRecords';
import type { PlatformAnswer } from '../../../core/api/answer';

export const SIGNAL_DEFAULT_REPLY = 'Hi, thanks for reaching out on Signal! How can our team assist you today?';
/** The captured-code poll looks this far back, so a code that arrived while the dialog was opening counts. */
export const CAPTURE_LOOKBACK_S = 180;
export const CAPTURE_EVERY_MS = 2500;
/** After the sixth digit the dialog waits this long before moving on, so the user sees the code complete. */
export const CODE_COMPLETE_DELAY_MS = 350;

export type NumberMode = 'controlled' | 'external';

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
export const digitsOf = (v: unknown) => text(v).replace(/\D/g, '');
const idOf = (r: ChannelRow) => text(r.id) || text(r._id);

/** A number's digits without a leading "1" on 11 digits, so "4155550101" and "14155550101" compare equal. */
const comparable = (v: unknown) => {
  const d = digitsOf(v);
  return d.length === 11 && d.startsWith('1') ? d.slice(1) : d;
};

/** The controlled channel with the number's digits, with or without a leading "1". */
export function controlledFor(number: unknown, controlled: readonly ChannelRow[]): ChannelRow | null {
  const want = comparable(number);
  if (!want) return null;
  return controlled.find((c) => comparable(c.oc) === want) ?? null;
}

/** A typed number as E.164: "+" and the digits, with "1" in front of 10 digits. */
export function asE164(number: unknown): string {
  const d = digitsOf(number);
  if (!d) return '';
  return '+' + (d.length === 10 ? '1' + d : d);
}

export interface SignalPreselection {
  mode: NumberMode;
  selectedId: string;
  external: string;
  inbox: string;
  /** The auto-reply to show, or null to keep the user's own. */
  reply: string | null;
}

/**
 * Where the dialog opens: a preselected number (the given phone, else the
 * channel's) that is one of the controlled numbers selects that channel;
 * any other goes in as an external number. The inbox and auto-reply follow
 * the matched channel (else the preselected one); an auto-reply the user
 * already edited is kept.
 */
export function signalPreselection(opts: {
  initialPhone?: unknown;
  initialChannel?: ChannelRow | null;
  controlled: readonly ChannelRow[];
  inboxIds: readonly string[];
  /** The inbox when neither channel names an offered one ("Main", else the first). */
  defaultInbox: string;
  replyEdited: boolean;
}): SignalPreselection {
  const { initialChannel: pre, controlled, inboxIds, replyEdited } = opts;
  const number = text(opts.initialPhone).trim() || (pre ? text(pre.oc) : '');
  const hit = number ? controlledFor(number, controlled) : null;
  const offered = (g: unknown) => (text(g) && inboxIds.includes(text(g)) ? text(g) : '');
  const inbox = offered(hit?.g) || offered(pre?.g) || opts.defaultInbox;
  const fr = text(hit?.fr) || text(pre?.fr);
  const reply = replyEdited ? null : fr || SIGNAL_DEFAULT_REPLY;
  if (hit) return { mode: 'controlled', selectedId: idOf(hit), external: '', inbox, reply };
  // Nothing preselected: the user picks one of the controlled numbers, or types one when there are none.
  const mode: NumberMode = number || !controlled.length ? 'external' : 'controlled';
  return { mode, selectedId: '', external: number ? asE164(number) : '', inbox, reply };
}

export interface NumberState {
  mode: NumberMode;
  selected: ChannelRow | null;
  external: string;
}

/** The number being registered: the controlled channel's, else the typed one. */
export const activeNumber = (s: NumberState) => (s.mode === 'controlled' ? text(s.selected?.oc) : s.external.trim());

/** The organisation's own number: chosen from the controlled list, or typed with the digits of one. */
export const isOwnNumber = (s: NumberState, controlled: readonly ChannelRow[]) =>
  (s.mode === 'controlled' && !!s.selected) || (s.mode === 'external' && !!controlledFor(s.external, controlled));

/** Step 1 may continue with a full number, an inbox, and the user's consent for a number that is not the organisation's. */
export function canContinueNumber(s: NumberState, controlled: readonly ChannelRow[], inbox: string, consent: boolean): boolean {
  return digitsOf(activeNumber(s)).length >= 10 && !!inbox && (isOwnNumber(s, controlled) || consent);
}

/** A pasted challenge link: trimmed, with one quote character taken off each end. */
export function cleanChallenge(token: unknown): string {
  let t = text(token).trim();
  if (/^["'`]/.test(t)) t = t.slice(1);
  if (/["'`]$/.test(t)) t = t.slice(0, -1);
  return t;
}

/** A typed or pasted code, digits only, at most six. */
export const codeDigits = (v: unknown) => digitsOf(v).slice(0, 6);

/** "Signal (0101)" for a number, "Signal" without one. */
export function defaultSignalName(number: unknown): string {
  const d = digitsOf(number);
  return d.length >= 4 ? `Signal (${d.slice(-4)})` : 'Signal';
}

/** A registration-lock PIN from 100000 to 999999, drawn with Web Crypto without bias. */
export function drawPin(crypto: Pick<Crypto, 'getRandomValues'> = globalThis.crypto): string {
  const span = 900_000;
  const limit = Math.floor(0x1_0000_0000 / span) * span;
  const buf = new Uint32Array(1);
  for (;;) {
    crypto.getRandomValues(buf);
    if (buf[0] < limit) return String(100_000 + (buf[0] % span));
  }
}

export function registerAddress(phone: string, inbox: string, voice: boolean, captcha = ''): string {
  const enc = encodeURIComponent;
  return `/proc/chan?a=sigregister&phone=${enc(phone)}&g=${enc(inbox)}&voice=${voice ? 1 : 0}` + (captcha ? `&captcha=${enc(captcha)}` : '');
}

export const checkAddress = (phone: string, since: number) =>
  `/proc/chan?a=sigcheckotp&phone=${encodeURIComponent(phone)}&since=${Math.floor(since)}`;

export type RegisterOutcome =
  | { kind: 'registered' }
  | { kind: 'sent'; autoIntercept: boolean; message: string }
  | { kind: 'captcha' }
  | { kind: 'refused'; message: string };

/** What a register answer means for the dialog; an unreadable answer is a refusal. */
export function registerOutcome(a: PlatformAnswer | null): RegisterOutcome {
  if (a?.ok === true && a.already_registered) return { kind: 'registered' };
  if (a?.ok === true) return { kind: 'sent', autoIntercept: !!a.auto_intercept, message: text(a.msg) };
  if (a?.need_captcha) return { kind: 'captcha' };
  return { kind: 'refused', message: text(a?.err) };
}

export interface VerifyInput {
  phone: string;
  code: string;
  pin: string;
  name: string;
  reply: string;
  inbox: string;
  avatar: string;
}

export function verifyBody(v: VerifyInput) {
  return {
    a: 'sigverify',
    phone: v.phone,
    code: v.code,
    pin: v.pin,
    n: v.name.trim() || defaultSignalName(v.phone),
    fr: v.reply,
    g: v.inbox,
    avatar: v.avatar,
  };
}

// ---- automatic code capture --------------------------------------------------

export interface CaptureEnv {
  /** One captured-code call; null when it failed (the next poll tries again). */
  check: (phone: string, since: number) => Promise<PlatformAnswer | null>;
  onCode: (code: string) => void;
  /** Unix milliseconds. */
  now: () => number;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (handle: unknown) => void;
}

/**
 * Polls for the code the platform captures: at once, then every 2500 ms,
 * never with two calls in flight; a stop (step change, close) also drops an
 * answer still on its way.
 */
export function createCapturePoller(env: CaptureEnv) {
  let handle: unknown = null;
  let run = 0;
  let inFlight = false;

  async function poll(mine: number, phone: string, since: number) {
    if (inFlight || mine !== run) return;
    inFlight = true;
    let answer: PlatformAnswer | null = null;
    try {
      answer = await env.check(phone, since);
    } catch {
      answer = null;
    } finally {
      inFlight = false;
    }
    if (mine !== run) return;
    const code = codeDigits(answer?.code);
    if (answer?.ok !== false && answer?.found && code) {
      stop();
      env.onCode(code);
    }
  }

  function start(phone: string) {
    stop();
    const mine = ++run;
    const since = Math.floor(env.now() / 1000) - CAPTURE_LOOKBACK_S;
    handle = env.setInterval(() => void poll(mine, phone, since), CAPTURE_EVERY_MS);
    void poll(mine, phone, since);
  }

  function stop() {
    run++;
    if (handle !== null) env.clearInterval(handle);
    handle = null;
  }

  return { start, stop, active: () => handle !== null };
}
