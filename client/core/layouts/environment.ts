// The super user's switch between the production and the development platform.

export const DEV_PORT = '11116';

export function isDevelopment(loc: { port: string; host: string }, devBuild: boolean): boolean {
  return loc.port === DEV_PORT || loc.host.includes(':' + DEV_PORT) || devBuild;
}

/** Label, target address and tooltip of the switch for the page at `loc`. */
export function environmentSwitch(
  loc: { port: string; host: string; pathname: string; search: string; hash: string },
  liveOrigin: string,
  devBuild: boolean,
  translate: (t: string) => string,
): { label: string; url: string; tooltip: string } {
  const dev = isDevelopment(loc, devBuild);
  const live = new URL(liveOrigin);
  if (!dev) live.port = DEV_PORT;
  const origin = live.origin;
  const url = origin + loc.pathname + loc.search + loc.hash;
  const tooltip = `${translate(dev ? 'Switch to PROD' : 'Switch to DEV')} (${origin})`;
  return { label: dev ? 'DEV' : 'PROD', url, tooltip };
}
