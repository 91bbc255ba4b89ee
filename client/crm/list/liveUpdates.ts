// What a realtime frame means for the contact list. Frames of another
// organisation, and contact frames that carry no usable contact or id, are
// dropped; the rest insert or change a listed contact and ask for a re-read.

import type { ContactRecord } from '../contactsStore';
import { contactId, ownerIdsOf } from './contactValues';

export type ContactFrameEffect =
  | { kind: 'created'; record: ContactRecord }
  | { kind: 'updated'; id: string; patch: ContactRecord }
  | { kind: 'reload' };

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The kind of a frame: `type`, else `action`, `a` or `ty`. */
export function frameKind(f: Record<string, unknown>): string {
  for (const k of ['type', 'action', 'a', 'ty']) if (typeof f[k] === 'string' && f[k]) return f[k] as string;
  return '';
}

/** The list record a created contact becomes: its fields, with id, name and date added filled in. */
export function createdRecord(c: Record<string, unknown>, nowSeconds: number): ContactRecord | null {
  const id = contactId(c);
  if (!id) return null;
  const fl = `${typeof c.f === 'string' ? c.f : ''} ${typeof c.l === 'string' ? c.l : ''}`.trim();
  return {
    ...c,
    id,
    i: id,
    n: present(c.n) ? c.n : fl || 'No name',
    p: c.p,
    p2: c.p2,
    e: c.e,
    da: present(c.da) ? c.da : nowSeconds,
  };
}

/** The effect of one frame for the organisation `org`; null when it does not concern the list. */
export function contactFrameEffect(frame: unknown, org: string, nowSeconds: number): ContactFrameEffect | null {
  if (!isObject(frame)) return null;
  if (present(frame.os) && org && String(frame.os) !== org) return null;
  const kind = frameKind(frame);
  if (kind === 'contact_created') {
    if (!isObject(frame.contact)) {
      console.log('[Contacts] dropped a contact_created frame without a contact');
      return null;
    }
    const record = createdRecord(frame.contact, nowSeconds);
    if (!record) {
      console.log('[Contacts] dropped a contact_created frame whose contact has no id');
      return null;
    }
    return { kind: 'created', record };
  }
  if (kind === 'contact_updated') {
    const id = present(frame.id) ? String(frame.id) : present(frame.i) ? String(frame.i) : '';
    const key = typeof frame.k === 'string' ? frame.k : '';
    if (!id || !key) return { kind: 'reload' };
    if (key === 'ow') {
      const v = present(frame.ow) ? frame.ow : frame.v;
      return Array.isArray(v) ? { kind: 'updated', id, patch: { ow: ownerIdsOf(v) } } : { kind: 'reload' };
    }
    return { kind: 'updated', id, patch: { [key]: frame.v } };
  }
  if (kind === 'contacts_merged' || kind === 'reload_chats') return { kind: 'reload' };
  return null;
}
