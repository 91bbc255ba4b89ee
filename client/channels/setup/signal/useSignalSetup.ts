// The Signal dialog's state and its platform calls, apart from the screen so
// tests can drive it with fakes: opening with a preselection, registering,
// the security challenge, code entry and capture, and finishing.

import { computed, ref, watch } from 'vue';
import { readAnswer, type PlatformAnswer } from '../../../core/api/answer';
import type { ChannelRow } from '../../channelRecords';
import {
  activeNumber,
  canContinueNumber,
  checkAddress,
  cleanChallenge,
  codeDigits,
  CODE_COMPLETE_DELAY_MS,
  createCapturePoller,
  defaultSignalName,
  drawPin,
  isOwnNumber,
  registerAddress,
  registerOutcome,
  signalPreselection,
  verifyBody,
  SIGNAL_DEFAULT_REPLY,
  type NumberMode,
} from './signalSetup';

export type Notice = 'positive' | 'negative' | 'warning' | 'info';

export interface SignalEnv {
  fetch: typeof fetch;
  /** `text` is translated; `raw` (platform text, names, codes) replaces "{raw}" in it, or follows it. */
  notify: (type: Notice, text: string, raw?: string, opts?: { timeout?: number; action?: { label: string; handler: () => void } }) => void;
  now: () => number;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (h: unknown) => void;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (h: unknown) => void;
  orgLogo: () => string;
  crypto?: Pick<Crypto, 'getRandomValues'>;
}

export interface SignalOpening {
  initialPhone?: string;
  initialChannel?: ChannelRow | null;
  controlled: readonly ChannelRow[];
  inboxIds: readonly string[];
  defaultInbox: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const idOf = (r: ChannelRow) => text(r.id) || text(r._id);

export function useSignalSetup(env: SignalEnv) {
  const step = ref(1);
  const busy = ref(false);
  const mode = ref<NumberMode>('external');
  const selectedId = ref('');
  const external = ref('');
  const inbox = ref('');
  const consent = ref(false);
  const voice = ref(false);
  const challenge = ref('');
  const code = ref('');
  const autoIntercept = ref(false);
  const pin = ref('');
  const showPin = ref(false);
  const name = ref('');
  const nameEdited = ref(false);
  const reply = ref(SIGNAL_DEFAULT_REPLY);
  const replyEdited = ref(false);
  const controlled = ref<readonly ChannelRow[]>([]);
  let preselected: ChannelRow | null = null;

  const selected = computed(() => controlled.value.find((c) => idOf(c) === selectedId.value) ?? null);
  const numberState = computed(() => ({ mode: mode.value, selected: selected.value, external: external.value }));
  const number = computed(() => activeNumber(numberState.value));
  const own = computed(() => isOwnNumber(numberState.value, controlled.value));
  const canContinue = computed(() => canContinueNumber(numberState.value, controlled.value, inbox.value, consent.value));
  const capturing = ref(false);

  const poller = createCapturePoller({
    check: async (phone, since) => readAnswer(await env.fetch(checkAddress(phone, since), { headers: { Accept: 'application/json' } })),
    onCode: (c) => {
      capturing.value = false;
      code.value = c;
      env.notify('positive', '1-Click Auto-Intercepted OTP: ', c);
      goTo(4);
    },
    now: env.now,
    setInterval: env.setInterval,
    clearInterval: env.clearInterval,
  });

  function stopCapture() {
    poller.stop();
    capturing.value = false;
  }

  let advance: unknown = null;
  function cancelAdvance() {
    if (advance !== null) env.clearTimeout(advance);
    advance = null;
  }

  function goTo(n: number) {
    cancelAdvance();
    if (n === 4 && !nameEdited.value) name.value = defaultSignalName(number.value);
    step.value = n;
  }

  // Leaving the code step stops the capture.
  watch(step, (now) => {
    if (now !== 3) stopCapture();
  });

  // The sixth digit moves on after a short pause; typing it away again cancels the move.
  watch(code, (value) => {
    const clean = codeDigits(value);
    if (clean !== value) {
      code.value = clean;
      return;
    }
    cancelAdvance();
    if (clean.length === 6 && step.value === 3) {
      advance = env.setTimeout(() => {
        advance = null;
        if (step.value === 3 && code.value.length === 6) goTo(4);
      }, CODE_COMPLETE_DELAY_MS);
    }
  });

  function open(o: SignalOpening) {
    stopCapture();
    cancelAdvance();
    controlled.value = o.controlled;
    preselected = o.initialChannel ?? null;
    const p = signalPreselection({ initialPhone: o.initialPhone, initialChannel: o.initialChannel, controlled: o.controlled, inboxIds: o.inboxIds, defaultInbox: o.defaultInbox, replyEdited: replyEdited.value });
    step.value = 1;
    busy.value = false;
    consent.value = false;
    voice.value = false;
    challenge.value = '';
    code.value = '';
    autoIntercept.value = false;
    showPin.value = false;
    pin.value = drawPin(env.crypto);
    mode.value = p.mode;
    selectedId.value = p.selectedId;
    external.value = p.external;
    inbox.value = p.inbox;
    if (p.reply !== null) reply.value = p.reply;
    nameEdited.value = false;
    name.value = defaultSignalName(number.value);
  }

  /** A controlled number chosen by hand brings its auto-reply unless the user wrote one. */
  function choose(id: string) {
    selectedId.value = id;
    if (!replyEdited.value) reply.value = text(selected.value?.fr) || text(preselected?.fr) || SIGNAL_DEFAULT_REPLY;
  }

  function editReply(value: string) {
    reply.value = value;
    replyEdited.value = true;
  }

  function editName(value: string) {
    name.value = value;
    nameEdited.value = true;
  }

  async function registerNumber(opts: { voice?: boolean; captcha?: string } = {}) {
    if (busy.value) return;
    busy.value = true;
    const phone = number.value;
    const wantVoice = !own.value && (opts.voice ?? voice.value);
    let answer: PlatformAnswer | null;
    try {
      answer = await readAnswer(await env.fetch(registerAddress(phone, inbox.value, wantVoice, opts.captcha), { headers: { Accept: 'application/json' } }));
    } catch {
      busy.value = false;
      env.notify('negative', 'Unable to connect to Signal daemon. Please verify socket status.');
      return;
    }
    busy.value = false;
    const out = registerOutcome(answer);
    if (out.kind === 'registered') {
      goTo(4);
      env.notify('info', 'This number is already registered with Signal. Configure settings and PIN to activate.');
    } else if (out.kind === 'sent') {
      autoIntercept.value = out.autoIntercept;
      goTo(3);
      if (out.message) env.notify('positive', '', out.message);
      else env.notify('positive', 'Verification code sent via Signal!');
      if (out.autoIntercept) {
        capturing.value = true;
        poller.start(phone);
      }
    } else if (out.kind === 'captcha') {
      goTo(2);
    } else if (out.message) env.notify('negative', '', out.message);
    else env.notify('negative', 'Failed to register number with Signal.');
  }

  const submitChallenge = () => registerNumber({ captcha: cleanChallenge(challenge.value) });

  /** Returns true when the channel was activated (the dialog closes). */
  async function finish(): Promise<boolean> {
    if (busy.value) return false;
    stopCapture();
    busy.value = true;
    const body = verifyBody({ phone: number.value, code: code.value, pin: pin.value, name: name.value, reply: reply.value, inbox: inbox.value, avatar: env.orgLogo() });
    let answer: PlatformAnswer | null;
    try {
      answer = await readAnswer(
        await env.fetch('/proc/chan?a=sigverify', { method: 'POST', headers: { 'Content-Type': 'application/json', Accept: 'application/json' }, body: JSON.stringify(body) }),
      );
    } catch {
      busy.value = false;
      env.notify('negative', 'Error verifying Signal account.');
      return false;
    }
    busy.value = false;
    if (answer?.ok === true) {
      env.notify('positive', "Signal Channel '{raw}' activated with Anti-Takeover Lock!", body.n, { timeout: 4000 });
      return true;
    }
    const err = text(answer?.err);
    env.notify('negative', err ? '' : 'Failed to verify Signal account.', err, { timeout: 7000, action: { label: 'Change Code', handler: () => goTo(3) } });
    return false;
  }

  function close() {
    stopCapture();
    cancelAdvance();
  }

  return {
    step, busy, mode, selectedId, external, inbox, consent, voice, challenge, code, autoIntercept, capturing,
    pin, showPin, name, reply, controlled, selected, number, own, canContinue,
    open, choose, editReply, editName, registerNumber, submitChallenge, finish, close, goTo,
    regeneratePin: () => (pin.value = drawPin(env.crypto)),
  };
}
