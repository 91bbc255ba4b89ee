// Build step: lets the first page's code load beside the entry script.
//
// Pages are split into their own chunks, which the router asks for only
// after the entry script has been parsed and run; on a cold start that is a
// second round of requests waiting on the first. A small script in the page
// head looks at the address and starts fetching the chunks of the page it
// names at once, so they arrive while the entry script is still compiling.

import type { Plugin } from 'vite';

/** The start addresses worth preloading, by first path segment, and the source modules they show. */
export const START_PAGES: Record<string, string[]> = {
  '': ['core/layouts/GlassLayout.vue', 'chat/ChatPage.vue'],
  chat: ['core/layouts/GlassLayout.vue', 'chat/ChatPage.vue'],
  'chat-ai': ['core/layouts/GlassLayout.vue', 'chat/ChatPage.vue'],
  signin: ['core/layouts/BlankLayout.vue', 'core/pages/SignIn.vue'],
};

interface ChunkLike {
  type: 'chunk';
  fileName: string;
  isEntry: boolean;
  facadeModuleId: string | null;
  imports: string[];
  viteMetadata?: { importedCss: Set<string> };
}
type BundleLike = Record<string, ChunkLike | { type: 'asset'; fileName: string }>;

export interface PreloadFiles {
  scripts: string[];
  styles: string[];
}

/**
 * The files a page needs beyond the entry: the chunks whose source module
 * ends with one of `modules`, everything they import statically, and their
 * style sheets. The entry chunk is left out (the page loads it anyway).
 */
export function filesFor(bundle: BundleLike, modules: string[]): PreloadFiles {
  const chunks = Object.values(bundle).filter((c): c is ChunkLike => c.type === 'chunk');
  const byFile = new Map(chunks.map((c) => [c.fileName, c]));
  const scripts = new Set<string>();
  const styles = new Set<string>();
  const visit = (c: ChunkLike) => {
    if (c.isEntry || scripts.has(c.fileName)) return;
    scripts.add(c.fileName);
    c.viteMetadata?.importedCss.forEach((s) => styles.add(s));
    for (const f of c.imports) {
      const dep = byFile.get(f);
      if (dep) visit(dep);
    }
  };
  for (const m of modules) {
    const root = chunks.find((c) => c.facadeModuleId?.replace(/\\/g, '/').endsWith('/' + m));
    if (root) visit(root);
  }
  return { scripts: [...scripts].sort(), styles: [...styles].sort() };
}

/** The first path segment of a hash address: "#/chat/42" → "chat", "" → "". */
export function startSegment(hash: string): string {
  return hash.replace(/^#\/?/, '').split(/[/?#]/)[0];
}

/** The head script: picks the page from the address and adds preload links for its files. */
export function preloadScript(pages: Record<string, PreloadFiles>, base: string): string {
  return `(function(){var p=${JSON.stringify(pages)},s=(${startSegment.toString()})(location.hash),f=Object.prototype.hasOwnProperty.call(p,s)&&p[s];if(!f)return;function add(h,r,a){var l=document.createElement('link');l.rel=r;l.href=${JSON.stringify(base)}+h;l.crossOrigin='';if(a)l.as=a;document.head.appendChild(l)}f.scripts.forEach(function(h){add(h,'modulepreload')});f.styles.forEach(function(h){add(h,'preload','style')})})();`;
}

export function routePreload(pages: Record<string, string[]> = START_PAGES): Plugin {
  let base = '/';
  return {
    name: 'quillmere-route-preload',
    apply: 'build',
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: 'post',
      handler(_html, ctx) {
        if (!ctx.bundle) return;
        const files: Record<string, PreloadFiles> = {};
        for (const [segment, modules] of Object.entries(pages)) files[segment] = filesFor(ctx.bundle as BundleLike, modules);
        return [{ tag: 'script', children: preloadScript(files, base), injectTo: 'head-prepend' }];
      },
    },
  };
}
