import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { md5Utf16 } from './md5';
import { jsonResponse, notFound, stubPlatform, type Call, type Handler } from './testPlatform';

type I18n = typeof import('./index');
let i18n: I18n;

async function fresh(handler: Handler, language = 'de'): Promise<Call[]> {
  vi.resetModules();
  i18n = await import('./index');
  const calls = stubPlatform(handler);
  i18n.lang.value = language;
  i18n.path.value = 'chat';
  return calls;
}

/** Platform translating every asked text to "DE:" + text. */
const translator: Handler = (url, init) => {
  if (url === '/api/translate?bulk') {
    const { q } = JSON.parse(String(init?.body)) as { q: string[] };
    return jsonResponse({ ok: true, resp: Object.fromEntries(q.map((t) => [md5Utf16(t), 'DE:' + t])) });
  }
  if (url === '/js/translate/chat_de.json') return jsonResponse({ [md5Utf16('Save')]: 'Speichern' });
  return notFound(url);
};

const bulkCalls = (calls: Call[]) => calls.filter((c) => c.url === '/api/translate?bulk');

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('w', () => {
  it.each([
    ['a non-text argument', 42, 'de', '!!error!!'],
    ['a missing argument', undefined, 'de', '!!error!!'],
    ['English', '  Save ', 'en', '  Save '],
    ['English by region', 'Save', 'en-GB', 'Save'],
    ['a blank text', '   ', 'de', ''],
  ])('%s', async (_name, text, language, expected) => {
    const calls = await fresh(translator);
    expect(i18n.w(text, language)).toBe(expected);
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toEqual([]);
  });

  it('shows English at once, then the dictionary\'s translation once it arrives', async () => {
    const calls = await fresh(translator);
    expect(i18n.w('Save')).toBe('Save');
    await vi.advanceTimersByTimeAsync(0);
    expect(i18n.w('Save')).toBe('Speichern');
    expect(i18n.w(' Save ', 'de-CH')).toBe('Speichern');
    expect(calls.map((c) => c.url)).toEqual(['/js/translate/chat_de.json']); // requested once
  });

  it('looks up a text with "&amp;" under the key of the plain ampersand', async () => {
    await fresh((url) => (url === '/js/translate/chat_de.json'
      ? jsonResponse({ [md5Utf16('Terms & Conditions')]: 'AGB' })
      : notFound(url)));
    i18n.w('x');
    await vi.advanceTimersByTimeAsync(0);
    expect(i18n.w('Terms &amp; Conditions')).toBe('AGB');
  });

  it('uses the platform\'s precomputed key over its own digest', async () => {
    await fresh((url) => {
      if (url === '/js/translate/chat_enMd5.json') return jsonResponse({ Inbox: 'k-inbox' });
      if (url === '/js/translate/chat_de.json') return jsonResponse({ 'k-inbox': 'Posteingang' });
      return notFound(url);
    });
    await i18n.fetchEnKeys('chat');
    await i18n.fetchDict('de');
    expect(i18n.w('Inbox')).toBe('Posteingang');
  });

  it('renders again when translations arrive (views depend on langUpdated)', async () => {
    await fresh(translator);
    const { computed } = await import('vue');
    const label = computed(() => i18n.w('Close'));
    expect(label.value).toBe('Close');
    await vi.advanceTimersByTimeAsync(200);
    expect(label.value).toBe('DE:Close');
  });
});

describe('bulk translation', () => {
  it('sends the 95 missing texts of one screen as 40, 40 and 15, one request after another', async () => {
    const calls = await fresh(translator);
    const texts = Array.from({ length: 95 }, (_, i) => `Text number ${i}`);
    for (const t of texts) i18n.w(t);
    await vi.advanceTimersByTimeAsync(199);
    expect(bulkCalls(calls)).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(bulkCalls(calls)).toHaveLength(3));
    expect(bulkCalls(calls).map((c) => c.body!.q.length)).toEqual([40, 40, 15]);
    expect(bulkCalls(calls).flatMap((c) => c.body!.q)).toEqual(texts);
    expect(bulkCalls(calls)[0].body).toMatchObject({ lang: 'de', p: 'chat' });
    expect(bulkCalls(calls)[0].init?.method).toBe('POST');
    expect(i18n.w('Text number 94')).toBe('DE:Text number 94');
  });

  it('debounces: each new missing text restarts the 200 ms wait', async () => {
    const calls = await fresh(translator);
    i18n.w('One');
    await vi.advanceTimersByTimeAsync(150);
    i18n.w('Two');
    await vi.advanceTimersByTimeAsync(150);
    expect(bulkCalls(calls)).toEqual([]);
    await vi.advanceTimersByTimeAsync(50);
    await vi.waitFor(() => expect(bulkCalls(calls)).toHaveLength(1));
    expect(bulkCalls(calls)[0].body!.q).toEqual(['One', 'Two']);
  });

  it.each([
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['an HTML error page', () => new Response('<html>502</html>', { status: 502 })],
    ['a malformed answer', () => new Response('{"ok":tr', { status: 200 })],
    ['an empty answer', () => new Response('', { status: 200 })],
    ['ok false', () => jsonResponse({ ok: false, err: 'quota' })],
  ])('keeps a batch pending after %s and sends it with the next pass', async (_name, failure) => {
    let failing = true;
    const calls = await fresh((url, init) => (url === '/api/translate?bulk' && failing ? failure() : translator(url, init)));
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(i18n.w('Archive')).toBe('Archive');
    await vi.advanceTimersByTimeAsync(200);
    await vi.waitFor(() => expect(bulkCalls(calls)).toHaveLength(1));
    expect(i18n.w('Archive')).toBe('Archive');
    failing = false;
    i18n.w('Delete'); // the next lookup of a missing text schedules the next pass
    await vi.advanceTimersByTimeAsync(200);
    await vi.waitFor(() => expect(bulkCalls(calls)).toHaveLength(2));
    expect(bulkCalls(calls)[1].body!.q).toEqual(['Archive', 'Delete']);
    expect(i18n.w('Archive')).toBe('DE:Archive');
    expect(errors).not.toHaveBeenCalled();
  });

  it('does not ask again for a text the platform answered without a translation', async () => {
    const calls = await fresh((url) => (url === '/api/translate?bulk' ? jsonResponse({ ok: true, resp: {} }) : notFound(url)));
    i18n.w('Quillmere');
    await vi.advanceTimersByTimeAsync(200);
    await vi.waitFor(() => expect(bulkCalls(calls)).toHaveLength(1));
    expect(i18n.w('Quillmere')).toBe('Quillmere');
    await vi.advanceTimersByTimeAsync(1000);
    expect(bulkCalls(calls)).toHaveLength(1);
  });

  it('drops texts whose translation arrived with the page dictionary meanwhile', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const calls = await fresh(async (url, init) => {
      if (url === '/js/translate/chat_de.json') await gate;
      return translator(url, init);
    });
    i18n.w('Save');
    i18n.w('Open');
    release();
    await vi.advanceTimersByTimeAsync(200);
    await vi.waitFor(() => expect(bulkCalls(calls)).toHaveLength(1));
    expect(bulkCalls(calls)[0].body!.q).toEqual(['Open']);
  });

  it('never runs in English', async () => {
    const calls = await fresh(translator, 'en');
    for (let i = 0; i < 10; i++) i18n.w('Text ' + i);
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toEqual([]);
  });
});

describe('page dictionaries', () => {
  it.each([
    ['missing (404 page)', () => notFound('')],
    ['malformed', () => new Response('{"a":', { status: 200 })],
    ['unreachable', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['a list instead of an object', () => jsonResponse(['x'])],
  ])('when the file is %s, English is shown and the file is not asked again', async (_name, answer) => {
    const calls = await fresh((url) => (url.startsWith('/js/translate/chat_de') ? answer() : jsonResponse({ ok: false })));
    await i18n.fetchDict('de');
    expect(i18n.dict.de).toEqual({});
    await i18n.fetchDict('de');
    expect(i18n.w('Save')).toBe('Save');
    expect(calls.filter((c) => c.url === '/js/translate/chat_de.json')).toHaveLength(1);
  });

  it('keeps only text entries of a dictionary', async () => {
    await fresh((url) => jsonResponse(url.endsWith('chat_de.json') ? { a: 'A', b: 3, c: null } : {}));
    await i18n.fetchDict('de');
    expect(i18n.dict.de).toEqual({ a: 'A' });
  });
});

describe('wSelect', () => {
  it('translates labels and turns plain entries into options', async () => {
    await fresh(translator);
    i18n.dict.de = { [md5Utf16('Open')]: 'Offen', [md5Utf16('Closed')]: 'Geschlossen', [md5Utf16('3')]: 'drei' };
    expect(i18n.wSelect([{ label: 'Open', value: 'o' }, null, 'Closed', 3, { label: 7, value: 'n' }])).toEqual([
      { label: 'Offen', value: 'o' },
      null,
      { label: 'Geschlossen', value: 'Closed' },
      { label: 'drei', value: 3 },
      { label: 7, value: 'n' },
    ]);
    expect(i18n.wSelect([{ name: 'Open', id: 1 }, 'Closed'], 'name', 'id')).toEqual([
      { name: 'Offen', id: 1 },
      { name: 'Geschlossen', id: 'Closed' },
    ]);
    expect(i18n.wSelect('Open')).toEqual([]);
    expect(i18n.wSelect(undefined)).toEqual([]);
  });
});

describe('numbers', () => {
  it.each([
    [1234.5, 'en', false, '1,234.5'],
    [1234.5, 'de', false, '1.234,5'],
    [1234.5, 'en', true, '$1,234.50'],
    [1234.5, 'de', true, '1.234,50 $'],
    ['12', 'fr', false, '12'],
    [5, 'not a language!', false, '5'],
  ])('n(%j, %s, currency %s) is %s', async (value, language, currency, expected) => {
    await fresh(notFound);
    expect(i18n.n(value, language, currency).replace(/\u00a0/g, ' ')).toBe(expected);
  });

  it('intlData answers English built in, loads the table for other languages, and falls back per key', async () => {
    const calls = await fresh((url) => (url === '/js/translate/_intl.min.json'
      ? jsonResponse({ en: { n: 'English', curS: '$' }, de: { n: 'German', natN: 'Deutsch' } })
      : notFound(url)));
    expect(await i18n.intlData('curN', 'en')).toBe('Dollar');
    expect(calls).toEqual([]);
    expect(await i18n.intlData('natN', 'de')).toBe('Deutsch');
    expect(await i18n.intlData('curS', 'de')).toBe('$');
    expect(await i18n.intlData('n', 'xx')).toBe('English');
    expect(calls).toHaveLength(1);
  });

  it('intlData keeps the built-in English data when the table cannot be loaded', async () => {
    await fresh(() => new Response('<html>oops</html>', { status: 200 }));
    expect(await i18n.intlData('curS', 'de')).toBe('$');
  });
});
