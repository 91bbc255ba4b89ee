// The organisation switcher's list, search and avatars.

import type { OrgEntry } from '../stores/gvars';

/** Each a 135-degree gradient between the two colours. */
export const ORG_PALETTE: readonly [string, string][] = [
  ['#6366f1', '#4338ca'], ['#0ea5e9', '#0284c7'], ['#10b981', '#047857'], ['#f59e0b', '#d97706'],
  ['#ec4899', '#be185d'], ['#8b5cf6', '#6d28d9'], ['#14b8a6', '#0f766e'], ['#f97316', '#c2410c'],
  ['#3b82f6', '#1d4ed8'], ['#06b6d4', '#0e7490'], ['#84cc16', '#4d7c0f'], ['#a855f7', '#7e22ce'],
];

/** The product's two-letter abbreviation, shown when an organisation has neither name nor id. */
export const PRODUCT_ABBREVIATION = 'QM';

/** Organisations a user may switch to: all for super users, else the ones not marked inactive. */
export function switchableOrgs(orgs: OrgEntry[], superUser: boolean): OrgEntry[] {
  return superUser ? orgs : orgs.filter((o) => o.active !== false);
}

/** Entries whose name or id contains the text, case-insensitive. */
export function filterOrgs(orgs: OrgEntry[], text: string): OrgEntry[] {
  const q = text.trim().toLowerCase();
  if (!q) return orgs;
  return orgs.filter((o) => (o.name ?? '').toLowerCase().includes(q) || String(o.os ?? '').toLowerCase().includes(q));
}

/** The search field appears from six organisations up. */
export const showsOrgSearch = (count: number) => count > 5;

export function orgInitials(name: string | undefined, id: string | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return (words[0][0] + words[1][0]).toUpperCase();
  const text = (name ?? '').trim() || (id ?? '');
  return text ? text.slice(0, 2).toUpperCase() : PRODUCT_ABBREVIATION;
}

/**
 * Palette index from a string hash: h = code + (h << 5) - h. The shift works on
 * 32-bit integers, the sum does not, so the same text always lands on the same gradient.
 */
export function orgPaletteIndex(name: string | undefined, id: string | undefined): number {
  const seed = id || name || PRODUCT_ABBREVIATION.toLowerCase();
  let h = 0;
  for (let i = 0; i < seed.length; i++) h = seed.charCodeAt(i) + (h << 5) - h;
  return Math.abs(h) % ORG_PALETTE.length;
}

export function orgGradient(name: string | undefined, id: string | undefined): string {
  const [a, b] = ORG_PALETTE[orgPaletteIndex(name, id)];
  return `linear-gradient(135deg, ${a} 0%, ${b} 100%)`;
}

export type SwitchDecision = 'current' | 'forbidden' | 'switch';

/** Whether a switch to the organisation may go ahead. */
export function switchDecision(target: string, current: string | undefined, orgs: OrgEntry[], superUser: boolean): SwitchDecision {
  if (target === current) return 'current';
  if (!superUser && !orgs.some((o) => o.os === target)) return 'forbidden';
  return 'switch';
}
