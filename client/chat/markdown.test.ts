import { describe, expect, it } from 'vitest';
// DOMPurify does not sanitise correctly under happy-dom (it keeps <script> and
// drops harmless tags there), so the sanitising table, the link attributes and
// the HTML e-mail view are tested in Chromium (tests/e2e/chat-thread.spec.ts).
import { fullMessageDocument, renderMarkdown } from './markdown';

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
