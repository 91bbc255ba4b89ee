// Build settings read from the environment, each with its production default.
// One set of values feeds the client build (as compile-time constants) and the
// host build (the Makefile passes the same variables to CMake).

export interface BuildSettings {
  liveOrigin: string;
  authSalt: string;
  assetScheme: string;
  assetHost: string;
  /** Google's OAuth 2.0 authorisation endpoint for mailbox sign-in. */
  googleAuthEndpoint: string;
  /** The platform's Google OAuth client identifier. */
  googleClientId: string;
}

export const DEFAULTS: BuildSettings = {
  liveOrigin: 'https://app.quillmere.io',
  authSalt: 'QUILLMERE',
  assetScheme: 'quillmere',
  assetHost: 'bundle.localhost',
  googleAuthEndpoint: 'https://accounts.google.com/o/oauth2/v2/auth',
  googleClientId: '418265530917-quillmere.apps.googleusercontent.com',
};

/** Where a development build (live origin on plain http: the simulator) sends the Google sign-in. */
export const DEV_GOOGLE_CONSENT_PATH = '/sim/google/consent';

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
  // A development build talks to the simulator, which stands in for Google's consent page.
  const devBuild = liveOrigin.startsWith('http://');
  const googleAuthEndpoint = pick('QUILLMERE_GOOGLE_AUTH_ENDPOINT', devBuild ? liveOrigin + DEV_GOOGLE_CONSENT_PATH : DEFAULTS.googleAuthEndpoint);
  if (!/^https?:\/\/[^\s?#]+$/.test(googleAuthEndpoint)) {
    throw new Error(`QUILLMERE_GOOGLE_AUTH_ENDPOINT is not an http(s) address: "${googleAuthEndpoint}"`);
  }
  const googleClientId = pick('QUILLMERE_GOOGLE_CLIENT_ID', DEFAULTS.googleClientId);
  return { liveOrigin, authSalt, assetScheme, assetHost, googleAuthEndpoint, googleClientId };
}
