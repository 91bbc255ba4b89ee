// Build settings read from the environment, each with its production default.
// One set of values feeds the client build (as compile-time constants) and the
// host build (the Makefile passes the same variables to CMake).

export interface BuildSettings {
  liveOrigin: string;
  authSalt: string;
  assetScheme: string;
  assetHost: string;
}

export const DEFAULTS: BuildSettings = {
  liveOrigin: 'https://app.quillmere.io',
  authSalt: 'QUILLMERE',
  assetScheme: 'quillmere',
  assetHost: 'bundle.localhost',
};

export function buildSettings(env: Record<string, string | undefined>): BuildSettings {
  const pick = (name: string, fallback: string) => {
    const v = env[name];
    return v !== undefined && v.trim() !== '' ? v.trim() : fallback;
  };
  const liveOrigin = pick('QUILLMERE_LIVE_ORIGIN', DEFAULTS.liveOrigin).replace(/\/+$/, '');
  if (!/^https?:\/\/[^/?#\s]+$/.test(liveOrigin)) {
    throw new Error(`QUILLMERE_LIVE_ORIGIN must be scheme://host[:port], got "${liveOrigin}"`);
  }
  const authSalt = pick('QUILLMERE_AUTH_SALT', DEFAULTS.authSalt);
  if (!/^[A-Z]{9}$/.test(authSalt)) {
    throw new Error('QUILLMERE_AUTH_SALT must be nine upper-case letters');
  }
  const assetScheme = pick('QUILLMERE_ASSET_SCHEME', DEFAULTS.assetScheme);
  if (!/^[a-z][a-z0-9+.-]*$/.test(assetScheme)) {
    throw new Error(`QUILLMERE_ASSET_SCHEME is not a URI scheme: "${assetScheme}"`);
  }
  const assetHost = pick('QUILLMERE_ASSET_HOST', DEFAULTS.assetHost);
  if (!/^[a-z0-9.-]+$/.test(assetHost)) {
    throw new Error(`QUILLMERE_ASSET_HOST is not a host name: "${assetHost}"`);
  }
  return { liveOrigin, authSalt, assetScheme, assetHost };
}
