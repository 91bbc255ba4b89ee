// Phone number rules of the dialer: what may be dialled, the international
// form sent to the carriers, and the form shown to the user.

/** Texts that are addresses of files or pictures, never phone numbers. */
const PATH_LIKE = /[/\\@]/;
const IMAGE_EXTENSION = /\.(jpe?g|png|gif|webp|svg)/i;

const digitsOf = (text: string) => text.replace(/\D/g, '');

/** True for a path, URL, e-mail address or picture name. */
export function isRefusedNumber(value: unknown): boolean {
  if (typeof value !== 'string') return true;
  return PATH_LIKE.test(value) || IMAGE_EXTENSION.test(value);
}

/** A number the dialer accepts: not refused, with 7 to 15 digits. */
export function isDialable(value: unknown): value is string {
  if (typeof value !== 'string' || isRefusedNumber(value)) return false;
  const n = digitsOf(value).length;
  return n >= 7 && n <= 15;
}

/** The E.164 form ("+" and digits); empty for a refused text. */
export function toE164(value: string): string {
  if (isRefusedNumber(value)) return '';
  const kept = value.replace(/[^\d+]/g, '');
  if (kept.startsWith('+')) return kept;
  if (kept.length === 10) return '+1' + kept;
  return '+' + kept;
}

/** "(555) 123-4567" for ten digits, "+1 (555) 123-4567" for eleven starting with 1, else unchanged. */
export function formatPhone(value: string): string {
  if (typeof value !== 'string' || isRefusedNumber(value)) return '';
  const d = digitsOf(value);
  const national = (ten: string) => `(${ten.slice(0, 3)}) ${ten.slice(3, 6)}-${ten.slice(6)}`;
  if (d.length === 10) return national(d);
  if (d.length === 11 && d.startsWith('1')) return '+1 ' + national(d.slice(1));
  return value;
}

export type DialerContact = Record<string, unknown>;

/**
 * The number to dial when opening: the given one when acceptable, else the
 * first acceptable contact phone field. `p` often holds the avatar, so it is
 * used only when it is plain text that is not path-like.
 */
export function numberToOpen(phone: unknown, contact: DialerContact | null | undefined): string {
  if (isDialable(phone)) return phone;
  if (!contact) return '';
  for (const key of ['tc', 'phone', 'tel', 'p2', 'p']) {
    const v = contact[key];
    if (key === 'p' && (typeof v !== 'string' || PATH_LIKE.test(v))) continue;
    if (isDialable(v)) return v;
  }
  return '';
}

export { digitsOf };
