import { defineConfig } from '@playwright/test';

// The client is built with its live origin pointed at the simulator on
// QUILLMERE_SIM_PORT (scripts/test.sh does this). Two projects run the same
// flows: "live" loads the client from the simulator itself, "embedded" loads
// it from another origin (the embedded-asset host name, which Chromium
// resolves to loopback) the way the desktop program's offline bundle does.
const simPort = Number(process.env.QUILLMERE_SIM_PORT || 8787);
const bundlePort = Number(process.env.QUILLMERE_BUNDLE_PORT || simPort + 1);
const assetHost = process.env.QUILLMERE_ASSET_HOST || 'bundle.localhost';
// A private build folder lets several runs with different ports coexist.
const dist = process.env.QUILLMERE_CLIENT_DIST || 'dist';

export default defineConfig({
  testDir: 'tests/e2e',
  timeout: 60_000,
  expect: { timeout: 10_000 },
  workers: 1,
  retries: 0,
  use: {
    browserName: 'chromium',
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
    },
    trace: 'retain-on-failure',
  },
  projects: [
    { name: 'live', use: { baseURL: `http://127.0.0.1:${simPort}` } },
    { name: 'embedded', use: { baseURL: `http://${assetHost}:${bundlePort}` } },
  ],
  webServer: [
    {
      command: `node ../platform-sim/server.js --port ${simPort} --dist ${dist}`,
      url: `http://127.0.0.1:${simPort}/__sim/health`,
      reuseExistingServer: false,
      stdout: 'ignore',
    },
    {
      command: `npx vite preview --strictPort --host 127.0.0.1 --port ${bundlePort} --outDir ${dist}`,
      url: `http://127.0.0.1:${bundlePort}/index.html`,
      reuseExistingServer: false,
    },
  ],
});
