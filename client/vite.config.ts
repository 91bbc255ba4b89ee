import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import { buildSettings } from './build-settings';
import { routePreload } from './route-preload';

const settings = buildSettings(process.env);

export default defineConfig({
  base: '/',
  define: {
    __QUILLMERE_LIVE_ORIGIN__: JSON.stringify(settings.liveOrigin),
    __QUILLMERE_AUTH_SALT__: JSON.stringify(settings.authSalt),
    __QUILLMERE_ASSET_SCHEME__: JSON.stringify(settings.assetScheme),
    __QUILLMERE_ASSET_HOST__: JSON.stringify(settings.assetHost),
    __QUILLMERE_GOOGLE_AUTH_ENDPOINT__: JSON.stringify(settings.googleAuthEndpoint),
    __QUILLMERE_GOOGLE_CLIENT_ID__: JSON.stringify(settings.googleClientId),
    // Test builds set QUILLMERE_FAKE_CARRIER=1: the dialer can then use a stand-in carrier.
    __QUILLMERE_FAKE_CARRIER__: JSON.stringify(process.env.QUILLMERE_FAKE_CARRIER === '1'),
  },
  plugins: [
    vue({ template: { transformAssetUrls } }),
    quasar({ sassVariables: false }),
    routePreload(),
  ],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**', 'tests/e2e/**'],
    setupFiles: ['tests/unit/setup.ts'],
  },
});
