// The dialer: one state for the whole client and the operations on it. The
// dial pad shows this state; any page opens it through `openDialer`.

import { reactive, computed } from 'vue';
import { storedToken } from '../api/config';
import { isMobileHost } from '../api/resolve';
import { isDialerOpen } from '../layouts/dialer';
import { TEXT, telnyxFailureText, twilioErrorText } from './failures';
import { isDialable, isRefusedNumber, numberToOpen, toE164, formatPhone, type DialerContact } from './numbers';
import { buildCallNote, callComment, contactName, dispositionLabel, resolveCallIds, type RowLike } from './callLog';
import { scheduleTone, TONE_MS } from './tones';
import type { Carrier, CarrierCall, CarrierEvent, Provider } from './carriers/types';

export type CallState = 'idle' | 'calling' | 'connected' | 'disposition';
export type WebrtcStatus = 'idle' | 'connecting' | 'connected' | 'error';

export interface Line {
  number: string;
  name: string;
  provider: string;
}

export const TOKEN_REUSE_MS = 3_000_000;
export const NOTICE_MS = 4000;
export const REMOTE_AUDIO_ID = 'dialerRemoteAudio';

export interface DialerDeps {
  fetch: typeof fetch;
  carriers: () => Promise<Record<Provider, Carrier>>;
  notify: (type: 'positive' | 'negative' | 'warning' | 'info', text: string) => void;
  translate: (text: string) => string;
  /** The active organisation id for the token request. */
  orgId: () => string;
  /** The caller line of the organisation when none is chosen: the shared store's channels. */
  channels: () => Record<string, unknown>[];
  /** Conversation rows the client holds, searched by phone digits for the call log. */
  conversationRows: () => RowLike[];
  getUserMedia: () => Promise<MediaStream>;
  audioContext: () => AudioContext | null;
  now: () => number;
  isMobile: () => boolean;
  openExternal: (url: string) => void;
}

export function createDialer(deps: DialerDeps) {
  const state = reactive({
    phoneNumber: '',
    activeContact: null as DialerContact | null,
    callState: 'idle' as CallState,
    callDuration: 0,
    isMuted: false,
    selectedCallerId: '',
    selectedCallerName: '',
    activeProvider: '' as '' | Provider,
    availableLines: [] as Line[],
    webrtcStatus: 'idle' as WebrtcStatus,
    isCallChoiceOpen: false,
    pendingCallPhone: '',
    pendingCallContact: null as DialerContact | null,
  });
  // Kept out of the reactive state so it never reaches a devtools view or a log.
  let voiceToken = '';
  let tokenExpiry = 0;
  let tokenCallerId = '';
  let tokenRequest: Promise<string> | null = null;

  let current: { carrier: Carrier; call: CarrierCall | null; seq: number; to: string } | null = null;
  let callSeq = 0;
  let timer: ReturnType<typeof setInterval> | null = null;
  let ending = false;
  let everConnected = false;
  let remote: HTMLAudioElement | null = null;
  let carriers: Record<Provider, Carrier> | null = null;

  const formattedDuration = computed(() => mmss(state.callDuration));
  const w = deps.translate;
  const negative = (text: string) => deps.notify('negative', w(text));

  function remoteAudio(): HTMLAudioElement {
    if (remote && remote.isConnected) return remote;
    let el = document.getElementById(REMOTE_AUDIO_ID) as HTMLAudioElement | null;
    if (!el) {
      el = document.createElement('audio');
      el.id = REMOTE_AUDIO_ID;
      el.autoplay = true;
      el.setAttribute('playsinline', '');
      el.hidden = true;
      document.body.appendChild(el);
    }
    remote = el;
    return el;
  }

  function resumeAudio(): AudioContext | null {
    const ctx = deps.audioContext();
    if (ctx && ctx.state === 'suspended') void ctx.resume().catch(() => {});
    return ctx;
  }

  // ---- opening and closing ------------------------------------------------

  function openDialer(phone?: string, contact?: DialerContact | null, autoStart = false): void {
    const number = numberToOpen(phone, contact || null);
    if (deps.isMobile() && autoStart && number) {
      state.pendingCallPhone = number;
      state.pendingCallContact = contact || null;
      state.isCallChoiceOpen = true;
      return;
    }
    if (state.callState === 'calling' || state.callState === 'connected') {
      // A call is on: show it rather than replacing its number.
      isDialerOpen.value = true;
      return;
    }
    state.phoneNumber = number;
    state.activeContact = contact || null;
    state.callState = 'idle';
    state.callDuration = 0;
    state.isMuted = false;
    isDialerOpen.value = true;
    void fetchVoiceToken();
    if (autoStart && number) void startCall();
  }

  async function closeDialer(): Promise<void> {
    if (state.callState === 'calling' || state.callState === 'connected') await endCall();
    state.callState = 'idle';
    isDialerOpen.value = false;
  }

  function chooseCallQuillmere(): void {
    const phone = state.pendingCallPhone;
    const contact = state.pendingCallContact;
    cancelCallChoice();
    openDialer(phone, contact, false);
    void startCall();
  }

  function chooseCallDevice(): void {
    const e164 = toE164(state.pendingCallPhone);
    cancelCallChoice();
    if (e164) deps.openExternal('tel:' + e164);
  }

  function cancelCallChoice(): void {
    state.isCallChoiceOpen = false;
    state.pendingCallPhone = '';
    state.pendingCallContact = null;
  }

  // ---- the number -----------------------------------------------------------

  function appendDigit(d: string): void {
    state.phoneNumber += d;
  }
  function deleteDigit(): void {
    state.phoneNumber = state.phoneNumber.slice(0, -1);
  }
  function clearDigits(): void {
    state.phoneNumber = '';
  }

  // ---- the voice token ----------------------------------------------------

  function tokenValid(provider?: string): boolean {
    return !!voiceToken && deps.now() < tokenExpiry && (!provider || provider === state.activeProvider);
  }

  /** The voice token, reused for 50 minutes; '' when the platform gives none. */
  async function fetchVoiceToken(number = state.selectedCallerId, provider: string = state.activeProvider): Promise<string> {
    if (tokenValid(provider)) return voiceToken;
    if (tokenRequest) return tokenRequest;
    tokenRequest = (async () => {
      const q = new URLSearchParams();
      if (number) q.set('number', number);
      if (provider) q.set('provider', provider);
      const org = deps.orgId();
      if (org) q.set('s', org);
      const headers: Record<string, string> = { Accept: 'application/json' };
      const session = storedToken();
      if (session) {
        headers['x-session-token'] = session;
        headers.Authorization = 'Bearer ' + session;
      }
      try {
        const qs = q.toString();
        const res = await deps.fetch('/proc2/voice/webrtc-token' + (qs ? '?' + qs : ''), { headers, credentials: 'include' });
        if (!res.ok) {
          console.warn('[Dialer] voice token refused: HTTP', res.status);
          return '';
        }
        const a = (await res.json()) as Record<string, unknown>;
        if (!a || a.ok !== true || typeof a.token !== 'string' || !a.token) {
          console.warn('[Dialer] no voice token in the answer');
          return '';
        }
        voiceToken = a.token;
        state.activeProvider = a.provider === 'twilio' ? 'twilio' : 'telnyx';
        tokenCallerId = typeof a.caller_id === 'string' ? a.caller_id : '';
        if (!state.selectedCallerId && tokenCallerId) state.selectedCallerId = tokenCallerId;
        if (!state.selectedCallerName && typeof a.caller_name === 'string') state.selectedCallerName = a.caller_name;
        if (Array.isArray(a.lines)) state.availableLines = a.lines.filter((l): l is Line => !!l && typeof l === 'object' && typeof (l as Line).number === 'string');
        tokenExpiry = deps.now() + TOKEN_REUSE_MS;
        return voiceToken;
      } catch (e) {
        console.warn('[Dialer] voice token request failed:', e instanceof Error ? e.message : 'network error');
        return '';
      } finally {
        tokenRequest = null;
      }
    })();
    return tokenRequest;
  }

  async function selectLine(line: Line): Promise<void> {
    state.selectedCallerId = line.number;
    state.selectedCallerName = line.name || '';
    state.activeProvider = line.provider === 'twilio' || line.provider === 'telnyx' ? line.provider : state.activeProvider || 'telnyx';
    tokenExpiry = 0;
    await fetchVoiceToken(line.number, state.activeProvider);
  }

  // ---- calls ------------------------------------------------------------------

  function stopTimer(): void {
    if (timer) clearInterval(timer);
    timer = null;
  }

  async function startCall(): Promise<void> {
    const raw = state.phoneNumber.trim();
    if (raw.length < 3 || state.callState === 'calling' || state.callState === 'connected') return;
    if (isRefusedNumber(raw) || !isDialable(raw)) return;
    // Autoplay rules: the audio context and the far end's audio element are
    // started inside the user's gesture, before anything is awaited.
    resumeAudio();
    const audio = remoteAudio();
    void audio.play?.()?.catch?.(() => {});
    const seq = ++callSeq;
    try {
      const stream = await deps.getUserMedia();
      stream.getTracks().forEach((t) => t.stop());
    } catch {
      state.callState = 'idle';
      negative(TEXT.micPermission);
      return;
    }
    state.callState = 'calling';
    state.callDuration = 0;
    everConnected = false;
    const to = toE164(raw);
    if (!to) {
      state.callState = 'idle';
      negative(TEXT.badNumber);
      return;
    }
    const token = await fetchVoiceToken();
    if (seq !== callSeq || state.callState !== 'calling') return;
    if (!token) {
      state.callState = 'idle';
      negative(TEXT.noToken);
      return;
    }
    try {
      carriers ||= await deps.carriers();
      const carrier = carriers[state.activeProvider === 'twilio' ? 'twilio' : 'telnyx'];
      current = { carrier, call: null, seq, to };
      const call = await carrier.call({
        token,
        to,
        callerId: state.selectedCallerId || tokenCallerId,
        callerName: state.selectedCallerName || 'Business',
        remote: audio,
        onEvent: (e) => onCarrierEvent(seq, carrier.provider, e),
        onStatus: (s) => (state.webrtcStatus = s),
      });
      if (seq !== callSeq) {
        // The user hung up while the carrier was still setting up.
        call?.hangup();
        return;
      }
      if (!call) {
        current = null;
        state.callState = 'idle';
        negative(TEXT.noCall);
        return;
      }
      current.call = call;
    } catch (e) {
      current = null;
      state.callState = 'idle';
      const message = e instanceof Error && e.message ? e.message : w(TEXT.bridge);
      deps.notify('negative', w('Call failed: ') + message);
    }
  }

  function onCarrierEvent(seq: number, provider: Provider, e: CarrierEvent): void {
    if (seq !== callSeq || ending) return;
    if (state.callState !== 'calling' && state.callState !== 'connected') return;
    const unanswered = state.callState === 'calling' && state.callDuration === 0;
    switch (e.type) {
      case 'ringing':
        return;
      case 'answered':
        if (state.callState !== 'calling') return;
        state.callState = 'connected';
        everConnected = true;
        stopTimer();
        timer = setInterval(() => state.callDuration++, 1000);
        return;
      case 'ended':
        if (unanswered) {
          negative(provider === 'twilio' ? TEXT.twilioDisconnect : telnyxFailureText(e));
          void endCall(true, true);
        } else void endCall(true, false);
        return;
      case 'media-error':
        negative(TEXT.telnyxMic);
        return;
      case 'error': {
        const { kind, text } = twilioErrorText(e.code, e.message);
        deps.notify('negative', kind === 'other' ? w('Call disconnected: ') + String(e.message || '') : w(text));
        if (kind === 'microphone') return;
        void endCall(true, kind !== 'other' || unanswered);
        return;
      }
    }
  }

  async function endCall(farEnded = false, failed = false): Promise<void> {
    if (ending) return;
    ending = true;
    try {
      stopTimer();
      const ended = current;
      current = null;
      callSeq++;
      if (!farEnded) {
        try {
          ended?.call?.hangup();
        } catch (e) {
          console.warn('[Dialer] hang-up failed:', e);
        }
        for (const c of Object.values(carriers || {})) c.hangupAll();
      }
      if (remote) {
        const stream = remote.srcObject as MediaStream | null;
        stream?.getTracks?.().forEach((t) => t.stop());
        remote.srcObject = null;
      }
      const callerId = state.selectedCallerId || tokenCallerId;
      if (state.callDuration > 0 && callerId) reportEnd(callerId, ended?.to || toE164(state.phoneNumber), ended?.carrier.provider || state.activeProvider || 'telnyx');
      state.callState = failed || !everConnected ? 'idle' : 'disposition';
      state.isMuted = false;
    } finally {
      ending = false;
    }
  }

  function reportEnd(callerId: string, destination: string, carrier: string): void {
    const q = new URLSearchParams({ a: 'client_call_end', caller_id: callerId, destination, duration: String(state.callDuration), carrier });
    void deps.fetch('/api/voiceagent?' + q.toString(), { method: 'POST', keepalive: true, credentials: 'include' }).catch(() => {});
  }

  function toggleMute(): void {
    state.isMuted = !state.isMuted;
    current?.call?.mute(state.isMuted);
  }

  /** Plays a key's tone; while connected the digit also goes to the carrier. */
  function playDtmf(digit: string, durationMs = TONE_MS): void {
    try {
      const ctx = resumeAudio();
      if (ctx) scheduleTone(ctx, digit, ctx.currentTime, durationMs);
    } catch (e) {
      console.warn('[Dialer] tone failed:', e);
    }
    if (state.callState === 'connected') current?.call?.dtmf(digit);
  }

  // ---- the call log -------------------------------------------------------------

  /** Saves the outcome as a journal note; false (and the dialog keeps its notes) when the platform did not take it. */
  async function saveCallLog(disposition: string, notes: string, emitLogged: (payload: Record<string, unknown>) => void): Promise<boolean> {
    const label = dispositionLabel(disposition);
    const duration = formattedDuration.value;
    const phone = state.phoneNumber;
    const ids = resolveCallIds(state.activeContact, phone, deps.conversationRows());
    emitLogged({
      type: 'phone_call',
      phone,
      duration,
      durationSeconds: state.callDuration,
      disposition: label,
      notes,
      contactId: ids.contactId,
      chatId: ids.chatId,
      timestamp: new Date(deps.now()).toISOString(),
    });
    const note = buildCallNote({ name: contactName(state.activeContact), phone, outcome: label, duration, notes }, w);
    if (ids.contactId || ids.chatId) {
      let answer: Record<string, unknown> | null = null;
      try {
        const res = await deps.fetch('/proc/notes', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
          body: JSON.stringify({ action: 'add', contact_id: ids.contactId, chat_id: ids.chatId, content: note }),
        });
        answer = res.ok ? ((await res.json()) as Record<string, unknown>) : null;
      } catch {
        answer = null;
      }
      if (!answer || answer.ok !== true) {
        negative('The call note could not be saved. Your notes are kept; please try again.');
        return false;
      }
      window.dispatchEvent(new CustomEvent('quillmere-note-added', { detail: { contactId: ids.contactId, chatId: ids.chatId, note: answer.note } }));
    }
    window.dispatchEvent(new CustomEvent('quillmere-note-added', { detail: { contactId: ids.contactId, chatId: ids.chatId, notes } }));
    if (!ids.byPhone) {
      const url = `/proc2/contacts?a=wc&i=${encodeURIComponent(ids.contactId)}&k=cm&v=${encodeURIComponent(callComment(duration, label, notes))}`;
      void deps.fetch(url, { headers: { Accept: 'application/json' } }).catch(() => {});
    }
    deps.notify('positive', w('Call logged & note added to Journal!') + ' (' + label + ')');
    state.callState = 'idle';
    state.callDuration = 0;
    isDialerOpen.value = false;
    return true;
  }

  // ---- display --------------------------------------------------------------------

  const callerDisplay = computed(() => {
    if (state.selectedCallerId) return formatPhone(state.selectedCallerId) + (state.selectedCallerName ? ' • ' + state.selectedCallerName : '');
    const ch = deps.channels().find((c) => c.type === 'sms' || !!c.num);
    if (ch) return String(ch.num || ch.title || '');
    return w('Default Business Line');
  });
  const contactDisplay = computed(() => w(contactName(state.activeContact)));

  return {
    state,
    formattedDuration,
    callerDisplay,
    contactDisplay,
    openDialer,
    closeDialer,
    appendDigit,
    deleteDigit,
    clearDigits,
    playDtmf,
    startCall,
    endCall,
    toggleMute,
    selectLine,
    fetchVoiceToken,
    saveCallLog,
    chooseCallQuillmere,
    chooseCallDevice,
    cancelCallChoice,
    isMobileClient: deps.isMobile,
    formatPhone,
    toE164,
  };
}

export type Dialer = ReturnType<typeof createDialer>;

export function mmss(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return String(Math.floor(s / 60)).padStart(2, '0') + ':' + String(s % 60).padStart(2, '0');
}

/** A native shell or a phone or tablet browser. */
export function isMobileClient(): boolean {
  if (isMobileHost()) return true;
  const ua = globalThis.navigator?.userAgent || '';
  return /Android|iPhone|iPad|iPod|Mobile/i.test(ua);
}
