// Builds the benchmark page with the client's Vue and Quasar plugins. Loaded
// by bench.mjs once bench/grid/node_modules links to the client's packages.

import { build } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';

export async function buildPage(root, outDir) {
  await build({
    root,
    configFile: false,
    base: './',
    logLevel: 'error',
    // The grid calls no platform address here; the origin only has to be valid.
    define: {
      __QUILLMERE_LIVE_ORIGIN__: JSON.stringify('http://127.0.0.1:9'),
      __QUILLMERE_AUTH_SALT__: JSON.stringify('QUILLMERE'),
      __QUILLMERE_ASSET_SCHEME__: JSON.stringify('quillmere'),
      __QUILLMERE_ASSET_HOST__: JSON.stringify('bundle.localhost'),
    },
    plugins: [vue({ template: { transformAssetUrls } }), quasar({ sassVariables: false })],
    build: { outDir, emptyOutDir: true, target: 'es2022', minify: !process.env.QM_BENCH_PROFILE },
  });
}
