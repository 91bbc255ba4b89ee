// Rules of the composer's text box and of the text it sends: placeholder,
// length limits, growth, SMS segments and the characters carriers mangle.

import { SMS_CODES } from '../list/families';

const norm = (code: unknown): string => (typeof code === 'string' ? code.trim().toLowerCase() : '');

/** Channel codes the composer treats as e-mail (subject line, long limit). */
export const COMPOSER_EMAIL_CODES: readonly string[] = ['gm', 'g', 'gmail', 'e', 'email'];

export const isComposerEmail = (code: unknown): boolean => COMPOSER_EMAIL_CODES.includes(norm(code));

/** SMS and MMS conversations (snippet lengths, segment counter family). */
export const isSmsChannel = (code: unknown): boolean => [...SMS_CODES, 'mms'].includes(norm(code) as never);

export function composerPlaceholder(code: unknown, hasStagedFiles: boolean): string {
  if (hasStagedFiles) return 'Add a message or caption... Enter to send';
  if (isComposerEmail(code)) return 'Compose email reply... Type / for templates, Enter to send';
  return 'Message... Type / for templates, Enter to send';
}

export function composerMaxLength(code: unknown): number {
  if (norm(code) === 'tw') return 1600;
  if (isComposerEmail(code)) return 50_000;
  return 2500;
}

/** The box grows while focused, or while its text has a line break or more than 60 characters. */
export const isExpanded = (text: string, focused: boolean): boolean => focused || text.includes('\n') || text.length > 60;

/**
 * The text's length in UTF-8 bytes the way the platform counts it: each
 * UTF-16 unit, plus each continuation byte of its percent encoding.
 */
export function lengthInUtf8Bytes(text: string): number {
  try {
    return text.length + (encodeURIComponent(text).match(/%[89ab]/gi)?.length ?? 0);
  } catch {
    // A lone surrogate cannot be percent-encoded; the encoder replaces it instead.
    return new TextEncoder().encode(text).length;
  }
}

export const SEGMENT_UNITS = 160;

/** Number of 160-unit SMS segments the text takes (0 for an empty text). */
export const segmentCount = (text: string): number => Math.ceil(lengthInUtf8Bytes(text) / SEGMENT_UNITS);

/** The counter under an SMS box: segments followed by "x", nothing for an empty text. */
export const segmentLabel = (text: string): string => {
  const n = segmentCount(text);
  return n > 0 ? `${n}x` : '';
};

const SINGLE_QUOTES = /[\u2018\u2019\u201A\u201B\u2032\u2035]/g;
const DOUBLE_QUOTES = /[\u201C\u201D\u201E\u201F\u2033\u2036\u2037]/g;
const DASHES = /[\u2011-\u2015]/g;

/**
 * The text as it is sent: one line break at the very start and one at the very
 * end removed, typographic quotation marks and dashes made plain, the ellipsis
 * written as three full stops (carriers turn the others into question marks).
 */
export function normaliseOutgoing(text: string): string {
  return text
    .replace(/^\r?\n/, '')
    .replace(/\r?\n$/, '')
    .replace(SINGLE_QUOTES, "'")
    .replace(DOUBLE_QUOTES, '"')
    .replace(DASHES, '-')
    .replace(/\u2026/g, '...');
}

/** "Re: " in front of an e-mail subject unless it already begins with "re:" in any case. */
export const replySubject = (subject: string): string => (/^re:/i.test(subject) ? subject : `Re: ${subject}`);

/** Text with `insert` put in place of the selection [start, end); the caret lands after it. */
export function insertAtSelection(text: string, start: number, end: number, insert: string): { text: string; caret: number } {
  const from = Math.max(0, Math.min(start, text.length));
  const to = Math.max(from, Math.min(end, text.length));
  return { text: text.slice(0, from) + insert + text.slice(to), caret: from + insert.length };
}
