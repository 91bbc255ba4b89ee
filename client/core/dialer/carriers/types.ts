// The seam between the dialer and a carrier's browser voice library. Each
// adapter turns its library's events into these few, carrying the codes the
// dialer needs to tell the user what happened.

export type Provider = 'telnyx' | 'twilio';

export type CarrierEvent =
  | { type: 'ringing' }
  | { type: 'answered' }
  /** The call ended (far end, network or carrier). Telnyx adds its SIP code and cause. */
  | { type: 'ended'; sipCode?: number; cause?: string; error?: boolean }
  /** A numbered carrier error (Twilio). */
  | { type: 'error'; code?: number; message?: string }
  /** The carrier could not use the microphone. */
  | { type: 'media-error' };

export interface CallRequest {
  token: string;
  /** E.164 destination. */
  to: string;
  callerId: string;
  callerName: string;
  remote: HTMLAudioElement;
  onEvent: (e: CarrierEvent) => void;
  /** Connection progress of the carrier's client ("connecting", "connected", "error"). */
  onStatus?: (s: 'connecting' | 'connected' | 'error') => void;
}

export interface CarrierCall {
  hangup(): void;
  dtmf(digit: string): void;
  mute(on: boolean): void;
}

export interface Carrier {
  readonly provider: Provider;
  /** Places a call; null when the library produced none. */
  call(req: CallRequest): Promise<CarrierCall | null>;
  /** Ends every call the library still holds (other than ones already ending). */
  hangupAll(): void;
}

// The parts of the libraries the adapters use. The real modules are cast to
// these shapes; the fake library of test builds implements them.

export interface TelnyxCallLike {
  id?: string;
  state?: string;
  hangup(): void;
  dtmf(digit: string): void;
  muteAudio(): void;
  unmuteAudio(): void;
}

export interface TelnyxNotification {
  type?: string;
  call?: TelnyxCallLike & { sipCode?: number; causeCode?: number; cause?: string; hangupCause?: string; telnyxError?: unknown };
}

export interface TelnyxClientLike {
  on(event: string, fn: (...args: unknown[]) => void): unknown;
  connect(): unknown;
  newCall(options: Record<string, unknown>): TelnyxCallLike;
  getActiveCalls?(): TelnyxCallLike[];
  calls?: Record<string, TelnyxCallLike>;
  /** False while the client has no open connection to the carrier. */
  readonly connected?: boolean;
  disconnect?(): unknown;
}

export interface TelnyxModule {
  TelnyxRTC: new (options: { login_token: string }) => TelnyxClientLike;
}

export interface TwilioErrorLike {
  code?: number;
  message?: string;
}

export interface TwilioCallLike {
  on(event: string, fn: (...args: unknown[]) => void): unknown;
  sendDigits(digits: string): void;
  mute(on?: boolean): void;
  disconnect(): void;
}

export interface TwilioDeviceLike {
  on(event: string, fn: (...args: unknown[]) => void): unknown;
  register(): Promise<void> | void;
  updateToken(token: string): void;
  connect(options: { params: Record<string, string> }): Promise<TwilioCallLike>;
  disconnectAll(): void;
}

export interface TwilioModule {
  Device: new (token: string, options: Record<string, unknown>) => TwilioDeviceLike;
}
