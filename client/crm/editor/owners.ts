// Owners of a new contact.

/** Owner ids with the current user moved to the front when among them. */
export function ownersWithUserFirst(owners: readonly string[], userId: string): string[] {
  const rest = owners.filter((o) => o && o !== userId);
  return userId && owners.includes(userId) ? [userId, ...rest] : rest;
}
