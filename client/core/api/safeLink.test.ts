import { describe, expect, it } from 'vitest';
import { safeLink } from './safeLink';
import { INERT_ADDRESS, resolveUrl, type ResolveContext } from './resolve';
import { richContent } from '../../chat/thread/richContent';
import { getMediaUrl, mediaKind } from '../../chat/thread/media';
import type { MessageRecord } from '../../chat/types';

// Addresses a hostile sender may put where the client makes a link, a media
// source or a new window. None may survive in any of those places.
export const HOSTILE = [
  'javascript:window.__xss=1',
  'JaVaScRiPt:window.__xss=1',
  '  javascript:window.__xss=1',
  '\x01javascript:window.__xss=1',
  '\x00 \x1fjavascript:window.__xss=1\x7f',
  'java\tscript:window.__xss=1',
  'java\nscript:window.__xss=1',
  'javascript\r:window.__xss=1',
  '&#106;avascript:window.__xss=1',
  '&#x6A;avascript&colon;window.__xss=1',
  'javascript&#58;window.__xss=1',
  'vbscript:msgbox(1)',
  'VBScript:msgbox(1)',
  'data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==',
  'data:image/svg+xml,<svg onload="window.__xss=1"/>',
  'file:///etc/passwd',
  'java\x01script:window.__xss=1',
];

const WEB = [
  ['https://shop.example/item?id=1', 'https://shop.example/item?id=1'],
  ['HTTP://Shop.Example/', 'HTTP://Shop.Example/'],
  ['  https://a.example/x\n', 'https://a.example/x'],
  ['/clientfiles/media/a.png', '/clientfiles/media/a.png'],
  ['?page=2', '?page=2'],
  ['#top', '#top'],
  // Protocol-relative: a web address on whatever web scheme the page has (the resolver makes it https).
  ['//cdn.example/a.png', '//cdn.example/a.png'],
  // A reference that spells nothing dangerous stays as the harmless relative path it is.
  ['/search?q=&#106;avascript:', '/search?q=&#106;avascript:'],
] as const;

describe('safeLink', () => {
  it.each(HOSTILE.map((h) => [JSON.stringify(h), h]))('refuses %s in every mode', (_, address) => {
    expect(safeLink(address)).toBe('');
    expect(safeLink(address, { contact: true })).toBe('');
    expect(safeLink(address, { media: true })).toBe('');
  });

  it.each(WEB)('lets the web address %j through as %j', (address, expected) => {
    expect(safeLink(address)).toBe(expected);
  });

  it.each([
    ['mailto:ada@example.com', { contact: true }, 'mailto:ada@example.com'],
    ['TEL:+15551234567', { contact: true }, 'TEL:+15551234567'],
    ['mailto:ada@example.com', {}, ''],
    ['tel:+15551234567', { media: true }, ''],
    ['sms:+15551234567', { contact: true }, ''],
    ['blob:http://127.0.0.1/5f1c', { media: true }, 'blob:http://127.0.0.1/5f1c'],
    ['blob:http://127.0.0.1/5f1c', {}, ''],
    ['data:image/png;base64,AAAA', { media: true }, 'data:image/png;base64,AAAA'],
    ['data:image/jpeg,xyz', { media: true }, 'data:image/jpeg,xyz'],
    ['data:image/png;base64,AAAA', { contact: true }, ''],
    ['evil.example:8080/x', {}, ''],
  ])('%s with %j → %j', (address, opts, expected) => {
    expect(safeLink(address, opts)).toBe(expected);
  });

  it.each([[undefined], [null], [42], [{}], [''], ['   '], ['\x01']])('%j is no address', (value) => {
    expect(safeLink(value)).toBe('');
  });
});

describe('resolveUrl never hands on a script address', () => {
  const base = { apiBase: 'https://app.quillmere.io', assetScheme: 'quillmere', assetHost: 'bundle.localhost' };
  const contexts: Array<[string, ResolveContext]> = [
    ['bundle', { ...base, pageOrigin: 'quillmere://bundle.localhost', rewriteAll: true }],
    ['browser', { ...base, pageOrigin: 'https://preview.example.com', rewriteAll: false }],
  ];
  const scripts = HOSTILE.filter((h) => /script/i.test(h) && !h.includes('\x01script'));
  for (const [name, ctx] of contexts) {
    it.each(scripts.map((h) => [JSON.stringify(h), h]))(`${name}: %s → about:blank`, (_, address) => {
      expect(resolveUrl(address, ctx)).toBe(INERT_ADDRESS);
    });
  }
});

describe('message fields carry no refused address', () => {
  const message = (fields: Partial<MessageRecord>): MessageRecord => ({ id: 'm1', c: 'c1', b: '', d: 1, ...fields }) as MessageRecord;

  it.each(HOSTILE.map((h) => [JSON.stringify(h), h]))('%s as template button url, buy_url, card image and media', (_, address) => {
    const rich = richContent(
      message({
        meta_template: { elements: [{ title: 'Card', image_url: address, buttons: [{ type: 'web_url', title: 'Open', url: address }] }] },
        meta_product: { title: 'Jacket', price: '10', buy_url: address, image_url: address },
      }),
    );
    expect(rich.templates[0].buttons[0]).toMatchObject({ type: 'web_url', title: 'Open', url: undefined });
    expect(rich.templates[0].image).toBe('');
    expect(rich.product).toMatchObject({ buyUrl: '', image: '' });

    const media = message({ me: address });
    expect(getMediaUrl(media)).toBe('');
    expect(mediaKind(media)).toBe('');
    // A refused `me` leaves the preview in `th`, as the pending placeholder does.
    expect(getMediaUrl(message({ me: address, th: '/clientfiles/t.png' }))).toBe('/clientfiles/t.png');
  });

  it('keeps web addresses in every field, and resolves card images', () => {
    const rich = richContent(
      message({
        meta_template: JSON.stringify([{ title: 'Card', image_url: '/clientfiles/c.png', buttons: [{ type: 'web_url', title: 'Open', url: 'https://shop.example/1' }] }]),
        meta_product: { title: 'Jacket', buy_url: 'https://shop.example/buy' },
      }),
      (u) => 'https://app.example' + u,
    );
    expect(rich.templates[0]).toMatchObject({ image: 'https://app.example/clientfiles/c.png', buttons: [{ url: 'https://shop.example/1' }] });
    expect(rich.product?.buyUrl).toBe('https://shop.example/buy');
    expect(getMediaUrl(message({ me: '/clientfiles/media/a.mp3' }))).toBe('/clientfiles/media/a.mp3');
    expect(getMediaUrl(message({ me: 'javascript:void(0)', th: 'data:image/png;base64,AAAA' }))).toBe('data:image/png;base64,AAAA');
  });
});
