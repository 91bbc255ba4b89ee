// SMS segment count for campaign bodies (what the carrier will bill), not the composer's counter.
// A body is GSM-7 when every character is in the GSM alphabet; otherwise UCS-2, whose length counts
// UTF-16 units (an emoji takes two). In GSM-7 the characters of the extension table take two places.

export type SmsEncoding = 'GSM-7' | 'UCS-2';

export interface SegmentCount {
  /** Places the body takes in its encoding. */
  length: number;
  segments: number;
  encoding: SmsEncoding;
}

const GSM_BASIC =
  'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789' +
  ' \t\n\r' +
  '@£$¥èéùìòÇØøÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ!"#$%&\'()*+,-./:;<=>?¡¿ÄÖÑÜ§à';
// Sent as an escape followed by the character, so each counts as two.
const GSM_EXTENDED = '^{}\\[~]|€';

const BASIC = new Set(GSM_BASIC);
const EXTENDED = new Set(GSM_EXTENDED);

export const SEGMENT_LIMITS: Readonly<Record<SmsEncoding, { single: number; multi: number }>> = Object.freeze({
  'GSM-7': { single: 160, multi: 153 },
  'UCS-2': { single: 70, multi: 67 },
});

export function countSmsSegments(body: unknown): SegmentCount {
  const text = typeof body === 'string' ? body : '';
  let gsmLength = 0;
  let gsm = true;
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i]!;
    if (BASIC.has(ch)) gsmLength += 1;
    else if (EXTENDED.has(ch)) gsmLength += 2;
    else {
      gsm = false;
      break;
    }
  }
  const encoding: SmsEncoding = gsm ? 'GSM-7' : 'UCS-2';
  const length = gsm ? gsmLength : text.length;
  const { single, multi } = SEGMENT_LIMITS[encoding];
  const segments = length === 0 ? 0 : length <= single ? 1 : Math.ceil(length / multi);
  return { length, segments, encoding };
}
