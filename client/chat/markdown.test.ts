import { describe, expect, it } from 'vitest';
// DOMPurify does not sanitise correctly under happy-dom (it keeps <script> and
// drops harmless tags there), so the sanitising table, the link attributes and
// the HTML e-mail view are tested in Chromium (tests/e2e/chat-thread.spec.ts).
import { Marked } from 'marked';
import { fullMessageDocument, isPlainLine, markdownHtml, renderMarkdown } from './markdown';

describe('Markdown rendering', () => {
  it('keeps line breaks and GitHub-flavoured markup', () => {
    const html = renderMarkdown('line one\nline two\n\n~~gone~~ **bold**');
    expect(html).toContain('line one<br>');
    expect(html).toContain('<del>gone</del>');
    expect(html).toContain('<strong>bold</strong>');
  });
});

describe('the full-message document', () => {
  it('shows plain text escaped with its white space kept', () => {
    const doc = fullMessageDocument('a < b & c > d\n  indented');
    expect(doc).toContain('<body>a &lt; b &amp; c &gt; d\n  indented</body>');
    expect(doc).toMatch(/white-space:pre-wrap/);
    expect(doc).toMatch(/padding:24px/);
    expect(doc).toMatch(/font:15px/);
  });
});

describe('plain lines skip the parser and come out as marked makes them', () => {
  const marked = new Marked({ gfm: true, breaks: true, async: false });
  it.each([
    'Hello, how can I help?',
    "It's in stock (sizes XS to XXL) for $49.50 / €45; ok?",
    'Great service, thank you so much 😍👍🏽',
    'Ünïcödé wörds and 2 numbers',
    'a - b + c',
    'She said "fine" and left.',
  ])('%s', (line) => {
    expect(isPlainLine(line)).toBe(true);
    expect(markdownHtml(line)).toBe(marked.parse(line));
  });

  it.each([
    '**bold**', 'a_b_c', 'use `code`', '# heading', '> quote', '- item', '1. first', '2) second', '[x](y)', 'see www.example.com',
    'mail a@b.example', 'https://x.example', '<b>x</b>', 'a & b', 'two\nlines', '    indented', 'tab\there', 'ends with space ', '~~gone~~', 'a | b', '',
  ])('%j is left to marked', (text) => {
    expect(isPlainLine(text)).toBe(false);
  });
});
