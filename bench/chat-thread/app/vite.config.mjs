import path from 'node:path';
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';

// The two pages of the benchmark, built with the client's own toolchain and
// packages: the real conversation thread, and a bare Vue list (the floor).
const client = process.env.QM_CLIENT_DIR;

export default defineConfig({
  root: import.meta.dirname,
  base: './',
  logLevel: 'warn',
  resolve: { alias: { '@client': client } },
  define: {
    __QUILLMERE_LIVE_ORIGIN__: JSON.stringify('http://127.0.0.1'),
    __QUILLMERE_AUTH_SALT__: JSON.stringify('QUILLMERE'),
    __QUILLMERE_ASSET_SCHEME__: JSON.stringify('quillmere'),
    __QUILLMERE_ASSET_HOST__: JSON.stringify('bundle.localhost'),
  },
  plugins: [vue({ template: { transformAssetUrls } }), quasar({ sassVariables: false })],
  build: {
    outDir: process.env.QM_BENCH_OUT,
    emptyOutDir: true,
    target: 'es2022',
    rollupOptions: { input: { thread: path.join(import.meta.dirname, 'index.html'), floor: path.join(import.meta.dirname, 'floor.html') } },
  },
});
