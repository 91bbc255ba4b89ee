// Which addresses from outside the client (customer messages, provider
// payloads, platform records) may become a link, a media source or a new
// window.
//
// An address that reaches `href`, `window.open` or a player's `src` is
// followed by the browser, which runs "javascript:" and friends in the
// client's own page. Only web addresses (and, where a screen offers them,
// mail and phone links) are let through; everything else is shown as text by
// the caller. The check reads the address the way the browser will: it drops
// leading and trailing blanks and control characters, and tabs and line
// breaks anywhere, before it looks at the scheme; an address still holding a
// control character is refused, and so is one whose character references
// ("&#106;avascript:") spell a refused scheme once decoded.

export interface SafeLinkOptions {
  /** Also allow "mailto:" and "tel:" (screens that show contact links). */
  contact?: boolean;
  /** Also allow media previews the client makes itself: "blob:" and raster "data:image/…". */
  media?: boolean;
}

const SCHEME = /^([a-z][a-z0-9+.-]*):/i;
const WEB_SCHEMES = ['http', 'https'];
const CONTACT_SCHEMES = ['mailto', 'tel'];
const SCRIPT_SCHEMES = ['javascript', 'vbscript'];
const RASTER_DATA_IMAGE = /^data:image\/(?:png|jpe?g|gif|webp|bmp|avif)[;,]/i;
const EDGE_JUNK = /^[\u0000-\u0020]+|[\u0000-\u0020]+$/g;
const TAB_OR_NEWLINE = /[\t\n\r]/g;
const CONTROL = /[\u0000-\u001f\u007f]/;

/** The address as the browser's URL parser sees it before reading the scheme. */
function browserForm(raw: string): string {
  return raw.replace(EDGE_JUNK, '').replace(TAB_OR_NEWLINE, '');
}

const NAMED_REFS: Record<string, string> = { colon: ':', tab: '\t', newline: '\n', sol: '/', amp: '&', lpar: '(', rpar: ')' };

/** Numeric and the few named character references that can spell a scheme. */
function decodeReferences(s: string): string {
  return s.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);?/gi, (whole, ref: string) => {
    if (ref[0] === '#') {
      const code = ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
      return Number.isFinite(code) && code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return NAMED_REFS[ref.toLowerCase()] ?? whole;
  });
}

const schemeOf = (s: string): string => SCHEME.exec(s)?.[1].toLowerCase() ?? '';

function allowedScheme(scheme: string, address: string, opts: SafeLinkOptions): boolean {
  if (WEB_SCHEMES.includes(scheme)) return true;
  if (opts.contact && CONTACT_SCHEMES.includes(scheme)) return true;
  if (opts.media && scheme === 'blob') return true;
  if (opts.media && scheme === 'data') return RASTER_DATA_IMAGE.test(address);
  return false;
}

/**
 * The address cleaned the way the browser would read it, when it may be
 * followed; '' when it must not (the caller then shows text, not a link).
 * Addresses without a scheme ("/clientfiles/a.png", "?x", "#y", "//host/p")
 * are relative to a web page and allowed.
 */
export function safeLink(raw: unknown, opts: SafeLinkOptions = {}): string {
  if (typeof raw !== 'string') return '';
  const address = browserForm(raw);
  if (address === '' || CONTROL.test(address)) return '';
  const decoded = browserForm(decodeReferences(address));
  if (CONTROL.test(decoded)) return '';
  const hidden = schemeOf(decoded);
  if (hidden && !allowedScheme(hidden, decoded, opts)) return '';
  const scheme = schemeOf(address);
  if (scheme && !allowedScheme(scheme, address, opts)) return '';
  return address;
}

/** True for an address the browser would run as script ("javascript:", "vbscript:"). */
export function isScriptAddress(raw: unknown): boolean {
  if (typeof raw !== 'string') return false;
  const address = browserForm(raw);
  return SCRIPT_SCHEMES.includes(schemeOf(address)) || SCRIPT_SCHEMES.includes(schemeOf(browserForm(decodeReferences(address))));
}
