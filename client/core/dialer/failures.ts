// What the user is told when a carrier refuses, drops or fails a call. The
// carriers report SIP codes and causes (Telnyx) or numbered errors (Twilio);
// these functions turn them into one short text each.

export const TEXT = {
  rejected: 'Call rejected by carrier (SIP 403). Outbound line may be unverified or unauthorized. Try calling from your mobile phone.',
  notFound: 'Destination number not found or invalid.',
  busy: 'The recipient line is busy.',
  notCompleted: 'Call could not be completed by carrier.',
  twilioDisconnect: 'Call ended: Line busy, unanswered, or disconnected by remote.',
  declined: 'The recipient line is busy or declined the call.',
  timedOut: 'Call timed out waiting for an answer.',
  authExpired: 'Carrier authentication session expired. Please try again.',
  telnyxMic: 'Carrier audio error: Microphone input unavailable. Try calling from your mobile phone.',
  twilioMic: 'Microphone access denied. Please grant microphone permissions or call with your mobile phone.',
  micPermission: 'Microphone permission is required to place calls from Quillmere. Please allow microphone access or choose "Call from Mobile Phone".',
  badNumber: 'Invalid destination phone number format.',
  noToken: 'Voice telephony service temporarily unavailable. Please try again or use your mobile device dialer.',
  noCall: 'Could not initiate carrier call. Please try again.',
  bridge: 'Unable to connect through carrier bridge',
} as const;

export interface TelnyxEnd {
  sipCode?: number;
  cause?: string;
  /** A carrier error came with the end. */
  error?: boolean;
}

/** A Telnyx hang-up before the answer: the text for its SIP code or cause. */
export function telnyxFailureText(end: TelnyxEnd): string {
  const code = Number(end.sipCode) || 0;
  const cause = String(end.cause || '').toUpperCase();
  if (code === 403 || cause === 'CALL_REJECTED') return TEXT.rejected;
  if (code === 404) return TEXT.notFound;
  if (code === 486 || cause === 'USER_BUSY') return TEXT.busy;
  return TEXT.notCompleted;
}

export type TwilioErrorKind = 'failed' | 'auth' | 'microphone' | 'other';

/** Sorts a Twilio error by code and message words, with the text to show. */
export function twilioErrorText(code: unknown, message: unknown): { kind: TwilioErrorKind; text: string } {
  const c = Number(code) || 0;
  const m = String(message || '');
  if (c === 31208 || /getUserMedia/i.test(m)) return { kind: 'microphone', text: TEXT.twilioMic };
  if (c === 31204 || c === 31205) return { kind: 'auth', text: TEXT.authExpired };
  if (c === 31003) return { kind: 'failed', text: TEXT.timedOut };
  if ([31005, 31002, 31008].includes(c) || /HANGUP|declined|rejected|connection error/i.test(m)) return { kind: 'failed', text: TEXT.declined };
  return { kind: 'other', text: 'Call disconnected: ' + m };
}
