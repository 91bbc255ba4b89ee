// Team members from the groups map (entries of type "u"), by name.

export interface TeamMember {
  id: string;
  name: string;
}

export function teamMembers(groups: Record<string, unknown> | null | undefined): TeamMember[] {
  const out: TeamMember[] = [];
  for (const [key, entry] of Object.entries(groups ?? {})) {
    if (!entry || typeof entry !== 'object') continue;
    const e = entry as Record<string, unknown>;
    if (e.t !== 'u') continue;
    const id = String(e.id ?? key);
    out.push({ id, name: String(e.n ?? e.e ?? id) });
  }
  return out.sort((a, b) => a.name.localeCompare(b.name));
}

/** Owner ids with the current user moved to the front when among them. */
export function ownersWithUserFirst(owners: readonly string[], userId: string): string[] {
  const rest = owners.filter((o) => o && o !== userId);
  return userId && owners.includes(userId) ? [userId, ...rest] : rest;
}
