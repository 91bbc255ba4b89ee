import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import { buildSettings } from './build-settings';
import { routePreload } from './route-preload';

const settings = buildSettings(process.env);

// Unit tests that change process.env.TZ while they run.
const SETS_TIME_ZONE = ['crm/journal/journal.test.ts', 'crm/pipeline/leads.test.ts'];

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
    setupFiles: ['tests/unit/setup.ts'],
    // One worker per core: the default leaves one core idle on a two-core machine.
    maxWorkers: availableParallelism(),
    projects: [
      // Worker threads start faster than processes, but share the process's time zone.
      {
        extends: true,
        test: { name: 'unit', pool: 'threads', include: ['**/*.test.ts'], exclude: ['node_modules/**', 'dist/**', 'tests/e2e/**', ...SETS_TIME_ZONE] },
      },
      { extends: true, test: { name: 'zone', pool: 'forks', include: SETS_TIME_ZONE } },
    ],
  },
});
