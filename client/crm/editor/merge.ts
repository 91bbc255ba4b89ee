// The merge dialog's rules: which contacts the pickers offer, and the preview
// of what the merged record keeps.

import type { ContactRecord } from '../contactsStore';
import { tagIdsOf } from './contactForm';
import { getContactDisplayName } from './naming';

export const PICKER_LIMIT = 30;

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
export const contactIdOf = (c: ContactRecord | null | undefined) => text(c?.id ?? c?.i ?? c?._id);

/** Up to 30 contacts whose name, e-mail, phone or company contains the typed text, without the excluded one. */
export function mergeCandidates(contacts: readonly ContactRecord[], typed: string, excludeId = ''): ContactRecord[] {
  const needle = typed.trim().toLowerCase();
  const out: ContactRecord[] = [];
  for (const c of contacts) {
    if (!c || typeof c !== 'object' || (excludeId && contactIdOf(c) === excludeId)) continue;
    const hay = [getContactDisplayName(c), c.e, c.email, c.p, c.phone, c.cp, c.company].map((v) => text(v).toLowerCase());
    if (needle && !hay.some((h) => h.includes(needle))) continue;
    out.push(c);
    if (out.length >= PICKER_LIMIT) break;
  }
  return out;
}

export interface PreviewRow {
  label: string;
  value: string;
  from: 'primary' | 'secondary' | 'none';
}

export interface MergePreview {
  rows: PreviewRow[];
  notes: string;
  tagCount: number;
}

const digitCount = (v: unknown) => text(v).replace(/\D/g, '').length;

/** What the merged record shows: the primary's values (the secondary's where it has none), the phone with more digits. */
export function mergePreview(primary: ContactRecord, secondary: ContactRecord): MergePreview {
  const keep = (label: string, a: string, b: string): PreviewRow =>
    a ? { label, value: a, from: 'primary' } : b ? { label, value: b, from: 'secondary' } : { label, value: '', from: 'none' };
  const nameOf = (c: ContactRecord) => {
    const n = getContactDisplayName(c);
    return n === 'Contact' ? '' : n;
  };
  const pPhone = text(primary.p ?? primary.phone);
  const sPhone = text(secondary.p ?? secondary.phone);
  const phone: PreviewRow =
    digitCount(sPhone) > digitCount(pPhone) ? { label: 'Phone', value: sPhone, from: 'secondary' } : keep('Phone', pPhone, sPhone);
  const rows = [
    keep('Name', nameOf(primary), nameOf(secondary)),
    keep('Company', text(primary.cp ?? primary.company), text(secondary.cp ?? secondary.company)),
    keep('Email', text(primary.e ?? primary.email), text(secondary.e ?? secondary.email)),
    phone,
    keep('Stage', text(primary.stg ?? primary.ls), text(secondary.stg ?? secondary.ls)),
  ];
  const notes = [primary.nt, secondary.nt].map(text).filter(Boolean).join('\n');
  const tagCount = new Set([...tagIdsOf(primary.t ?? primary.tags), ...tagIdsOf(secondary.t ?? secondary.tags)]).size;
  return { rows, notes, tagCount };
}
