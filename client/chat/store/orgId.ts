// The organisation the chat store is scoped to.

export const ACTIVE_ORG_KEY = 'quillmere_active_uos';

/** The part of the global variables record that names the organisation. */
export interface OrgVars {
  UOS?: unknown;
  OS?: unknown;
}

/**
 * Normalises an organisation id for the chat store: an empty id, or the
 * placeholder "default", means there is no organisation to scope records to.
 */
export function chatOrgId(id: unknown): string {
  const value = text(id);
  return value === 'default' ? '' : value;
}

function storedOrgId(): string {
  try {
    return globalThis.localStorage?.getItem(ACTIVE_ORG_KEY) ?? '';
  } catch {
    // Storage can be denied (privacy settings); then there is simply no stored id.
    return '';
  }
}

function text(value: unknown): string {
  return typeof value === 'string' || typeof value === 'number' ? String(value).trim() : '';
}

/**
 * `UOS`, else `OS` of the global variables record, else the stored active
 * organisation; "" when that id is empty or "default".
 */
export function activeOrgId(gvars?: OrgVars | null): string {
  return chatOrgId(text(gvars?.UOS) || text(gvars?.OS) || storedOrgId());
}
