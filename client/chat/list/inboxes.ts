// Inboxes and teammates from the global store's groups map, and the inbox
// selection the list starts with.

export interface GroupsEntry {
  t?: unknown;
  n?: unknown;
  c?: unknown;
  [field: string]: unknown;
}

export interface InboxOption {
  id: string;
  name: string;
  color: string;
}

export interface Teammate {
  id: string;
  name: string;
}

const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name);

/** Inbox entries (`t` "i") the user may use: restricted to `IGA` when that list is non-empty; sorted by name. */
export function availableInboxes(groups: Record<string, GroupsEntry> | null | undefined, iga: unknown): InboxOption[] {
  const allowed = Array.isArray(iga) && iga.length ? new Set(iga.map(String)) : null;
  const out: InboxOption[] = [];
  for (const [id, entry] of Object.entries(groups ?? {})) {
    if (!entry || entry.t !== 'i' || (allowed && !allowed.has(id))) continue;
    out.push({
      id,
      name: typeof entry.n === 'string' && entry.n ? entry.n : 'Inbox',
      color: typeof entry.c === 'string' && entry.c ? entry.c : '#00c5cd',
    });
  }
  return out.sort(byName);
}

/** User entries (`t` "u"), sorted by name. */
export function teammatesOf(groups: Record<string, GroupsEntry> | null | undefined): Teammate[] {
  const out: Teammate[] = [];
  for (const [id, entry] of Object.entries(groups ?? {})) {
    if (entry?.t === 'u') out.push({ id, name: typeof entry.n === 'string' ? entry.n : '' });
  }
  return out.sort(byName);
}

/** The inboxes selected at start: those of `IGA` that are available, else all available ones. */
export function initialInboxSelection(iga: unknown, available: readonly InboxOption[]): string[] {
  const ids = available.map((b) => b.id);
  const mine = Array.isArray(iga) ? new Set(iga.map(String)) : new Set<string>();
  const both = ids.filter((id) => mine.has(id));
  return both.length ? both : ids;
}

/** Whether the selection leaves out some available inbox. */
export function isPartialSelection(selected: readonly string[], available: readonly InboxOption[]): boolean {
  if (!available.length) return false;
  const chosen = new Set(selected);
  return available.some((b) => !chosen.has(b.id));
}
