// What adding a found name, phone, e-mail or address to the conversation's
// contact changes. A value that would replace one the contact already holds
// is asked about first, naming the value replaced.

import type { AddressParts } from './verifyRules';

export type AddItem =
  | { type: 'name'; f: string; l: string; fullName: string }
  | { type: 'phone'; phone: string }
  | { type: 'email'; email: string }
  | ({ type: 'address' } & Partial<AddressParts>);

export type AddPlan =
  | { kind: 'exists'; message: string }
  | { kind: 'write'; changes: Record<string, string>; notice: { text: string; value: string }; replaces?: { label: string; value: string } }
  | { kind: 'nothing' };

type Contact = Record<string, unknown> | null | undefined;

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
/** Phones compare by their digits, a leading North-American 1 ignored. */
const phoneKey = (v: unknown) => text(v).replace(/\D/g, '').replace(/^1(?=\d{10}$)/, '');

export function planAddition(contact: Contact, item: AddItem): AddPlan {
  switch (item.type) {
    case 'name': {
      if (!item.fullName.trim()) return { kind: 'nothing' };
      return { kind: 'write', changes: { f: item.f, l: item.l }, notice: { text: 'Updated contact name', value: item.fullName } };
    }
    case 'phone': {
      const key = phoneKey(item.phone);
      if (!key) return { kind: 'nothing' };
      const p = text(contact?.p);
      const p2 = text(contact?.p2);
      if (key === phoneKey(p) || key === phoneKey(p2)) return { kind: 'exists', message: 'Phone number already exists in contact' };
      if (!p) return { kind: 'write', changes: { p: item.phone }, notice: { text: 'Added phone to Phone Mobile', value: item.phone } };
      const plan: AddPlan = { kind: 'write', changes: { p2: item.phone }, notice: { text: 'Added phone to Phone 2', value: item.phone } };
      return p2 ? { ...plan, replaces: { label: 'Phone 2', value: p2 } } : plan;
    }
    case 'email': {
      const email = item.email.trim();
      if (!email) return { kind: 'nothing' };
      const e = text(contact?.e);
      if (e.toLowerCase() === email.toLowerCase()) return { kind: 'exists', message: 'Email already exists in contact' };
      const plan: AddPlan = { kind: 'write', changes: { e: email }, notice: { text: 'Added email to contact', value: email } };
      return e ? { ...plan, replaces: { label: 'Email', value: e } } : plan;
    }
    case 'address': {
      const changes: Record<string, string> = {};
      for (const k of ['a', 'c', 's', 'z'] as const) if (item[k]?.trim()) changes[k] = item[k]!.trim();
      if (!Object.keys(changes).length) return { kind: 'nothing' };
      return { kind: 'write', changes, notice: { text: 'Added address to contact', value: Object.values(changes).join(', ') } };
    }
  }
}
