'use strict';
// Serves the built client the way the live platform does: exact files of the
// build folder, and the client's index.html for the client's route paths.

const fs = require('node:fs');
const path = require('node:path');

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.md': 'text/markdown; charset=utf-8',
  '.csv': 'text/csv; charset=utf-8',
  '.xml': 'application/xml; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.avif': 'image/avif',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.eot': 'application/vnd.ms-fontobject',
  '.mp3': 'audio/mpeg',
  '.wav': 'audio/wav',
  '.ogg': 'audio/ogg',
  '.m4a': 'audio/mp4',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
  '.pdf': 'application/pdf',
  '.wasm': 'application/wasm',
};

function contentType(file) {
  return CONTENT_TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
}

// Paths the client's router owns; the platform answers them with index.html.
const CLIENT_ROUTES = [
  '/signin', '/signup', '/login', '/chat', '/chat-internal', '/chat-ai', '/campaigns', '/crm', '/contacts',
  '/channels', '/inboxes', '/integrations', '/settings', '/profile', '/org-profile', '/kiosk-subscribe', '/kiosk',
  '/team', '/billing', '/analytics', '/help', '/testgrid', '/super', '/blank', '/meet', '/book', '/pay',
];

function isClientRoute(pathname) {
  if (pathname === '/' || pathname === '/index.html') return true;
  return CLIENT_ROUTES.some((r) => pathname === r || pathname.startsWith(r + '/'));
}

// Maps a URL path to a file inside root, or null when the path is malformed or
// would leave root (after decoding and normalising, and after following links).
function resolveInside(root, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  const normal = path.posix.normalize(decoded);
  if (!normal.startsWith('/') || normal.split('/').includes('..')) return null;
  const file = path.join(root, normal);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  let real;
  try {
    real = fs.realpathSync(file);
  } catch {
    return null;
  }
  if (real !== root && !real.startsWith(root + path.sep)) return null;
  return real;
}

function createStatic(distDir) {
  const root = (() => {
    try {
      return fs.realpathSync(path.resolve(distDir));
    } catch {
      return path.resolve(distDir);
    }
  })();

  function sendFile(req, res, file) {
    let stat;
    try {
      stat = fs.statSync(file);
    } catch {
      return false;
    }
    if (!stat.isFile()) return false;
    const rel = path.relative(root, file).split(path.sep).join('/');
    const headers = {
      'Content-Type': contentType(file),
      'Content-Length': stat.size,
      // Hashed build assets never change; everything else is revalidated.
      'Cache-Control': rel.startsWith('assets/') ? 'public, max-age=31536000, immutable' : 'no-cache',
    };
    if (rel === 'sw.js') headers['Service-Worker-Allowed'] = '/';
    res.writeHead(200, headers);
    if (req.method === 'HEAD') res.end();
    else fs.createReadStream(file).pipe(res);
    return true;
  }

  // Answers GET/HEAD for a build file or a client route; false when neither.
  function serve(req, res, pathname) {
    if (req.method !== 'GET' && req.method !== 'HEAD') return false;
    if (pathname !== '/') {
      const file = resolveInside(root, pathname);
      if (file && sendFile(req, res, file)) return true;
    }
    if (isClientRoute(pathname)) {
      if (sendFile(req, res, path.join(root, 'index.html'))) return true;
      res.writeHead(503, { 'Content-Type': 'text/plain; charset=utf-8' });
      res.end(`The client is not built: ${path.join(root, 'index.html')} is missing (run "make client").\n`);
      return true;
    }
    return false;
  }

  return { root, serve };
}

module.exports = { createStatic, resolveInside, isClientRoute, contentType };
