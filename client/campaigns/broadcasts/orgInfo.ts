// The organisation details every e-mail assistant request carries, with the
// logo as an absolute address the assistant can put into a template.

export interface LogoContext {
  /** the page's origin */
  pageOrigin: string;
  /** true when the page runs from the desktop program's embedded bundle */
  embedded: boolean;
  /** the live platform origin */
  apiBase: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

/** The logo address: profile `lo`, `logo`, `avatar`, then the global record's `ORGLOGO`, `ORGAVATAR`, then the organisation's default file. */
export function logoUrl(profile: Record<string, unknown>, gvars: Record<string, unknown>, ctx: LogoContext): string {
  const org = text(gvars.UOS) || text(gvars.OS);
  const found = [profile.lo, profile.logo, profile.avatar, gvars.ORGLOGO, gvars.ORGAVATAR].map(text).find(Boolean) || `/clientfiles/ua/${org}/logo.png`;
  // A platform path: the embedded bundle's own origin does not serve it.
  if (found.startsWith('/') && !found.startsWith('//')) {
    const origin = ctx.embedded ? ctx.apiBase : ctx.pageOrigin || ctx.apiBase;
    return origin.replace(/\/+$/, '') + found;
  }
  return found;
}

export function orgInfo(profile: unknown, gvars: Record<string, unknown>, ctx: LogoContext): Record<string, unknown> {
  const p = profile && typeof profile === 'object' && !Array.isArray(profile) ? (profile as Record<string, unknown>) : {};
  const { ok: _ok, err: _err, error: _error, ...rest } = p;
  return { ...rest, logo: logoUrl(p, gvars, ctx) };
}
