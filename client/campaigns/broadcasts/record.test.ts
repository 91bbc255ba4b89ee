import { describe, expect, test } from 'vitest';
import { bodyPreview, copyOf, filterBroadcasts, fromStored, htmlPreview, listTitle, recordsOf, scheduleText } from './record';

const rows = [
  { id: 'draft', n: 'Spring teaser', b: 'Hello', r: 0, s: 0 },
  { id: 'draft-no-s', n: 'Second draft', b: 'x', r: 0 },
  { id: 'pending', n: 'Queued', b: 'x', r: 1, s: 2 },
  { id: 'ready', n: 'Ready', b: 'boots on sale', r: 1 },
  { id: 'sending', n: 'Sending', b: 'x', r: 1, s: 5 },
  { id: 'sent', n: 'Holiday', b: 'x', r: 1, s: 9, summary: 'Holiday HOURS notice' },
  { id: 'sent-as-draft', n: 'Odd', b: 'x', r: 0, s: 9 },
];

describe('list filters', () => {
  test.each([
    ['d', '', ['draft', 'draft-no-s']],
    ['s', '', ['pending', 'ready']],
    ['r', '', ['sent', 'sent-as-draft']],
    ['s', 'BOOTS', ['ready']],
    ['r', 'hours', ['sent']],
    ['d', 'nothing like it', []],
  ])('target %s searching "%s"', (target, search, ids) => {
    expect(filterBroadcasts(rows, target, search).map((r) => r.id)).toEqual(ids);
  });

  test('titles and schedule texts', () => {
    expect(['d', 's', 'r', 'drip'].map(listTitle)).toEqual(['Draft Broadcasts', 'Scheduled Broadcasts', 'Sent Broadcasts', 'Broadcasts']);
    expect(scheduleText({ sdy: 2026, sdm: 3, sdd: 7, sth: 9, stm: 5 })).toBe('2026-03-07 09:05');
    expect(scheduleText({ sdm: 3 })).toBe('N/A');
  });
});

describe('list answers and stored records read defensively', () => {
  test.each([
    ['a bare list', [{ id: 'a' }, null, 'x'], ['a']],
    ['a data field', { ok: true, data: [{ id: 'b' }] }, ['b']],
    ['an HTML error page', '<html>502</html>', []],
    ['nothing', null, []],
  ])('%s', (_name, answer, ids) => {
    expect(recordsOf(answer).map((r) => r.id)).toEqual(ids);
  });

  test('missing keys take the defaults; dates become numbers; junk variants are replaced', () => {
    const rec = fromStored({ id: 7, n: 'X', r: '1', sdy: '2026', sdm: 'x', tags: 'nope', variants: [{ id: 'A' }] }, 'Europe/Paris');
    expect(rec).toMatchObject({ id: '7', n: 'X', r: 1, sdy: 2026, tags: [], stz: 'Europe/Paris', stz_strategy: 'stagger', exclude_unsubscribed: 1 });
    expect('sdm' in rec).toBe(false);
    expect(rec.variants.map((v) => v.id)).toEqual(['A', 'B']);
  });
});

describe('previews of HTML bodies are plain text', () => {
  test('blocks and tags go, entities are decoded once, white space collapses', () => {
    const html =
      '<!doctype html><html><head><title>T</title><style>p{color:red}</style></head><body><script>alert(1)</script>' +
      '<div><p>Hello&nbsp;{FIRST},</p>\n\n<p>Fish &amp; chips &lt;script&gt;alert(2)&lt;/script&gt; &quot;now&quot; &#39;here&#39;</p></div></body></html>';
    expect(htmlPreview(html)).toBe(`Hello {FIRST}, Fish & chips <script>alert(2)</script> "now" 'here'`);
  });

  test('only HTML bodies are stripped', () => {
    expect(bodyPreview({ b: 'Price < 5 & > 2' })).toBe('Price < 5 & > 2');
    expect(bodyPreview({ b: 'x <table><tr><td>Cell</td></tr></table>' })).toBe('x Cell');
    expect(bodyPreview({ b: 7 })).toBe('');
  });
});

describe('a copy is always a draft', () => {
  test.each([
    ['a sent A/B broadcast', { id: 'x', n: 'Boots', r: 1, s: 9, sdy: 2026, stz: 'Asia/Tokyo', b: 'B', tags: ['t'], ch: ['c'], is_ab_test: true }, 'Boots (Copy)', 'Asia/Tokyo'],
    ['an unnamed one without a zone', { id: 'y', n: ' ', r: 1, s: 0 }, 'Untitled Broadcast (Copy)', 'America/New_York'],
  ])('%s', (_name, src, name, zone) => {
    const c = copyOf(src);
    expect(c).toMatchObject({ id: '', n: name, r: 0, s: 0, stz: zone });
    expect('sdy' in c || 'is_ab_test' in c).toBe(false);
  });

  test('body, summary, media, channels, tags, segments and `ba` carry over', () => {
    const src = { id: 'x', n: 'N', b: 'B', summary: 'S', me: 'M', ch: ['c'], tags: ['t'], segs: ['g'], ba: { k: 1 } };
    expect(copyOf(src)).toMatchObject({ b: 'B', summary: 'S', me: 'M', ch: ['c'], tags: ['t'], segs: ['g'], ba: { k: 1 } });
  });
});
