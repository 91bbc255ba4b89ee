// Shared by the browser benchmarks that measure a small page of client code:
// builds `<benchDir>/page` with the client's Vue and Quasar plugins, serves the
// result on a loopback port, and launches Debian's Chromium.

import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const { chromium } = createRequire(path.join(root, 'client/package.json'))('playwright');

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' };

/** Builds and serves `<benchDir>/page`; resolves with its address and a `close()` that removes the build. */
export async function servePage(benchDir) {
  // The page's imports, and this module's build tools, reach the client's packages through links beside them.
  const links = [path.join(benchDir, 'node_modules'), path.join(root, 'bench/lib/node_modules')];
  for (const link of links) if (!fs.existsSync(link)) fs.symlinkSync(path.join(root, 'client/node_modules'), link, 'dir');
  const dist = fs.mkdtempSync(path.join(os.tmpdir(), `qm-bench-${path.basename(benchDir)}-`));
  try {
    const { build } = await import('vite');
    const { default: vue } = await import('@vitejs/plugin-vue');
    const { quasar, transformAssetUrls } = await import('@quasar/vite-plugin');
    await build({
      root: path.join(benchDir, 'page'),
      configFile: false,
      base: './',
      logLevel: 'error',
      define: {
        __QUILLMERE_LIVE_ORIGIN__: JSON.stringify('http://127.0.0.1:9'),
        __QUILLMERE_AUTH_SALT__: JSON.stringify('QUILLMERE'),
        __QUILLMERE_ASSET_SCHEME__: JSON.stringify('quillmere'),
        __QUILLMERE_ASSET_HOST__: JSON.stringify('bundle.localhost'),
        __QUILLMERE_FAKE_CARRIER__: JSON.stringify(false),
      },
      plugins: [vue({ template: { transformAssetUrls } }), quasar({ sassVariables: false })],
      build: { outDir: dist, emptyOutDir: true, target: 'es2022' },
    });
  } finally {
    for (const link of links) fs.rmSync(link, { force: true });
  }

  const server = http.createServer((req, res) => {
    const p = new URL(req.url, 'http://x').pathname;
    const file = path.join(dist, p === '/' ? 'index.html' : path.normalize(p).replace(/^[/\\]+/, ''));
    if (!file.startsWith(dist) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return void res.writeHead(404).end();
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      server.close();
      fs.rmSync(dist, { recursive: true, force: true });
    },
  };
}

export const launchChromium = () =>
  chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
  });
