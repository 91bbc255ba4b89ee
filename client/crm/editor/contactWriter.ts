// Saving the editor's fields one by one as they change. A contact not yet
// saved is created by its first named write ("NewContact"); while that write
// is in flight every further change waits for the new id and is then written
// with it, so a contact is created once however fast the user types. A write
// that fails is reported and the form keeps what the user typed.

import type { ContactRecord } from '../contactsStore';
import { hasName, isFilled, NEW_CONTACT_ID, wireValue, writeValue, type ContactForm } from './contactForm';
import type { WriteResult } from './requests';

export interface WriterEnv {
  writeField(id: string, key: string, value: string): Promise<WriteResult>;
  /** Shows a "negative" notice that the field's write failed. */
  notifyFailure(key: string, error: string): void;
  currentUserId(): string;
  /** Seconds since the epoch. */
  now?(): number;
  /** The contact was created: add it to the list and tell the organisation. */
  onCreated(record: ContactRecord): void;
  /** A saved contact's field was written: update its list record. */
  onUpdated(id: string, patch: Partial<ContactRecord>): void;
  /** Creates a tag from a typed name; resolves with its id, or null. Without it typed names are skipped. */
  createTag?(name: string): Promise<string | null>;
}

/** Keys never written as follow-ups of a creation. */
const NOT_FOLLOWED = new Set(['i', 'id', '_id', 'ds']);

const idText = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

export function createContactWriter(env: WriterEnv, form: () => ContactForm) {
  let creating: Promise<void> | null = null;
  // Values the creation wrote after it answered, so a change that waited for it is not written twice.
  const writtenAtCreation = new Map<string, string>();

  const id = () => form().i;

  const failed = (key: string, error: string) => env.notifyFailure(key, error);

  function listPatch(key: string, value: unknown): Partial<ContactRecord> {
    const f = form();
    const patch: Partial<ContactRecord> = {};
    if (key === 'f' || key === 'l') patch.n = `${wireValue(f.f)} ${wireValue(f.l)}`.trim();
    else if (key === 'e' || key === 'p') patch[key] = writeValue(value);
    else if (key === 't') patch.t = Array.isArray(value) ? value.slice() : value;
    else if (key === 'ow') patch.ow = Array.isArray(value) ? value.slice() : String(value ?? '').split(',').filter(Boolean);
    return patch;
  }

  async function writeSaved(key: string, value: unknown): Promise<boolean> {
    const contactId = id();
    const wire = wireValue(value);
    const r = await env.writeField(contactId, key, wire);
    if (!r.ok) {
      failed(key, r.error);
      return false;
    }
    const patch = listPatch(key, value);
    if (Object.keys(patch).length) env.onUpdated(contactId, patch);
    return true;
  }

  async function create(key: string, value: unknown): Promise<void> {
    const r = await env.writeField(NEW_CONTACT_ID, key, wireValue(value));
    const newId = r.ok ? idText(r.answer.i) : '';
    if (!r.ok || !newId) {
      failed(key, r.ok ? 'no contact id in the answer' : r.error);
      return;
    }
    const f = form();
    f.i = newId;
    const owners = Array.isArray(f.ow) && f.ow.length ? f.ow.map(String) : [env.currentUserId()].filter(Boolean);
    const record: ContactRecord = {
      id: newId,
      da: 9999999999, // sorts as the newest until the list is read again
      n: `${wireValue(f.f)} ${wireValue(f.l)}`.trim(),
      t: [],
      ow: owners,
    };
    writtenAtCreation.clear();
    const followUps: Promise<unknown>[] = [];
    for (const [k, v] of Object.entries(f)) {
      if (k === key || NOT_FOLLOWED.has(k) || !isFilled(v)) continue;
      const wire = wireValue(v);
      writtenAtCreation.set(k, wire);
      if (k !== 'f' && k !== 'l') record[k] = writeValue(v);
      followUps.push(env.writeField(newId, k, wire).then((res) => (res.ok ? undefined : failed(k, res.error))));
    }
    env.onCreated(record);
    await Promise.all(followUps);
  }

  /** Writes a changed field (`contactUpdate`). Resolves once the write is answered (or skipped). */
  async function contactUpdate(key: string, value: unknown): Promise<void> {
    let waited = false;
    while (creating) {
      waited = true;
      await creating;
    }
    if (id() !== NEW_CONTACT_ID) {
      if (waited && writtenAtCreation.get(key) === wireValue(value)) return;
      await writeSaved(key, value);
      return;
    }
    // A contact is created only once it has a first or a last name.
    if (!hasName(form())) return;
    const p = create(key, value);
    creating = p;
    try {
      await p;
    } finally {
      if (creating === p) creating = null;
    }
  }

  /**
   * Writes the tag picker's entries (`updateContactTagsNewFull`): ids as they are
   * (objects give `i`, else `id`), typed names turned into tags when tags can
   * be created; resolves with the ids written, or null when nothing was sent.
   */
  async function updateTags(entries: readonly unknown[]): Promise<string[] | null> {
    while (creating) await creating;
    if (id() === NEW_CONTACT_ID) return null;
    const ids: string[] = [];
    for (const entry of entries) {
      if (entry && typeof entry === 'object') {
        const o = entry as Record<string, unknown>;
        const v = idText(o.i) || idText(o.id);
        if (v) ids.push(v);
        else if (typeof o.n === 'string' && o.n.trim() && env.createTag) {
          const made = await env.createTag(o.n.trim());
          if (made) ids.push(made);
        }
      } else if (typeof entry === 'number') ids.push(String(entry));
      else if (typeof entry === 'string' && entry.trim()) {
        ids.push(entry.trim());
      }
    }
    const joined = ids.join('||').replace(/(\|\|)+$/, '');
    if (entries.length > 0 && joined === '') return null;
    const r = await env.writeField(id(), 't', joined);
    if (!r.ok) {
      failed('t', r.error);
      return null;
    }
    const written = joined ? joined.split('||') : [];
    env.onUpdated(id(), { t: written });
    return written;
  }

  return { contactUpdate, updateTags, isCreating: () => creating !== null };
}
