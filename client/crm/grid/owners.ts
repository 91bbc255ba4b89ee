// The owner picker's rules: reading the owners in any of their stored forms,
// each user's colour, and the owner write.

export type OwnerInput = unknown;

/** Owners as a list of ids: a list as text ids, JSON list text parsed, other text split on commas and bars. */
export function parseOwners(value: OwnerInput): string[] {
  if (value === null || value === undefined || value === '') return [];
  if (Array.isArray(value)) return value.filter((v) => v !== null && v !== undefined && v !== '').map(String);
  if (typeof value === 'number') return [String(value)];
  if (typeof value !== 'string') return [];
  const text = value.trim();
  if (text.startsWith('[')) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) return parseOwners(parsed);
    } catch {
      // not JSON after all: read it as separated text below
    }
  }
  return text
    .split(/[,|]/)
    .map((s) => s.replace(/^[\s["']+|[\s\]"']+$/g, ''))
    .filter(Boolean);
}

export const OWNER_COLORS = [
  'primary',
  'teal',
  'indigo',
  'deep-orange',
  'purple',
  'cyan',
  'blue-grey',
  'positive',
  'green',
  'blue',
  'amber-9',
] as const;

/** A user's avatar colour from a hash of the id's characters (the same colour on every screen). */
export function ownerColor(id: string): string {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = id.charCodeAt(i) + (h << 5) - h;
  return OWNER_COLORS[Math.abs(h) % OWNER_COLORS.length];
}

/** Adds the id when absent, removes it when present. */
export function toggleOwner(owners: readonly string[], id: string): string[] {
  return owners.includes(id) ? owners.filter((o) => o !== id) : [...owners, id];
}

/** Whether the contact is stored on the platform, so its owners can be written. */
export function isSavedContact(id: unknown): boolean {
  return id !== null && id !== undefined && id !== '' && id !== 'NewContact';
}

/** The owner write: the ids joined by commas, empty when the last owner went. */
export function ownerWriteUrl(contactId: string | number, owners: readonly string[]): string {
  return `/proc2/contacts?a=wc&i=${encodeURIComponent(String(contactId))}&k=ow&v=${owners.map(encodeURIComponent).join(',')}`;
}
