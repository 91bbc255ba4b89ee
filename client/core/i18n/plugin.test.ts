import { afterEach, describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent, nextTick } from 'vue';
import { md5Utf16 } from './md5';
import { jsonResponse, stubPlatform } from './testPlatform';

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('installLanguage', () => {
  it('gives templates $w, $n, $wSelect, $md5, $timeago and the live language', async () => {
    vi.resetModules();
    const i18n = await import('./index');
    const calls = stubPlatform((url) =>
      url === '/js/translate/index_fr.json' ? jsonResponse({ [md5Utf16('Contacts')]: 'Contacts FR' }) : jsonResponse({}),
    );
    localStorage.setItem('user_explicit_lang', 'de');
    localStorage.setItem('last_browser_lang', i18n.browserLang.value);
    i18n.path.value = 'index';

    const el = document.createElement('div');
    const app = createApp(
      defineComponent({
        template: `<p>{{ $lang }}|{{ $w('Contacts') }}|{{ $n(1000, 'en') }}|{{ $wSelect(['A'])[0].value }}|{{ $md5.md5('a') }}|{{ $timeago('s', 0) }}</p>`,
      }),
    );
    expect(i18n.installLanguage(app)).toBe('de');
    expect(app.config.errorHandler).toBeTypeOf('function');
    app.mount(el);
    expect(el.textContent).toBe(`de|Contacts|1,000|A|${md5Utf16('a')}|`);

    i18n.setLanguage('fr', true);
    await vi.waitFor(() => expect(calls.some((c) => c.url === '/js/translate/index_fr.json')).toBe(true));
    await vi.waitFor(async () => {
      await nextTick();
      expect(el.textContent).toBe(`fr|Contacts FR|1,000|A|${md5Utf16('a')}|`);
    });
    app.unmount();
  });
});
