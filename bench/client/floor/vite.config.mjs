import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar } from '@quasar/vite-plugin';

export default defineConfig({
  root: import.meta.dirname,
  logLevel: 'warn',
  plugins: [vue(), quasar({ sassVariables: false })],
  build: { outDir: process.env.FLOOR_OUT, emptyOutDir: true, target: 'es2022' },
});
