import { describe, expect, it } from 'vitest';
import { filesFor, preloadScript, startSegment } from './route-preload';

const chunk = (fileName: string, facade: string | null, imports: string[] = [], css: string[] = [], isEntry = false) => ({
  type: 'chunk' as const,
  fileName,
  isEntry,
  facadeModuleId: facade,
  imports,
  viteMetadata: { importedCss: new Set(css) },
});

// A page chunk that imports a shared chunk, which imports the entry back.
const bundle = {
  'assets/index.js': chunk('assets/index.js', '/src/core/main.ts', [], ['assets/index.css'], true),
  'assets/SignIn.js': chunk('assets/SignIn.js', '/src/core/pages/SignIn.vue', ['assets/index.js', 'assets/QPage.js'], ['assets/SignIn.css']),
  'assets/QPage.js': chunk('assets/QPage.js', null, ['assets/index.js', 'assets/SignIn.js']),
  'assets/Other.js': chunk('assets/Other.js', '/src/chat/Other.vue'),
  'assets/SignIn.css': { type: 'asset' as const, fileName: 'assets/SignIn.css' },
};

describe('route preloading', () => {
  it('collects a page chunk, its static imports and their style sheets, without the entry', () => {
    expect(filesFor(bundle, ['core/pages/SignIn.vue'])).toEqual({
      scripts: ['assets/QPage.js', 'assets/SignIn.js'],
      styles: ['assets/SignIn.css'],
    });
  });

  it('matches whole path segments only and ignores modules with no chunk', () => {
    expect(filesFor(bundle, ['pages/SignIn.vue', 'n/SignIn.vue', 'missing/Page.vue']).scripts).toEqual([
      'assets/QPage.js',
      'assets/SignIn.js',
    ]);
    expect(filesFor(bundle, ['Other.vue', 'ther.vue']).scripts).toEqual(['assets/Other.js']);
  });

  it.each([
    ['', ''],
    ['#/', ''],
    ['#/chat', 'chat'],
    ['#/chat/42', 'chat'],
    ['#/chat-ai', 'chat-ai'],
    ['#/signin?rd=%2Fcrm', 'signin'],
  ])('reads the page of %j as %j', (hash, segment) => {
    expect(startSegment(hash)).toBe(segment);
  });

  it('the head script adds links for the addressed page only', () => {
    const files = { signin: { scripts: ['assets/SignIn.js'], styles: ['assets/SignIn.css'] } };
    const run = (hash: string) => {
      document.head.innerHTML = '';
      window.location.hash = hash;
      new Function(preloadScript(files, '/'))();
      return [...document.head.querySelectorAll('link')].map((l) => `${l.rel} ${l.getAttribute('href')}`);
    };
    expect(run('#/signin')).toEqual(['modulepreload /assets/SignIn.js', 'preload /assets/SignIn.css']);
    expect(run('#/crm')).toEqual([]);
    expect(run('#/constructor')).toEqual([]);
  });
});
