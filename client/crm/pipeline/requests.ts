// The board's platform calls. Each resolves with an outcome: a write counts as
// done only with an HTTP success and a readable answer that is not `ok` false.

import { send, writeContactField, type Outcome } from '../journal/requests';
import { addContactNote } from '../journal/noteEvents';

export type { Outcome };

const q = encodeURIComponent;

/** One contact field (only contact ids of 24 characters are written). */
export function writeField(id: string, key: string, value: string): Promise<Outcome> {
  if (id.length !== 24) return Promise.resolve({ ok: false, error: 'Not a contact' });
  return writeContactField(id, key, value);
}

export function updateStage(id: string, stageId: string): Promise<Outcome> {
  return send(`/proc/contacts?a=update_stage&cid=${q(id)}&stage=${q(stageId)}`);
}

/** The temporary id a text is sent with: "tmp-" and random base-36 text. */
export const tempTextId = () => 'tmp-' + Math.random().toString(36).slice(2, 12);

/** Sends a text to a phone number for a lead, over the organisation's SMS number. */
export function sendText(to: string, body: string, leadId: string): Promise<Outcome> {
  const form = new URLSearchParams({ id: tempTextId(), to, b: body, x: leadId });
  return send('/proc/sendexternal', { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: form.toString() });
}

/** A journal note on a contact; raises the note-added event when stored. */
export function addJournalNote(contactId: string, content: string): Promise<Outcome> {
  return addContactNote(contactId, '', content);
}

/** Creates a tag by name; resolves with its contact tag id, or null. */
export async function createTag(name: string): Promise<string | null> {
  const r = await send(`/proc2/contacts?a=st&id=add&n=${q(name)}`);
  if (!r.ok) return null;
  const id = r.answer.i ?? r.answer.id;
  return typeof id === 'string' && id ? id : null;
}

export function saveAdminOnly(on: boolean): Promise<Outcome> {
  return send(`/proc2/usersettings?a=crm_pipeline_admin_only&val=${on ? 1 : 0}`);
}
