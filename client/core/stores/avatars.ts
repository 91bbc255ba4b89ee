// Avatar addresses. Every result goes through the URL resolver, so the same
// helper works from the live origin and from the embedded bundle.

import { resolveApiUrl } from '../api/resolve';

type Id = string | number | null | undefined;
const present = (v: Id): v is string | number => v !== undefined && v !== null && v !== '';

/** A contact's avatar in its organisation's folder. */
export function avatarSrc(contact: { id?: Id } | null | undefined, org: Id): string {
  const id = contact?.id;
  if (!present(id)) return '';
  return resolveApiUrl(`/clientfiles/ua/${org ?? ''}/${id}-30.webp`);
}

/** A staff member's avatar; the version makes a changed picture load again. */
export function uaSrcUser(user: { id?: Id; _id?: Id } | null | undefined, version: Id): string {
  const id = present(user?.id) ? user?.id : user?._id;
  if (!present(id)) return '';
  return resolveApiUrl(`/clientfiles/avatars/${id}-30.png?${version ?? ''}`);
}

/** A user's avatar at a given size; without a size the plain file. */
export function userAvatarUrl(id: Id, size: number | null | undefined, version: Id): string {
  if (!present(id)) return '';
  const suffix = size === undefined || size === null || (size as unknown) === '' ? '' : `-${size}`;
  return resolveApiUrl(`/clientfiles/avatars/${id}${suffix}.png?${version ?? ''}`);
}

/** The avatar of a session entry: the user's own, else the organisation's. */
export function uaSrcSes(ses: { u?: Id; os?: Id } | null | undefined, version: Id): string {
  if (!ses) return '';
  if (present(ses.u)) return resolveApiUrl(`/clientfiles/avatars/${ses.u}-30.png?${version ?? ''}`);
  return resolveApiUrl(`/clientfiles/ua/${ses.os ?? ''}/${ses.u ?? ''}-30.png?${version ?? ''}`);
}

/** A conversation's picture, else its contact's avatar. */
export function chatAvatarSrc(conv: { p?: string; x?: Id } | null | undefined, org: Id): string {
  if (!conv) return '';
  if (conv.p) return resolveApiUrl(conv.p);
  return avatarSrc({ id: conv.x }, org);
}

/** The large version of a thumbnail address. */
export function getPreviewUrl(url: unknown): string {
  if (typeof url !== 'string') return '';
  return url.replace(/-30\.(?:webp|png)/, '-200.webp');
}

export type AvatarKind = 'contact' | 'user' | 'ses' | 'chan' | string;

export interface RowAvatarRow {
  id?: Id;
  _id?: Id;
  u?: Id;
  os?: Id;
  avatar_url?: string;
  avatar_applied?: boolean;
  [field: string]: unknown;
}

/** The avatar of a list row by its kind; other kinds are looked up in the map by row id. */
export function getRowAvatarSrc(
  row: RowAvatarRow | null | undefined,
  kind: AvatarKind,
  org: Id,
  version: Id,
  orgLogoUrl: string,
  map?: Record<string, string>,
): string {
  if (!row) return '';
  switch (kind) {
    case 'contact':
      return avatarSrc(row, org);
    case 'user':
      return uaSrcUser(row, version);
    case 'ses':
      return uaSrcSes(row, version);
    case 'chan':
      // A channel's own picture, else the organisation's logo (also when the
      // platform marked the logo as applied to the channel).
      return row.avatar_url ? resolveApiUrl(row.avatar_url) : orgLogoUrl ? resolveApiUrl(orgLogoUrl) : '';
    default:
      return (present(row.id) && map?.[String(row.id)]) || '';
  }
}
