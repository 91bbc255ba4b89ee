// The one way message text becomes HTML in the chat workspace: Markdown
// through marked, then the result through DOMPurify, in that order. Nothing
// else in the chat inserts message HTML.

import { Marked } from 'marked';
import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';
import { safeLink } from '../core/api/safeLink';

// Own instances, so that options and hooks set here never leak into other users of the libraries.
const marked = new Marked({ gfm: true, breaks: true, async: false });

let purifier: Purifier | null = null;

function getPurifier(): Purifier {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  // Message links follow the client's one rule for outside addresses (web,
  // mail and phone links; sources: web addresses and raster images), which is
  // stricter than DOMPurify's own list. A refused link keeps its text.
  purifier.addHook('afterSanitizeAttributes', (node) => {
    for (const name of LINK_ATTRIBUTES) {
      const value = node.getAttribute(name);
      if (value !== null && !safeLink(value, { contact: true })) node.removeAttribute(name);
    }
    for (const name of SOURCE_ATTRIBUTES) {
      const value = node.getAttribute(name);
      if (value !== null && !safeLink(value, { media: true })) node.removeAttribute(name);
    }
    // Links in customer text open outside the client, without access to it.
    if (node.nodeName === 'A' && node.hasAttribute('href')) {
      node.setAttribute('target', '_blank');
      node.setAttribute('rel', 'noopener noreferrer');
    }
  });
  return purifier;
}

const LINK_ATTRIBUTES = ['href', 'xlink:href', 'action', 'formaction'];
const SOURCE_ATTRIBUTES = ['src', 'poster', 'background'];

// DOMPurify's default profile, less forms: a form in a message, submitted,
// would reload the client (and lose what the agent was typing).
const MESSAGE_PROFILE = { FORBID_TAGS: ['form'] };

export function escapeHtml(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/**
 * Any HTML string, sanitised with DOMPurify's default profile. Where DOMPurify
 * cannot work (no usable DOM) it returns its input untouched, so the markup is
 * shown as text instead.
 */
export function sanitizeHtml(html: string): string {
  const p = getPurifier();
  return p.isSupported ? p.sanitize(html, MESSAGE_PROFILE) : escapeHtml(html);
}

/**
 * Markdown (GitHub-flavoured, line breaks kept) as sanitised HTML. When the
 * conversion fails the raw text is shown, escaped.
 */
export function renderMarkdown(source: string): string {
  const hit = rendered.get(source);
  if (hit !== undefined) return hit;
  const html = convert(source);
  // A thread scrolled back and forth renders the same texts again.
  if (rendered.size >= RENDER_CACHE_SIZE) rendered.delete(rendered.keys().next().value as string);
  rendered.set(source, html);
  return html;
}

const RENDER_CACHE_SIZE = 1000;
const rendered = new Map<string, string>();

// One line of words and plain punctuation, which Markdown leaves as it is
// (no emphasis, code, links, lists, headings, quotes, tables, autolinks or
// HTML). Such a line becomes the same paragraph marked would make, without
// the cost of its parser; it is sanitised all the same.
const PLAIN_LINE = /^[\p{L}\p{N}\p{M} .,?'"()%$€£;/+\-\p{Extended_Pictographic}\p{Emoji_Modifier}\u200d\ufe0f]*$/u;
const NOT_PLAIN_START = /^\s|^[+-]|^\d+[.)]|\s$/;

export function isPlainLine(source: string): boolean {
  return source !== '' && PLAIN_LINE.test(source) && !NOT_PLAIN_START.test(source) && !/www\./i.test(source);
}

/** Markdown as HTML, not yet sanitised; null when the conversion fails. */
export function markdownHtml(source: string): string | null {
  if (isPlainLine(source)) return `<p>${escapeHtml(source).replace(/'/g, '&#39;')}</p>\n`;
  try {
    return marked.parse(source) as string;
  } catch (err) {
    console.warn('[Markdown] conversion failed:', err);
    return null;
  }
}

function convert(source: string): string {
  const html = markdownHtml(source);
  return html === null ? escapeHtml(source) : sanitizeHtml(html);
}

const HAS_TAG = /<\/?[a-z][\w:-]*(?:\s[^>]*)?\/?>/i;

/**
 * The document the full-message view shows in its sandboxed frame: an HTML
 * body (e-mail) sanitised as a whole document; plain text escaped, with its
 * white space kept.
 */
export function fullMessageDocument(body: string): string {
  const p = getPurifier();
  if (HAS_TAG.test(body) && p.isSupported) return p.sanitize(body, { WHOLE_DOCUMENT: true });
  return (
    '<!DOCTYPE html><html><head><meta charset="utf-8"><style>' +
    'body{margin:0;padding:24px;font:15px/1.55 -apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,sans-serif;' +
    'white-space:pre-wrap;word-wrap:break-word;color:#1f2937}</style></head><body>' +
    body.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;') +
    '</body></html>'
  );
}
