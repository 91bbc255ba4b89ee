// What the contact list's row tools send elsewhere.

import type { ContactRecord } from '../contactsStore';
import { contactId } from './contactValues';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** The chat page's query for a contact: `contactId`, and `name`, `phone`, `email` when present. */
export function chatQuery(c: ContactRecord): Record<string, string> {
  const q: Record<string, string> = { contactId: contactId(c) };
  const stored = text(c.n);
  const name = (stored !== 'No name' && stored !== 'Untitled' ? stored : '') || `${text(c.f)} ${text(c.l)}`.trim();
  const phone = text(c.p) || text(c.p2);
  const email = text(c.e);
  if (name) q.name = name;
  if (phone) q.phone = phone;
  if (email) q.email = email;
  return q;
}
